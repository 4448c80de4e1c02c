/*
 * Gets a file's bytes to a player in a worker and writes what comes back as record values.
 * wholeModule gathers a file into a FileToPlay, whose size counts against a limit that all threads
 * share until it is destroyed. PlayInWorker sends the request when it is made and collects the
 * answer in result, so the caller can work in between. The add functions then turn a PlayerResult
 * or its reading into fields, writing null for what is not known so that a record keeps its keys.
 */
#include "scan/player/played_values.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "scan/player/handed_bytes.h"

namespace modpeek {
namespace {

// Milliseconds are finer than any player shows; a longer fraction is the float's noise.
Value seconds(double value) {
    // A length that is not a number, infinite or negative becomes null; 12.34567 becomes 12.346.
    if (!std::isfinite(value) || value < 0) return {};
    return std::round(value * 1000) / 1000;
}

Value textOrNone(const std::string& text) {
    if (text.empty()) return {};
    return text;
}

Value namesOf(const std::vector<std::string>& names) {
    ValueList list;
    // An empty name stays in the list as null, so that a name's place still tells which sample or
    // instrument it belongs to.
    for (const std::string& name : names) list.push_back(textOrNone(name));
    return list;
}

std::vector<ValueFields> songsOf(const std::vector<Song>& songs) {
    std::vector<ValueFields> list;
    for (const Song& song : songs) {
        list.push_back({{"duration_seconds", song.seconds ? seconds(*song.seconds) : Value{}},
                        {"name", textOrNone(song.name)}});
    }
    return list;
}

// Where the player timed only some of the songs, how many.
std::string untimedSongs(const std::vector<Song>& songs) {
    // Counts the songs that have a length, even one of 0. Two timed songs of three give "2 of 3
    // songs timed"; an empty list gives no text, as 0 equals 0.
    const auto timed = std::count_if(songs.begin(), songs.end(), [](const Song& song) { return song.seconds; });
    if (static_cast<std::size_t>(timed) == songs.size()) return {};
    return std::to_string(timed) + " of " + std::to_string(songs.size()) + " songs timed";
}

// Guards both counts below. bytesHeld includes the bytes held ahead, which bytesHeldAhead counts a
// second time for their own limit.
std::mutex heldLock;
std::condition_variable heldLess;
std::uint64_t bytesHeld = 0;
std::uint64_t bytesHeldAhead = 0;

}  // namespace

// Room is reserved before the memory is taken. `size` must not be above kMostBytesHeld, or the
// wait could never end; wholeModule keeps to this by refusing files above kMostPlayedBytes, an
// eighth of it.
FileToPlay::FileToPlay(std::uint64_t size) {
    std::unique_lock lock(heldLock);
    heldLess.wait(lock, [size] { return bytesHeld + size <= kMostBytesHeld; });
    bytesHeld += size;
    // allocate locks heldLock itself where it fails, so it must not be called with the lock held.
    lock.unlock();
    allocate(size);
}

// Reserves nothing itself: ahead has already added `size` to both counts.
FileToPlay::FileToPlay(std::uint64_t size, Ahead) : ahead_(true) { allocate(size); }

std::unique_ptr<FileToPlay> FileToPlay::ahead(std::uint64_t size) {
    {
        const std::lock_guard lock(heldLock);
        // The limit is eight of the largest files, four of them ahead. With four such files held
        // ahead, a fifth is refused although half the room is free.
        if (bytesHeld + size > kMostBytesHeld || bytesHeldAhead + size > kMostBytesHeld / 2) return nullptr;
        bytesHeld += size;
        bytesHeldAhead += size;
    }
    return std::unique_ptr<FileToPlay>(new FileToPlay(size, Ahead{}));
}

void FileToPlay::allocate(std::uint64_t size) {
    try {
        block_ = ReadBuffer(static_cast<std::size_t>(size));
        bytes = std::span(block_.get(), static_cast<std::size_t>(size));
    } catch (...) {
        const std::lock_guard relock(heldLock);
        // The destructor does not run for an object whose constructor throws, so the reservation
        // is taken back here.
        bytesHeld -= size;
        if (ahead_) bytesHeldAhead -= size;
        throw;
    }
}

FileToPlay::~FileToPlay() {
    {
        const std::lock_guard lock(heldLock);
        // The size of `bytes` is what was reserved, so a holder must not point the span elsewhere
        // or shorten it.
        bytesHeld -= bytes.size();
        if (ahead_) bytesHeldAhead -= bytes.size();
    }
    // Wakes every waiting thread, since each waits for room of a different size and the one woken
    // alone might still not fit.
    heldLess.notify_all();
}

// The bytes held become the start of the buffer and the rest is read after them: with 1000 of 5000
// bytes held, reading starts at offset 1000. `rest` may be null only where everything is held.
// Unless `ahead` is set, this may block until other threads let go of their files.
std::unique_ptr<FileToPlay> wholeModule(std::span<const std::uint8_t> held, std::uint64_t fileSize, ByteSource* rest,
                                        bool ahead) {
    if (fileSize > kMostPlayedBytes || held.size() > fileSize) return nullptr;
    if (held.size() < fileSize && rest == nullptr) return nullptr;
    std::unique_ptr<FileToPlay> file = ahead ? FileToPlay::ahead(fileSize) : std::make_unique<FileToPlay>(fileSize);
    if (!file) return nullptr;
    std::copy(held.begin(), held.end(), file->bytes.begin());
    for (std::size_t have = held.size(); have < file->bytes.size();) {
        auto& bytes = file->bytes;
        const std::optional<std::size_t> read = rest->readAt(have, bytes.data() + have, bytes.size() - have);
        // A file that fails or ends early gives nothing; the partly filled buffer is destroyed and
        // its room given back.
        if (!read || *read == 0) return nullptr;
        have += *read;
    }
    return file;
}

// The bytes go to the worker in one of two ways: inside the request where they are all held and
// few enough, else by descriptor. Where neither can be done, asked_ stays empty and result returns
// neither a reading nor a fault.
PlayInWorker::PlayInWorker(WorkerPool& workers, WorkerLease* lease, std::span<const std::uint8_t> held,
                           ByteSource* rest, std::uint64_t size, PlayerValues wanted, Player player,
                           std::string_view fileName)
    : lease_(lease), player_(player) {
    if (lease_ == nullptr) lease_ = &own_.emplace(workers);
    if (held.size() == size && size <= kMostInlinedBytes) {
        asked_ = lease_->sendPlay(-1, size, held, wanted, player, fileName);
        return;
    }
    MemoryFile inMemory(held);
    // Bytes held whole are copied to a memory file only where `rest` has no descriptor of its own
    // to hand over.
    ByteSource* const source = held.size() == size && (rest == nullptr || rest->descriptor() < 0) ? &inMemory : rest;
    if (source == nullptr) return;
    // Kept as a member because sendPlay may only queue the request: the descriptor has to stay
    // open until a later call sends it.
    handed_ = std::make_unique<HandedBytes>(*source, size);
    if (handed_->descriptor() < 0) return;
    asked_ = lease_->sendPlay(handed_->descriptor(), size, {}, wanted, player, fileName);
}

PlayInWorker::~PlayInWorker() {
    // Runs before handed_ is destroyed, so that a request still queued is never sent with a closed
    // descriptor.
    if (asked_) lease_->forgetPlay(*asked_);
}

PlayerResult PlayInWorker::result() {
    PlayerResult result;
    result.player = player_;
    if (!asked_) return result;
    PlayAnswer answer;
    const WorkerFault fault = lease_->receivePlay(*asked_, answer);
    // receivePlay has already let go of the request, so the destructor must not forget it again.
    asked_.reset();
    if (fault != WorkerFault::None) {
        result.fault = faultText(fault);
    } else if (answer.outcome == PlayOutcome::OutOfMemory) {
        result.fault = "out of memory";
    } else if (answer.outcome == PlayOutcome::Loaded) {
        result.reading = std::move(answer.reading);
    }
    return result;
}

std::string playerNotice(const PlayerResult& played) {
    // A scan that was told to stop is no failure of the player, so it is not reported.
    if (played.fault.empty() || played.fault == faultText(WorkerFault::Stopped)) return {};
    const std::string player = played.player == Player::GameMusic ? "the game music player "
                               : played.player == Player::SidTunes ? "the SID player "
                               : played.player == Player::AdLib    ? "the AdLib player "
                                                                   : "the module player ";
    // The faults follow the player's name as they are, as in "the SID player timed out"; "out of
    // memory" needs a verb first.
    return player + (played.fault == "out of memory" ? std::string("ran out of memory") : played.fault);
}

namespace {

// `text` picks the field to read. A file that was not loaded and a text that is empty both give
// null.
Value textOf(const std::optional<PlayerReading>& played, std::string PlayerReading::*text) {
    return played ? textOrNone((*played).*text) : Value{};
}

// `duration_seconds` of the first song and `subsongs`, null where the player did not load the
// file.
void addSongLengths(RecordWriter& line, const std::optional<PlayerReading>& played) {
    line.add("duration_seconds", played ? seconds(played->seconds) : Value{});
    if (played) {
        line.addObjects("subsongs", songsOf(played->songs));
    } else {
        line.add("subsongs", Value{});
    }
}

// The same, then `player`, where the worker failed.
void addSongs(RecordWriter& line, const PlayerResult& result) {
    addSongLengths(line, result.reading);
    if (!result.fault.empty()) line.addText("player", result.fault);
}

}  // namespace

void addPlayTime(RecordWriter& line, const KindDescriptor& kind, const PlayerResult& result) {
    const std::optional<PlayerReading>& played = result.reading;
    addSongLengths(line, played);
    // Left out where the kind's own layout has the key, so that the record does not get it twice.
    if (!hasKey(kind, "channels")) line.add("channels", played ? Value{played->channels} : Value{});
    // A reading can only lack some lengths, and a missing reading can only have a fault, so one
    // `player` text serves both.
    const std::string said = played ? untimedSongs(played->songs) : result.fault;
    if (!said.empty()) line.addText("player", said);
}

void addGameMusic(RecordWriter& line, const PlayerResult& result) {
    const std::optional<PlayerReading>& played = result.reading;
    line.add("system", textOf(played, &PlayerReading::typeLong));
    line.add("game", textOf(played, &PlayerReading::game));
    line.add("title", textOf(played, &PlayerReading::title));
    line.add("artist", textOf(played, &PlayerReading::artist));
    line.add("copyright", textOf(played, &PlayerReading::copyright));
    line.add("message", textOf(played, &PlayerReading::message));
    line.add("dumper", textOf(played, &PlayerReading::dumper));
    addSongs(line, result);
}

void addAdlibMusic(RecordWriter& line, const PlayerResult& result, bool playTimeOnly) {
    const std::optional<PlayerReading>& played = result.reading;
    // Where the kind's own layout reads the texts, writing them here would repeat their keys.
    if (!playTimeOnly) {
        line.add("format_name", textOf(played, &PlayerReading::type));
        line.add("title", textOf(played, &PlayerReading::title));
        line.add("artist", textOf(played, &PlayerReading::artist));
        line.add("message", textOf(played, &PlayerReading::message));
        line.add("instruments", played ? Value{played->instruments} : Value{});
        line.add("instrument_names", played ? namesOf(played->instrumentNames) : Value{});
    }
    addSongs(line, result);
}

void addSidPlayTime(RecordWriter& line, const PlayerResult& result, const SongLengths* lengths) {
    const std::optional<PlayerReading>& played = result.reading;
    if (!played) {
        addSongs(line, result);
        return;
    }
    const std::vector<std::optional<double>>* listed = nullptr;
    // The legacy digest is looked up only where the first is empty or not listed.
    for (const std::string* digest : {&played->tuneDigest, &played->legacyTuneDigest}) {
        if (listed == nullptr && lengths != nullptr && !digest->empty()) listed = lengths->find(*digest);
    }
    std::vector<Song> songs = played->songs;
    // The table's lengths replace the player's song by song, an unknown one included. Where the
    // table lists two lengths for a tune of three songs, the third keeps what the player gave.
    for (std::size_t song = 0; listed != nullptr && song < songs.size() && song < listed->size(); ++song) {
        songs[song].seconds = (*listed)[song];
    }
    // Songs are numbered from 1, so song 1 is songs[0]; a start of 0 or past the last song gives a
    // null duration.
    const auto start = static_cast<std::size_t>(played->startSong);
    const bool timed = start >= 1 && start <= songs.size() && songs[start - 1].seconds;
    line.add("duration_seconds", timed ? seconds(*songs[start - 1].seconds) : Value{});
    line.addObjects("subsongs", songsOf(songs));
}

// Takes the reading itself, not a PlayerResult, so the caller must first have checked that the
// file was loaded.
void addPlayerReading(RecordWriter& line, const PlayerReading& played) {
    line.add("title", textOrNone(played.title));
    line.add("artist", textOrNone(played.artist));
    line.add("tracker", textOrNone(played.tracker));
    line.add("date", textOrNone(played.date));
    line.add("message", textOrNone(played.message));
    line.add("sample_names", namesOf(played.sampleNames));
    line.add("instrument_names", namesOf(played.instrumentNames));
    line.add("orders", played.orders);
    line.add("patterns", played.patterns);
    line.add("instruments", played.instruments);
    line.add("samples", played.samples);
    line.add("channels", played.channels);
    line.add("duration_seconds", seconds(played.seconds));
    line.addObjects("subsongs", songsOf(played.songs));
    line.add("packing", textOrNone(played.container));
    if (const std::string untimed = untimedSongs(played.songs); !untimed.empty()) line.addText("player", untimed);
}

}  // namespace modpeek
