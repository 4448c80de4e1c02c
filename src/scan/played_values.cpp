/*
 * Loads a whole module into memory for the player and turns the player's reading into record
 * values. fileToPlay checks the sizes and probes the start before it makes a FileToPlay, whose
 * constructor reserves the bytes against a total shared by all threads and may block there. Its
 * destructor gives them back and wakes the waiting threads. The two add functions write the
 * reading to a record, with an empty Value where there is nothing to tell.
 */
#include "scan/played_values.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace modpeek {
namespace {

// Milliseconds are finer than any player shows; a longer fraction is the float's noise.
Value seconds(double value) {
    // Infinity, NaN and negative lengths become an empty value; 12.34567 becomes 12.346.
    if (!std::isfinite(value) || value < 0) return {};
    return std::round(value * 1000) / 1000;
}

Value textOrNone(const std::string& text) {
    if (text.empty()) return {};
    return text;
}

Value namesOf(const std::vector<std::string>& names) {
    ValueList list;
    // An unnamed entry keeps its place as an empty value, so the position of each name still
    // matches the player's numbering.
    for (const std::string& name : names) list.push_back(textOrNone(name));
    return list;
}

std::vector<ValueFields> songsOf(const std::vector<Song>& songs) {
    std::vector<ValueFields> list;
    for (const Song& song : songs) {
        list.push_back({{"duration_seconds", seconds(song.seconds)}, {"name", textOrNone(song.name)}});
    }
    return list;
}

bool hasKey(const KindDescriptor& kind, std::string_view key) {
    return std::any_of(kind.layout.begin(), kind.layout.end(), [key](const Field& field) { return field.key == key; });
}

// The probe's verdict on most files needs more than the first read: the reader serves its bytes
// from what it holds, or from its first block, which the header's values then share.
bool playerMayLoadFile(std::uint64_t fileSize, FileReader& reader) {
    const std::uint64_t probed = std::min(fileSize, playerProbeSize());
    const std::optional<HeldBytes> start = reader.bytes(0, probed);
    const std::optional<std::string_view> bytes = start ? start->raw(0, probed) : std::nullopt;
    if (!bytes) return false;
    return playerMayLoad({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, fileSize);
}

std::mutex heldLock;
std::condition_variable heldLess;
std::uint64_t bytesHeld = 0;

}  // namespace

FileToPlay::FileToPlay(std::uint64_t size) {
    std::unique_lock lock(heldLock);
    // A size above kMostBytesHeld would wait for ever; fileToPlay first turns away files over
    // kMostPlayedBytes, an eighth of it.
    heldLess.wait(lock, [size] { return bytesHeld + size <= kMostBytesHeld; });
    bytesHeld += size;
    // The allocation runs unlocked, so that other threads can reserve or give back meanwhile.
    lock.unlock();
    try {
        block_ = ReadBuffer(static_cast<std::size_t>(size));
        bytes = std::span(block_.get(), static_cast<std::size_t>(size));
    } catch (...) {
        const std::lock_guard relock(heldLock);
        bytesHeld -= size;
        throw;
    }
}

FileToPlay::~FileToPlay() {
    {
        const std::lock_guard lock(heldLock);
        // The span's length stands for the size reserved, so `bytes` must keep its full length
        // while the object lives.
        bytesHeld -= bytes.size();
    }
    // All are woken because the waiting files differ in size: the space freed may suit one and not
    // another.
    heldLess.notify_all();
}

std::unique_ptr<FileToPlay> fileToPlay(std::span<const std::uint8_t> held, std::uint64_t fileSize, ByteSource* rest,
                                       FileReader& reader) {
    if (fileSize > kMostPlayedBytes || held.size() > fileSize) return nullptr;
    // `rest` may be null where the held bytes are already the whole file: the loop below then
    // never runs.
    if (held.size() < fileSize && rest == nullptr) return nullptr;
    // Probed before the reservation, so that a file the player refuses never waits for memory.
    if (!playerMayLoadFile(fileSize, reader)) return nullptr;
    auto file = std::make_unique<FileToPlay>(fileSize);
    std::copy(held.begin(), held.end(), file->bytes.begin());
    for (std::size_t have = held.size(); have < file->bytes.size();) {
        auto& bytes = file->bytes;
        const std::optional<std::size_t> read = rest->readAt(have, bytes.data() + have, bytes.size() - have);
        // Nothing read before the stated size is reached means the file ended early; returning
        // gives the reservation back.
        if (!read || *read == 0) return nullptr;
        have += *read;
    }
    return file;
}

void addPlayTime(RecordWriter& line, const KindDescriptor& kind, const std::optional<PlayerReading>& played) {
    line.add("duration_seconds", played ? seconds(played->seconds) : Value{});
    if (played) {
        line.addObjects("subsongs", songsOf(played->songs));
    } else {
        line.add("subsongs", Value{});
    }
    if (!hasKey(kind, "channels")) line.add("channels", played ? Value{played->channels} : Value{});
}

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
}

}  // namespace modpeek
