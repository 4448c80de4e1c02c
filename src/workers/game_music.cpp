#include "workers/game_music.h"

#include <gme/gme.h>

#include <memory>
#include <new>

namespace modpeek {
namespace {

struct EmuDelete {
    void operator()(Music_Emu* emu) const { gme_delete(emu); }
};
using Emu = std::unique_ptr<Music_Emu, EmuDelete>;

struct InfoFree {
    void operator()(gme_info_t* info) const { gme_free_info(info); }
};
using TrackInfo = std::unique_ptr<gme_info_t, InfoFree>;

TrackInfo trackInfo(const Music_Emu* emu, int track) {
    gme_info_t* info = nullptr;
    if (gme_track_info(emu, &info, track) != nullptr) return nullptr;
    return TrackInfo(info);
}

std::string text(const char* stored) { return stored != nullptr ? stored : ""; }

// A length the file states; the emulator's own guess (two loops, or two and a half minutes)
// where it states none is not the music's.
std::optional<double> statedSeconds(const gme_info_t& info) {
    if (info.length <= 0) return std::nullopt;
    return info.length / 1000.0;
}

// The emulator's name of the file's type ("NSF"), from its first four bytes; empty for none.
const char* typeOf(std::span<const std::uint8_t> start) {
    return start.size() >= 4 ? gme_identify_header(start.data()) : "";
}

}  // namespace

std::string gameMusicPlayerVersion() {
    return "libgme " + std::to_string(GME_VERSION >> 16) + '.' + std::to_string(GME_VERSION >> 8 & 0xFF) + '.' +
           std::to_string(GME_VERSION & 0xFF);
}

bool emulatorKnows(std::span<const std::uint8_t> start) { return *typeOf(start) != '\0'; }

PlayAnswer readGameMusic(std::span<const std::uint8_t> file) {
    PlayAnswer answer;
    const char* const type = typeOf(file);
    if (*type == '\0') return answer;
    Music_Emu* opened = nullptr;
    // Information only: no sound is made, so no rate is set.
    if (gme_open_data(file.data(), static_cast<long>(file.size()), &opened, gme_info_only) != nullptr) {
        gme_delete(opened);
        return answer;
    }
    const Emu emu(opened);
    PlayerReading& reading = answer.reading;
    reading.type = type;
    const int tracks = gme_track_count(emu.get());
    for (int track = 0; track < tracks; ++track) {
        const TrackInfo info = trackInfo(emu.get(), track);
        if (!info) return PlayAnswer{};
        reading.songs.push_back({statedSeconds(*info), text(info->song)});
        if (track > 0) continue;
        reading.typeLong = text(info->system);
        reading.game = text(info->game);
        reading.title = text(info->song);
        reading.artist = text(info->author);
        reading.copyright = text(info->copyright);
        reading.message = text(info->comment);
        reading.dumper = text(info->dumper);
        reading.seconds = statedSeconds(*info).value_or(-1);
    }
    answer.outcome = PlayOutcome::Loaded;
    return answer;
}

}  // namespace modpeek
