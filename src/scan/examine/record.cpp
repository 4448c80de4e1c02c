#include "scan/examine/record.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <variant>

#include "formats/adlib/adlib.h"
#include "formats/kinds.h"
#include "formats/layout.h"
#include "formats/modules/played_kinds.h"
#include "identify/identify.h"
#include "scan/examine/content_hash.h"
#include "scan/output/json_line.h"
#include "scan/player/played_values.h"
#include "text/base64.h"
#include "text/utf8.h"

namespace modpeek {
namespace {

void addMemberNames(RecordWriter& line, const MemberNames* member) {
    if (member == nullptr) return;
    ValueList names;
    ValueList bytes;
    bool utf8 = true;
    for (const std::optional<std::string>& name : *member) {
        names.push_back(name ? Value(*name) : Value{});
        bytes.push_back(name ? Value(base64(*name)) : Value{});
        utf8 = utf8 && (!name || validUtf8(*name));
    }
    // One name is a text, as `path` is; names of archives inside archives are a list.
    const auto shaped = [](ValueList& list) { return list.size() == 1 ? std::move(list[0]) : Value(std::move(list)); };
    line.add("member", shaped(names));
    if (!utf8) line.add("member_bytes", shaped(bytes));
}

// A module of a kind the player plays, or music that the emulator plays, is read whole, for our
// readings of its values and its hashes; it and a file that no kind of ours names are handed to
// its player in a worker.
struct Played {
    std::unique_ptr<FileToPlay> file;
    MemoryFile memory{{}};
    std::optional<PlayInWorker> pending;
    PlayerResult result;
};

// The player of a kind that the module player does not play: the game music emulator, the SID
// player or the AdLib player; none for any other kind.
std::optional<Player> otherPlayerOf(const KindDescriptor& kind) {
    if (kind.emulatorPlays) return Player::GameMusic;
    if (kind.sidPlayerPlays) return Player::SidTunes;
    if (!kind.adlibName.empty()) return Player::AdLib;
    return std::nullopt;
}

bool somePlayerPlays(const KindDescriptor& kind) { return kind.playerPlays() || otherPlayerOf(kind); }

// The values that the kind's player adds after the layout's.
void addPlayersValues(RecordWriter& line, const KindDescriptor& kind, const PlayerResult& result,
                      const SongLengths* songLengths) {
    switch (otherPlayerOf(kind).value_or(Player::Modules)) {
        case Player::Modules: addPlayTime(line, kind, result); break;
        case Player::GameMusic: addGameMusic(line, result); break;
        case Player::SidTunes: addSidPlayTime(line, result, songLengths); break;
        case Player::AdLib: addAdlibMusic(line, result, hasKey(kind, "title")); break;
    }
}

// False where the module is held ahead of its turn and there is no room for it now. A module
// that its worker is handed by the file's descriptor is not held: the worker maps the file
// itself, and our own values are read where they lie, as any other file's are. One small
// enough to go in the request, and a member, which has no descriptor, are held.
bool holdModule(Played& played, const KindDescriptor& kind, std::span<const std::uint8_t> bytes,
                std::uint64_t fileSize, ByteSource* rest, FileReader& reader, bool ahead) {
    if (!somePlayerPlays(kind)) return true;
    if (fileSize > kMostInlinedBytes && rest != nullptr && rest->descriptor() >= 0) return true;
    played.file = wholeModule(bytes, fileSize, rest, ahead);
    if (!played.file) return !ahead || fileSize > kMostPlayedBytes;
    played.memory = MemoryFile(played.file->bytes);
    reader.readRestFrom(&played.memory);
    return true;
}

// A module of a kind the player plays, or a file that no kind names, is handed to a worker
// before its own values are read, and the player's result taken once they are. A file met once
// a stop was asked for is not handed to it; nor, in effect, is one that cost our own walks the
// whole work budget: its result is not taken.
void startPlaying(Played& played, const RecordContext& context, const KindDescriptor& kind,
                  std::span<const std::uint8_t> bytes, std::uint64_t fileSize, ByteSource* rest, FileReader& reader) {
    if (!context.play || context.workers == nullptr || reader.budget().stopRequested()) return;
    if (&kind != &unknownKind() && !somePlayerPlays(kind)) return;
    if (fileSize > kMostPlayedBytes || (rest == nullptr && bytes.size() < fileSize)) return;
    const std::span<const std::uint8_t> held = played.file ? std::span<const std::uint8_t>(played.file->bytes) : bytes;
    const PlayerValues wanted = &kind == &unknownKind() ? PlayerValues::All : PlayerValues::PlayTime;
    played.pending.emplace(*context.workers, context.lease, held, rest, fileSize, wanted,
                           otherPlayerOf(kind).value_or(Player::Modules), kind.adlibName);
}

void finishPlaying(Played& played, FileReader& reader) {
    if (!played.pending) return;
    PlayerResult result = played.pending->result();
    played.pending.reset();
    if (reader.budget().spent() || reader.budget().stopRequested()) return;
    played.result = std::move(result);
}

// A file that no signature names, which the module player did not load, and whose name is an
// AdLib format's ("intro.hsc"; Imago Orpheus modules are .imf too), goes to the AdLib player
// next, under that name.
void playAsNamedAdlib(Played& played, const RecordContext& context, std::span<const std::uint8_t> bytes,
                      std::uint64_t fileSize, ByteSource* rest, FileReader& reader) {
    if (played.result.reading || !played.result.fault.empty()) return;
    const KindDescriptor* const named = adlibKindOfName(context.fileName);
    if (named == nullptr) return;
    startPlaying(played, context, *named, bytes, fileSize, rest, reader);
    finishPlaying(played, reader);
}

// A length of time, to the millisecond: finer than any player shows, and the rest of a
// division by a rate is its noise (0.28680272108843535).
Value toTheMillisecond(std::string_view key, Value value) {
    if (!key.ends_with("_seconds") || !std::holds_alternative<double>(value)) return value;
    return std::round(std::get<double>(value) * 1000) / 1000;
}

void addStamp(RecordWriter& line, const FileStamp* stamp) {
    if (stamp == nullptr) return;
    const std::optional<std::string> modified = stamp->modified ? rfc3339(*stamp->modified) : std::nullopt;
    if (modified) {
        line.addText("modified", *modified);
    } else {
        line.add("modified", Value{});
    }
    if (stamp->identity) {
        line.add("inode", static_cast<std::int64_t>(stamp->identity->inode));
        line.add("device", static_cast<std::int64_t>(stamp->identity->device));
    }
}

// A file's bytes for its hashes: the player's copy where it took the file; else, for a module
// whose music is hashed too, its own copy, read as the player's files are, within their memory,
// and hashed block by block as it comes in, from which the header's walks then read too. Any
// other file is hashed as it is read, block by block, without holding it whole.
struct Hashed {
    std::unique_ptr<FileToPlay> file;
    MemoryFile memory{{}};
    std::span<const std::uint8_t> whole;
    std::optional<std::string> xxh128;
};

void holdForHashes(Hashed& hashed, const KindDescriptor& kind, const Played& played,
                   std::span<const std::uint8_t> bytes, std::uint64_t fileSize, ByteSource* rest, FileReader& reader,
                   bool (*stopRequested)()) {
    if (played.file) {
        hashed.whole = played.file->bytes;
    } else if (bytes.size() == fileSize) {
        hashed.whole = bytes;
    } else if (rest != nullptr && kind.music != nullptr && fileSize <= kMostPlayedBytes) {
        auto file = std::make_unique<FileToPlay>(fileSize);
        hashed.xxh128 = xxh128Keeping(*rest, file->bytes);
        if (!hashed.xxh128) return;
        hashed.file = std::move(file);
        hashed.whole = hashed.file->bytes;
        hashed.memory = MemoryFile(hashed.whole);
        reader.readRestFrom(&hashed.memory);
        return;
    } else {
        // Any other file, or a module past what may be held in memory, is hashed as it is read.
        if (rest != nullptr) hashed.xxh128 = xxh128Of(*rest, fileSize, stopRequested);
        return;
    }
    hashed.xxh128 = xxh128Of(hashed.whole);
}

// `xxh128`, and for a module whose family defines it `music_hash`.
void addContentHashes(RecordWriter& line, const KindDescriptor& kind, const Hashed& hashed) {
    line.add("xxh128", valueOf(hashed.xxh128));
    if (kind.music == nullptr) return;
    line.add("music_hash", valueOf(hashed.whole.empty() ? std::nullopt : musicHashOf(kind.music, hashed.whole)));
}

void addMadeBy(RecordWriter& line, std::string_view madeBy) {
    if (!madeBy.empty()) line.addText("made_by", madeBy);
}

}  // namespace

void addPathKeys(RecordWriter& line, std::string_view path) {
    line.addText("path", path);
    if (!validUtf8(path)) line.addText("path_bytes", base64(path));
}

std::string failureInMember(const MemberNames& names, std::string_view reason) {
    std::string told;
    for (const std::optional<std::string>& name : names) {
        if (name) told += *name + '/';
    }
    if (!told.empty()) told.back() = ':';
    return told.empty() ? std::string(reason) : told + ' ' + std::string(reason);
}

std::optional<std::string> rfc3339(FileTime time) {
    using namespace std::chrono;
    // 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z
    constexpr std::int64_t kFirst = -62'167'219'200;
    constexpr std::int64_t kLast = 253'402'300'799;
    if (time.seconds < kFirst || time.seconds > kLast || time.nanoseconds < 0 || time.nanoseconds > 999'999'999) {
        return std::nullopt;
    }
    const sys_seconds at{seconds{time.seconds}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    // Written digit by digit: every record has a time, and a catalogue's update compares one
    // for every file, where snprintf's cost was a tenth of the whole run.
    std::string stamp = "0000-00-00T00:00:00.000000000";
    const auto put = [&stamp](std::size_t end, std::int64_t value) {
        for (std::size_t at = end; value > 0; value /= 10) stamp[--at] = static_cast<char>('0' + value % 10);
    };
    put(4, int{date.year()});
    put(7, unsigned{date.month()});
    put(10, unsigned{date.day()});
    put(13, clock.hours().count());
    put(16, clock.minutes().count());
    put(19, clock.seconds().count());
    if (time.nanoseconds > 0) {
        put(29, time.nanoseconds);
        stamp.erase(stamp.find_last_not_of('0') + 1);
    } else {
        stamp.resize(19);
    }
    return stamp + 'Z';
}

// A file's record begun: the file identified and, where the player is to read it, handed to a
// worker; its values are read and written when it is finished.
struct BegunRecord {
    BegunRecord(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, ByteSource* rest,
                bool (*stopRequested)())
        : bytes(bytes),
          fileSize(fileSize),
          rest(rest),
          header(bytes.data(), bytes.size()),
          reader(HeldBytes(bytes, fileSize), rest, stopRequested),
          identification(identifyHeld(header, reader.held(), reader)) {}
    std::span<const std::uint8_t> bytes;
    std::uint64_t fileSize;
    ByteSource* rest;
    HeaderRecord header;
    FileReader reader;
    Identification identification;
    Played played;
    bool handed = false;  // to the player where it plays the file
};

void BegunRecordEnd::operator()(BegunRecord* begun) const { delete begun; }

namespace {

bool playerRefuses(BegunRecord& begun, const KindDescriptor& kind) {
    if (kind.playerMayRead == nullptr) return false;
    const Examined examined(begun.reader.held(), begun.header, begun.identification.facts, begun.reader);
    return !kind.playerMayRead(examined);
}

void handToPlayer(BegunRecord& begun, const RecordContext& context, bool ahead) {
    const KindDescriptor& kind = *begun.identification.kind;
    if (playerRefuses(begun, kind)) {
        begun.handed = true;
        return;
    }
    if (context.play &&
        !holdModule(begun.played, kind, begun.bytes, begun.fileSize, begun.rest, begun.reader, ahead)) {
        return;
    }
    startPlaying(begun.played, context, kind, begun.bytes, begun.fileSize, begun.rest, begun.reader);
    begun.handed = true;
}

}  // namespace

BegunRecordPointer beginFileRecord(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, ByteSource* rest,
                                   const RecordContext& context, std::uint64_t heldAhead) {
    BegunRecordPointer begun(new BegunRecord(bytes, fileSize, rest, context.stopRequested));
    if (heldAhead > 0 && fileSize <= heldAhead) handToPlayer(*begun, context, true);
    return begun;
}

void writeFileRecord(RecordWriter& line, std::string_view path, std::span<const std::uint8_t> bytes,
                     std::uint64_t fileSize, ByteSource* rest, const RecordContext& context, RecordOutcome* outcome) {
    finishFileRecord(line, path, *beginFileRecord(bytes, fileSize, rest, context), context, outcome);
}

void finishFileRecord(RecordWriter& line, std::string_view path, BegunRecord& begun, const RecordContext& context,
                      RecordOutcome* outcome) {
    if (!begun.handed) handToPlayer(begun, context, false);
    const std::span<const std::uint8_t> bytes = begun.bytes;
    const std::uint64_t fileSize = begun.fileSize;
    ByteSource* const rest = begun.rest;
    const HeaderRecord& header = begun.header;
    FileReader& reader = begun.reader;
    const HeldBytes& held = reader.held();
    const Identification& identification = begun.identification;
    Played& played = begun.played;
    // What the player names a file that no kind of ours names is its kind.
    if (identification.kind == &unknownKind()) {
        finishPlaying(played, reader);
        playAsNamedAdlib(played, context, bytes, fileSize, rest, reader);
    }
    Hashed hashed;
    if (context.hash) {
        holdForHashes(hashed, *identification.kind, played, bytes, fileSize, rest, reader, context.stopRequested);
    }
    // A module that only the player reads, or one packed in what only it opens, is the kind
    // the player names, with the player's values.
    const KindDescriptor* playedKind = nullptr;
    const std::optional<PlayerReading>& reading = played.result.reading;
    const bool adlibNamed = played.result.player == Player::AdLib && identification.kind == &unknownKind();
    if (identification.kind == &unknownKind() && reading) {
        playedKind = adlibNamed ? adlibKindOfName(context.fileName) : kindOfPlayerType(reading->type, reading->typeLong);
    }
    const KindDescriptor& kind = playedKind != nullptr ? *playedKind : *identification.kind;
    addPathKeys(line, path);
    addMemberNames(line, context.member);
    const std::string shownFormat = playedKind != nullptr ? std::string(kind.format) : formatText(kind, header);
    line.addText("format", shownFormat);
    line.addText("kind", kind.kind);
    line.add("size", static_cast<std::int64_t>(fileSize));
    addStamp(line, context.stamp);
    if (context.hash) addContentHashes(line, kind, hashed);
    if (playedKind != nullptr && adlibNamed) {
        addAdlibMusic(line, played.result, false);
    } else if (playedKind != nullptr) {
        addPlayerReading(line, *reading);
    } else {
        // Where the screen names a kind whose structure the file does not hold, what it shows.
        if (identification.screenKind != nullptr) {
            line.addText("screen_format", formatText(*identification.screenKind, header));
        }
        const Examined examined(held, header, identification.facts, reader);
        readValues(kind, examined, [&](std::string_view key, Value value) {
            if (key == "tracker" && kind.playerNamesTracker && context.play) {
                finishPlaying(played, reader);
                if (reading && !reading->tracker.empty()) value = reading->tracker;
            }
            line.add(key, toTheMillisecond(key, std::move(value)));
        });
        if (context.play && somePlayerPlays(kind)) {
            finishPlaying(played, reader);
            addPlayersValues(line, kind, played.result, context.songLengths);
        } else if (!played.result.fault.empty()) {
            line.addText("player", played.result.fault);
        }
    }
    if (outcome == nullptr) return;
    outcome->format = shownFormat;
    outcome->kind = &kind;
    outcome->notice = playerNotice(played.result);
    outcome->steps = reader.budget().steps();
}

std::string fileRecordLine(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                           ByteSource* rest, const RecordContext& context, RecordOutcome* outcome) {
    JsonLine line;
    writeFileRecord(line, path, bytes, fileSize, rest, context, outcome);
    return std::move(line).finish();
}

void writeRecordEnd(RecordWriter& line, std::optional<std::size_t> memberRecords, std::string_view madeBy) {
    if (memberRecords) line.add("member_records", static_cast<std::int64_t>(*memberRecords));
    addMadeBy(line, madeBy);
}

void writeErrorRecord(RecordWriter& line, std::string_view path, std::string_view reason, const FileStamp* stamp,
                      std::string_view madeBy) {
    addPathKeys(line, path);
    line.addText("error", reason);
    addStamp(line, stamp);
    addMadeBy(line, madeBy);
}

void writeMemberErrorRecord(RecordWriter& line, std::string_view path, const MemberNames& member,
                            std::string_view reason, std::optional<std::uint64_t> size, const FileStamp& stamp,
                            std::string_view madeBy) {
    addPathKeys(line, path);
    addMemberNames(line, &member);
    line.addText("error", reason);
    line.add("size", valueOf(size));
    addStamp(line, &stamp);
    addMadeBy(line, madeBy);
}

std::string errorRecordLine(std::string_view path, std::string_view reason, const FileStamp* stamp) {
    JsonLine line;
    writeErrorRecord(line, path, reason, stamp);
    return std::move(line).finish();
}

Record fileRecord(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                  ByteSource* rest) {
    return Record::parse(fileRecordLine(path, bytes, fileSize, rest));
}

Record errorRecord(std::string_view path, std::string_view reason) {
    return Record::parse(errorRecordLine(path, reason));
}

std::string recordLine(const Record& record) {
    std::string line = withControlsEscaped(record.dump(-1, ' ', false, Record::error_handler_t::replace));
    line += '\n';
    return line;
}

const std::vector<std::string>& recordKeys() {
    static const std::vector<std::string> keys = [] {
        // The keys this file writes, and the player's, whose values are its own readings.
        std::vector<std::string> all = {
            "path",  "path_bytes", "member",  "member_bytes", "format",      "kind",     "screen_format",
            "size",  "error",      "modified", "inode",       "device",      "duration_seconds",
            "subsongs", "channels", "title",  "artist",       "date",        "tracker",  "message",
            "orders", "patterns",  "instruments", "samples",  "sample_names", "instrument_names",
            "packing", "player",   "xxh128",    "music_hash", "member_records", "made_by",
            "system",  "game",     "copyright", "dumper", "format_name",
        };
        std::vector<std::string> laidOut;
        const auto add = [&](std::span<const KindDescriptor* const> kinds) {
            for (const KindDescriptor* kind : kinds) {
                forEachKey(*kind, [&](std::string_view laid) {
                    const std::string key(laid);
                    if (std::find(all.begin(), all.end(), key) == all.end()) laidOut.push_back(key);
                });
            }
        };
        add(kindTable());
        add(playerOnlyKinds());
        add(adlibNamedKinds());
        std::sort(laidOut.begin(), laidOut.end());
        laidOut.erase(std::unique(laidOut.begin(), laidOut.end()), laidOut.end());
        all.insert(all.end(), laidOut.begin(), laidOut.end());
        return all;
    }();
    return keys;
}

std::string selectedKeys(std::string_view line, const std::vector<std::string>& keys) {
    const Record whole = Record::parse(line, nullptr, false);
    Record selected = Record::object();
    for (const std::string& key : keys) {
        const auto value = whole.is_object() ? whole.find(key) : whole.end();
        selected[key] = value != whole.end() ? *value : Record();
    }
    return recordLine(selected);
}

}  // namespace modpeek
