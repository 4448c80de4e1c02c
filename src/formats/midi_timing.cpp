// A Standard MIDI File's length in time: every track's events walked to its end, the tempo
// changes of all of them (in format 1 the first track holds them, but any may) laid on one
// timeline of ticks.
#include <algorithm>
#include <map>

#include "formats/chunks.h"
#include "formats/readings.h"
#include "formats/sound_readings.h"

namespace modpeek::readings {

namespace {

struct TrackTiming {
    std::uint64_t endTick = 0;
    std::map<std::uint64_t, std::uint32_t> tempos;  // microseconds a quarter note, from a tick on
};

// A variable-length quantity: seven bits a byte, the top bit saying another follows; four bytes
// at most.
std::optional<std::uint64_t> quantity(const HeldBytes& track, std::uint64_t& at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = track.byte(at++);
        if (!byte) return std::nullopt;
        value = value << 7 | (*byte & 0x7F);
        if ((*byte & 0x80) == 0) return value;
    }
    return std::nullopt;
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

}  // namespace

// Format 0 and 1 only: format 2's tracks are songs of their own. A division of SMPTE frames
// counts time itself, in frames a second and ticks a frame, whatever the tempo.
Value midiDuration(const Examined& file) {
    const auto format = file.bytes().be16(8);
    const auto division = file.bytes().be16(12);
    const auto headerLength = file.bytes().be32(4);
    const auto tracks = file.bytes().be16(10);
    if (!format || !division || !headerLength || !tracks || *format > 1 || *division == 0) return {};
    TrackTiming all;
    std::uint64_t at = 8 + std::uint64_t{*headerLength};
    for (std::uint32_t found = 0; found < *tracks;) {
        const std::optional<HeldBytes> header = file.reader().bytes(at, 8);
        if (!header || !header->step()) return {};
        const std::uint64_t length = *header->be32(4);
        if (header->startsWith(0, "MTrk")) {
            const std::optional<HeldBytes> track = file.reader().bytes(at + 8, length);
            TrackTiming timing;
            if (!track || !walkTrack(*track, timing)) return {};
            all.endTick = std::max(all.endTick, timing.endTick);
            all.tempos.insert(timing.tempos.begin(), timing.tempos.end());
            ++found;
        }
        at += 8 + length;
    }
    if ((*division & 0x8000) != 0) {
        const int frames = -static_cast<std::int8_t>(*division >> 8);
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

}  // namespace modpeek::readings
