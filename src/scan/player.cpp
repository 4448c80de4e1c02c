#include "scan/player.h"

#include <libopenmpt/libopenmpt.h>

#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "formats/held_bytes.h"
#include "scan/player_memory.h"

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

std::vector<Song> songs(openmpt_module* module) {
    std::vector<Song> all;
    const std::int32_t count = openmpt_module_get_num_subsongs(module);
    for (std::int32_t i = 0; i < count; ++i) {
        if (openmpt_module_select_subsong(module, i) == 0) break;
        all.push_back({openmpt_module_get_duration_seconds(module), taken(openmpt_module_get_subsong_name(module, i))});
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
        playModule(std::span(nothing, 0), PlayerValues::PlayTime);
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

// The reading, within the allowance: the player works out the songs' lengths by playing them
// through, and the names it gives are made afresh.
std::optional<PlayerReading> readModule(std::span<const std::uint8_t> file, PlayerValues wanted) {
    const PlayerAllowance allowance;
    int error = 0;
    const char* message = nullptr;
    const Module module(openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent, nullptr,
                                                           openmpt_error_func_ignore, nullptr, &error, &message,
                                                           kLoadOnly));
    openmpt_free_string(message);
    if (module == nullptr || allowance.spent()) return std::nullopt;
    openmpt_module* const m = module.get();
    PlayerReading reading;
    reading.type = metadata(m, "type");
    reading.typeLong = metadata(m, "type_long");
    reading.channels = openmpt_module_get_num_channels(m);
    // The first song is the one a player starts with.
    reading.seconds = openmpt_module_get_duration_seconds(m);
    reading.songs = songs(m);
    if (wanted == PlayerValues::All) readAll(m, reading);
    // A library that went on past a refused allocation may have read less than the file holds.
    if (allowance.spent()) return std::nullopt;
    return reading;
}

}  // namespace

std::string playerVersion() {
    const char* version = openmpt_get_string("library_version");
    std::string named = std::string("libopenmpt ") + (version != nullptr ? version : "");
    openmpt_free_string(version);
    return named;
}

std::optional<PlayerReading> playModule(std::span<const std::uint8_t> file, PlayerValues wanted) {
    // The library answers a refused allocation itself; this program's own, made for the
    // reading, end it here, the allowance gone by then.
    try {
        return readModule(file, wanted);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace modpeek
