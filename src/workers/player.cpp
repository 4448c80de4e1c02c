#include "workers/player.h"

#include <libopenmpt/libopenmpt.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "formats/held_bytes.h"

namespace modpeek {
namespace {

struct ModuleDestroy {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using Module = std::unique_ptr<openmpt_module, ModuleDestroy>;

// The library's strings are its own to free; a missing one is empty.
std::string taken(const char* text) {
    if (text == nullptr) return {};
    std::string copy(text);
    openmpt_free_string(text);
    return copy;
}

std::string metadata(openmpt_module* module, const char* key) {
    return taken(openmpt_module_get_metadata(module, key));
}

std::vector<std::string> names(openmpt_module* module, std::int32_t count,
                               const char* (*name)(openmpt_module*, std::int32_t)) {
    std::vector<std::string> all;
    for (std::int32_t i = 0; i < count; ++i) all.push_back(taken(name(module, i)));
    return all;
}

// Sample data is not decoded (an MO3's or OXM's Ogg and MP3 samples cost more than the rest of
// the load) and plugins are not started: neither changes what the reading holds.
constexpr openmpt_module_initial_ctl kLoadOnly[] = {
    {"load.skip_samples", "1"},
    {"load.skip_plugins", "1"},
    {nullptr, nullptr},
};

using Clock = std::chrono::steady_clock;

// Selecting a song plays the module from its start to the song's, so each costs as much as the
// module's length: past the first few dozen, or once the load and they have taken the time
// given, the rest are named but not timed.
std::vector<Song> songs(openmpt_module* module, Clock::time_point begun, double secondsForSongs) {
    std::vector<Song> all;
    const std::int32_t count = openmpt_module_get_num_subsongs(module);
    for (std::int32_t i = 0; i < count; ++i) {
        Song song{std::nullopt, taken(openmpt_module_get_subsong_name(module, i))};
        // The first song starts where the module does: selecting it plays nothing.
        const bool timed = all.empty() || (all.size() < kMostTimedSongs &&
                                           std::chrono::duration<double>(Clock::now() - begun).count() < secondsForSongs);
        if (timed && openmpt_module_select_subsong(module, i) != 0) {
            song.seconds = openmpt_module_get_duration_seconds(module);
        }
        all.push_back(std::move(song));
    }
    return all;
}

// What the player reads of a module beyond how long it plays.
void readAll(openmpt_module* m, PlayerReading& reading) {
    reading.container = metadata(m, "container");
    reading.title = metadata(m, "title");
    reading.artist = metadata(m, "artist");
    reading.tracker = metadata(m, "tracker");
    reading.date = metadata(m, "date");
    reading.message = metadata(m, "message_raw");
    reading.orders = openmpt_module_get_num_orders(m);
    reading.patterns = openmpt_module_get_num_patterns(m);
    reading.instruments = openmpt_module_get_num_instruments(m);
    reading.samples = openmpt_module_get_num_samples(m);
    reading.sampleNames = names(m, openmpt_module_get_num_samples(m), openmpt_module_get_sample_name);
    reading.instrumentNames = names(m, openmpt_module_get_num_instruments(m), openmpt_module_get_instrument_name);
}

// A J2B or MMCMP file states how large its module unpacks to, and the player sets that much
// memory aside before it unpacks a byte: a file of a hundred bytes could take gigabytes of a
// worker. One that states more than any file the player is given is not handed to it.
bool statesTooLargeAModule(std::span<const std::uint8_t> start) {
    const HeldBytes bytes(start, start.size());
    std::optional<std::uint32_t> unpacked;
    if (bytes.startsWith(0, "MUSE")) unpacked = bytes.le32(20);
    if (bytes.startsWith(0, "ziRCONia")) unpacked = bytes.le32(14);
    return unpacked && *unpacked > kMostPlayedBytes;
}

}  // namespace

void preparePlayer() {
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        // Nothing is a module: the load fails, but only after the player has built what every
        // load shares.
        const std::uint8_t nothing[1] = {};
        playModule(std::span(nothing, 0), PlayerValues::PlayTime, 0);
    });
}

std::uint64_t playerProbeSize() { return openmpt_probe_file_header_get_recommended_size(); }

bool playerMayLoad(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
    if (statesTooLargeAModule(start)) return false;
    int error = 0;
    const char* message = nullptr;
    const int verdict = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, start.data(), start.size(),
                                                  fileSize, openmpt_log_func_silent, nullptr,
                                                  openmpt_error_func_ignore, nullptr, &error, &message);
    openmpt_free_string(message);
    return verdict == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS ||
           verdict == OPENMPT_PROBE_FILE_HEADER_RESULT_WANTMOREDATA;
}

namespace {

PlayAnswer readModule(std::span<const std::uint8_t> file, PlayerValues wanted, double secondsForSongs) {
    const Clock::time_point begun = Clock::now();
    int error = 0;
    const char* message = nullptr;
    const Module module(openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent, nullptr,
                                                           openmpt_error_func_ignore, nullptr, &error, &message,
                                                           kLoadOnly));
    openmpt_free_string(message);
    PlayAnswer answer;
    if (module == nullptr) {
        answer.outcome = error == OPENMPT_ERROR_OUT_OF_MEMORY ? PlayOutcome::OutOfMemory : PlayOutcome::NotAModule;
        return answer;
    }
    openmpt_module* const m = module.get();
    PlayerReading& reading = answer.reading;
    reading.type = metadata(m, "type");
    reading.typeLong = metadata(m, "type_long");
    reading.channels = openmpt_module_get_num_channels(m);
    // The first song is the one a player starts with.
    reading.seconds = openmpt_module_get_duration_seconds(m);
    reading.songs = songs(m, begun, secondsForSongs);
    if (wanted == PlayerValues::All) {
        readAll(m, reading);
    } else {
        // The program that made the module, which the player tells from the file's traits where
        // the file itself names another or none.
        reading.tracker = metadata(m, "tracker");
    }
    answer.outcome = PlayOutcome::Loaded;
    return answer;
}

}  // namespace

std::string playerVersion() {
    const char* version = openmpt_get_string("library_version");
    std::string named = std::string("libopenmpt ") + (version != nullptr ? version : "");
    openmpt_free_string(version);
    return named;
}

PlayAnswer playModule(std::span<const std::uint8_t> file, PlayerValues wanted, double secondsForSongs) {
    // The library answers a refused allocation itself; this program's own, made for the
    // reading, end it here.
    try {
        return readModule(file, wanted, secondsForSongs);
    } catch (const std::bad_alloc&) {
        PlayAnswer answer;
        answer.outcome = PlayOutcome::OutOfMemory;
        return answer;
    }
}

}  // namespace modpeek
