/*
 * Opens a tune held in memory with libsidplayfp and copies its type, song count, start song and
 * digests into a PlayAnswer, without playing it. An early return leaves the answer's outcome as it
 * was built; Loaded is set last.
 */
#include "workers/sid_tunes.h"

#include <sidplayfp/SidTune.h>
#include <sidplayfp/SidTuneInfo.h>
#include <sidplayfp/sidplayfp.h>

#include <array>
#include <limits>

namespace modpeek {

std::string sidPlayerVersion() {
    return "libsidplayfp " + std::to_string(LIBSIDPLAYFP_VERSION_MAJ) + '.' +
           std::to_string(LIBSIDPLAYFP_VERSION_MIN) + '.' + std::to_string(LIBSIDPLAYFP_VERSION_LEV);
}

PlayAnswer readSidTune(std::span<const std::uint8_t> file) {
    PlayAnswer answer;
    // The cast on the next line would cut a larger size: 4 GiB and 10 bytes could pass as 10
    // bytes.
    if (file.size() > std::numeric_limits<uint_least32_t>::max()) return answer;
    SidTune tune(file.data(), static_cast<uint_least32_t>(file.size()));
    const SidTuneInfo* const info = tune.getStatus() ? tune.getInfo() : nullptr;
    if (info == nullptr) return answer;
    PlayerReading& reading = answer.reading;
    reading.type = info->formatString() != nullptr ? info->formatString() : "";
    reading.songs.resize(info->songs());
    reading.startSong = info->startSong();
    // One place more than the digest for its closing zero. Both digests share this buffer, so the
    // first is copied out before the second is made.
    std::array<char, SidTune::MD5_LENGTH + 1> digest{};
    if (tune.createMD5New(digest.data()) != nullptr) reading.tuneDigest = digest.data();
    if (tune.createMD5(digest.data()) != nullptr) reading.legacyTuneDigest = digest.data();
    reading.seconds = -1;
    answer.outcome = PlayOutcome::Loaded;
    return answer;
}

}  // namespace modpeek
