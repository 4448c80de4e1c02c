#include "workers/adlib_music.h"

#ifdef MODPEEK_WITH_ADPLUG

#include <adplug/adplug.h>
#include <adplug/silentopl.h>
#include <adplug/version.h>
#include <binstr.h>

#include <chrono>
#include <memory>
#include <optional>

namespace modpeek {
namespace {

using Clock = std::chrono::steady_clock;

// The file's bytes, under its one name: a loader that asks for another file too (an instrument
// bank beside the song) is given none, as a worker may open no file.
class HeldFiles final : public CFileProvider {
public:
    HeldFiles(std::string name, std::span<const std::uint8_t> bytes) : name_(std::move(name)), bytes_(bytes) {}
    binistream* open(std::string filename) const override {
        if (filename != name_) return nullptr;
        auto* stream = new binisstream(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
        stream->setFlag(binio::BigEndian, false);
        stream->setFlag(binio::FloatIEEE);
        return stream;
    }
    void close(binistream* stream) const override { delete stream; }

private:
    std::string name_;
    std::span<const std::uint8_t> bytes_;
};

// As many names and subsongs as a module may hold.
constexpr unsigned int kMostListedNames = 65535;

// AdPlug's own bound of a song's length.
constexpr double kLongestSong = 600;

// The subsong played through tick by tick, until it ends (or loops back, which AdPlug's players
// tell as its end); none where it plays for kLongestSong or the time runs out first.
std::optional<double> playedSeconds(CPlayer& player, int subsong, Clock::time_point deadline) {
    player.rewind(subsong);
    double seconds = 0;
    for (std::uint64_t tick = 0; player.update(); ++tick) {
        const float refresh = player.getrefresh();
        if (!(refresh > 0)) return std::nullopt;
        seconds += 1.0 / refresh;
        if (seconds >= kLongestSong) return std::nullopt;
        if (tick % 1024 == 0 && Clock::now() > deadline) return std::nullopt;
    }
    return seconds;
}

}  // namespace

std::string adlibPlayerVersion() { return std::string("AdPlug ") + ADPLUG_VERSION; }

PlayAnswer readAdlibMusic(std::span<const std::uint8_t> file, std::string_view fileName, double secondsForSongs) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secondsForSongs));
    PlayAnswer answer;
    CSilentopl chip;
    const HeldFiles files(std::string(fileName), file);
    const std::unique_ptr<CPlayer> player(CAdPlug::factory(std::string(fileName), &chip, CAdPlug::players, files));
    if (!player) return answer;
    PlayerReading& reading = answer.reading;
    reading.type = player->gettype();
    reading.title = player->gettitle();
    reading.artist = player->getauthor();
    reading.message = player->getdesc();
    reading.patterns = player->getpatterns();
    reading.orders = player->getorders();
    reading.instruments = player->getinstruments();
    for (unsigned int i = 0; i < player->getinstruments() && i < kMostListedNames; ++i) {
        reading.instrumentNames.push_back(player->getinstrument(i));
    }
    const unsigned int subsongs = std::min<unsigned int>(player->getsubsongs(), kMostListedNames);
    for (unsigned int subsong = 0; subsong < subsongs; ++subsong) {
        Song song;
        if (subsong < kMostTimedSongs && Clock::now() < deadline) {
            song.seconds = playedSeconds(*player, static_cast<int>(subsong), deadline);
        }
        reading.songs.push_back(std::move(song));
    }
    reading.seconds = !reading.songs.empty() && reading.songs[0].seconds ? *reading.songs[0].seconds : -1;
    answer.outcome = PlayOutcome::Loaded;
    return answer;
}

}  // namespace modpeek

#else

namespace modpeek {

std::string adlibPlayerVersion() { return {}; }

PlayAnswer readAdlibMusic(std::span<const std::uint8_t>, std::string_view, double) { return {}; }

}  // namespace modpeek

#endif
