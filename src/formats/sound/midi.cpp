// Standard MIDI files: "MThd", then tracks of events. The length in time: every track's events
// walked to its end, the tempo changes of all of them (in format 1 the first track holds them,
// but any may) laid on one timeline of ticks.
#include "formats/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/chunks.h"
#include "formats/readings.h"

namespace modpeek {
namespace {

using namespace readings;

// The header chunk is 6 bytes long, and its format 0, 1 or 2.
bool midiStructure(const HeldBytes& bytes) {
    const auto length = bytes.be32(4);
    const auto format = bytes.be16(8);
    return length && format && *length == 6 && *format <= 2;
}

// The header chunk, then chunks until as many "MTrk" chunks as the header counts have passed;
// a chunk of another id is passed over, as readers do. Walked once, for the length of the file
// and of the music.
struct MidiChunks {
    std::vector<WalkedChunk> tracks;
    // Where the chunks end: exact once every counted track is passed, a bound where the file
    // ends first, none where a read or the budget ran out.
    std::optional<LeastLength> least;
};

std::optional<MidiChunks> midiChunks(const Examined& file) {
    const auto headerLength = file.bytes().be32(4);
    const auto tracks = file.bytes().be16(10);
    if (!headerLength || !tracks) return std::nullopt;
    const ChunkList chunks = walkChunks(file.reader(), 8 + std::uint64_t{*headerLength}, kMidiChunks);
    MidiChunks walk;
    std::uint64_t end = 8 + std::uint64_t{*headerLength};
    for (const WalkedChunk& chunk : chunks.chunks) {
        if (walk.tracks.size() == *tracks) break;
        if (chunk.id == "MTrk") walk.tracks.push_back(chunk);
        end = chunk.data + chunk.size;
    }
    if (walk.tracks.size() == *tracks) {
        walk.least = LeastLength{end, true};
    } else if (const std::optional<std::uint64_t> past = chunks.endPastFile(file.reader().fileSize(), 8)) {
        walk.least = LeastLength{*past, false};
    }
    return walk;
}

std::optional<LeastLength> midiLeastLength(const Examined& file) {
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 14)) return cut;  // the "MThd" chunk
    const std::optional<MidiChunks>& walk = file.parsed(midiChunks);
    return walk ? walk->least : std::nullopt;
}

// A division with its top bit set counts SMPTE frames, not ticks a quarter note.
Value midiTicksPerQuarter(const HeldBytes& bytes) {
    const auto division = bytes.be16(12);
    if (!division || (*division & 0x8000) != 0) return {};
    return static_cast<std::int64_t>(*division);
}

struct TrackTiming {
    std::uint64_t endTick = 0;
    std::map<std::uint64_t, std::uint32_t> tempos;  // microseconds a quarter note, from a tick on
};

// A variable-length quantity: seven bits a byte, the top bit saying another follows; four bytes
// at most.
std::optional<std::uint64_t> quantity(const HeldBytes& track, std::uint64_t& at) {
    const auto value = track.sevenBitNumber(at, 4);
    if (!value || !value->ended) return std::nullopt;
    return value->value;
}

// One track's events: each moves on by at least its delta's byte, so the walk ends. Running
// status lets a channel message leave out its status byte; the standard has a meta or system
// exclusive event cancel it, but players and libraries carry it on past them, and files rely
// on that.
bool walkTrack(const HeldBytes& track, TrackTiming& timing) {
    std::uint64_t tick = 0;
    std::uint32_t status = 0;
    for (std::uint64_t at = 0; at < track.size();) {
        const std::optional<std::uint64_t> delta = quantity(track, at);
        const auto first = track.byte(at);
        if (!delta || !first || !track.step()) return false;
        tick += *delta;
        if (*first == 0xFF || *first == 0xF0 || *first == 0xF7) {
            const auto type = *first == 0xFF ? track.byte(at + 1) : std::optional<std::uint32_t>(0);
            at += *first == 0xFF ? 2 : 1;
            const std::optional<std::uint64_t> length = quantity(track, at);
            if (!type || !length || *length > track.size() - std::min(at, track.size())) return false;
            if (*first == 0xFF && *type == 0x51 && *length == 3) timing.tempos[tick] = *track.be24(at);
            at += *length;
            if (*first == 0xFF && *type == 0x2F) break;  // the end of the track
            continue;
        }
        if (*first >= 0x80) status = *first, ++at;
        if (status == 0) return false;  // data with no status to run on
        const std::uint32_t kind = status >> 4;
        at += kind == 0xC || kind == 0xD ? 1 : 2;
    }
    timing.endTick = tick;
    return true;
}

// Format 0 and 1 only: format 2's tracks are songs of their own. A division of SMPTE frames
// counts time itself, in frames a second and ticks a frame, whatever the tempo.
Value midiSeconds(const Examined& file) {
    const auto format = file.bytes().be16(8);
    const auto division = file.bytes().be16(12);
    const auto headerLength = file.bytes().be32(4);
    const auto tracks = file.bytes().be16(10);
    if (!format || !division || !headerLength || !tracks || *format > 1 || *division == 0) return {};
    const std::optional<MidiChunks>& walk = file.parsed(midiChunks);
    if (!walk || walk->tracks.size() < *tracks) return {};
    TrackTiming all;
    for (const WalkedChunk& chunk : walk->tracks) {
        const std::optional<HeldBytes> track = file.reader().bytes(chunk.data, chunk.size);
        TrackTiming timing;
        if (!track || !walkTrack(*track, timing)) return {};
        all.endTick = std::max(all.endTick, timing.endTick);
        all.tempos.insert(timing.tempos.begin(), timing.tempos.end());
    }
    if ((*division & 0x8000) != 0) {
        // The four frame rates of SMPTE time code are the only ones a division names; 29 is
        // 30 drop-frame.
        const int frames = -static_cast<std::int8_t>(*division >> 8);
        if (frames != 24 && frames != 25 && frames != 29 && frames != 30) return {};
        const double rate = frames == 29 ? 29.97 : frames;
        return seconds(static_cast<double>(all.endTick), rate * (*division & 0xFF));
    }
    // Each stretch of ticks at the tempo in force over it; 120 beats a minute until the first.
    double microseconds = 0;
    std::uint64_t tick = 0;
    std::uint32_t tempo = 500'000;
    for (const auto& [from, next] : all.tempos) {
        if (from >= all.endTick) break;
        microseconds += static_cast<double>(from - tick) * tempo / *division;
        tick = from;
        tempo = next;
    }
    microseconds += static_cast<double>(all.endTick - tick) * tempo / *division;
    return microseconds / 1e6;
}

// The tracks' events are walked once a record.
Value midiDuration(const Examined& file) { return file.parsed(midiSeconds); }

constexpr Field kMidiFile[] = {
    labelled("MIDI format", be16Field("midi_format", 8)),
    be16Field("tracks", 10),
    computedField("ticks_per_quarter", midiTicksPerQuarter),
    combinedField("duration_seconds", midiDuration),
};

}  // namespace

namespace kinds {

extern const KindDescriptor midiFile = {
    .kind = "midi-file",
    .format = "Midi File",
    .probe = Probe::at(0, "MThd"),
    .holdsStructure = midiStructure,
    .layout = kMidiFile,
    .leastLength = midiLeastLength,
};

}  // namespace kinds
}  // namespace modpeek
