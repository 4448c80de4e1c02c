// Writes every kind fixture and every module laid out for the player into a folder as a fuzz
// seed (one byte of name length, the name, then the file), so that the fuzzers start from a
// file of every kind and reading.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "format_fixtures.h"
#include "played_modules.h"

namespace {

bool written(const std::string& path, const std::string& input) {
    std::ofstream seed(path, std::ios::binary);
    seed << input;
    if (!seed) std::perror(path.c_str());
    return static_cast<bool>(seed);
}

// The little-endian bytes of a value.
std::string le(std::uint32_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// An Impulse Tracker module of 7 KB that the player takes seconds over: 200 subsongs of 20
// orders each, all of one empty pattern of 1,024 rows. Working out each subsong's length, the
// player plays the song to its start, so the time grows as the square of the subsongs.
std::string slowToPlay() {
    constexpr int kSubsongs = 200, kOrdersEach = 20, kRows = 1024;
    std::string orders;
    for (int song = 0; song < kSubsongs; ++song) orders += std::string(kOrdersEach, '\0') + '\xFF';
    std::string header = "IMPM" + std::string("slow to play").append(26 - 12, '\0') + le(0, 2);
    header += le(static_cast<std::uint32_t>(orders.size()), 2) + le(0, 2) + le(0, 2) + le(1, 2);  // counts
    header += le(0x214, 2) + le(0x214, 2) + le(9, 2) + le(0, 2);  // versions, stereo, linear slides
    header += std::string("\x80\x30\x06\x7D\x80\x00", 6) + le(0, 2) + le(0, 4) + le(0, 4);
    header += std::string(64, '\x20') + std::string(64, '\x40');  // pans and volumes
    const auto patternAt = static_cast<std::uint32_t>(header.size() + orders.size() + 4);
    // A pattern's packed length, rows and four reserved bytes, then each row's end.
    const std::string pattern = le(kRows, 2) + le(kRows, 2) + le(0, 4) + std::string(kRows, '\0');
    return header + orders + le(patternAt, 4) + pattern;
}

}  // namespace

int main(int argc, char** argv) {
    // With --slow, only the module that is slow to play: it shows that the fuzzers' runs take
    // such an input for the hang it is. With --played, only the first module laid out for the
    // player.
    if (argc == 3 && std::string(argv[1]) == "--slow") {
        return written(argv[2], modpeek::testing::fuzzInputOf("slow.it", slowToPlay())) ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "--played") {
        const modpeek::testing::PlayedModule& module = modpeek::testing::playedModules().front();
        return written(argv[2], modpeek::testing::fuzzInputOf(module.name, module.bytes)) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER | --slow FILE | --played FILE\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (const modpeek::testing::KindFixture& fixture : modpeek::testing::kindFixtures()) {
        if (!written(folder + "/fixture-" + fixture.name, modpeek::testing::fuzzInputOf(fixture))) return 1;
    }
    for (const modpeek::testing::PlayedModule& module : modpeek::testing::playedModules()) {
        const std::string input = modpeek::testing::fuzzInputOf(module.name, module.bytes);
        if (!written(folder + "/played-" + module.name, input)) return 1;
    }
    return 0;
}
