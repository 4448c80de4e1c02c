// Writes every kind fixture and every module laid out for the player into a folder as a fuzz
// seed (one byte of name length, the name, then the file), so that the fuzzers start from a
// file of every kind and reading; or writes them as the files they are.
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

}  // namespace

int main(int argc, char** argv) {
    // With --played, only the first module laid out for the
    // player.
    if (argc == 3 && std::string(argv[1]) == "--played") {
        const modpeek::testing::PlayedModule& module = modpeek::testing::playedModules().front();
        return written(argv[2], modpeek::testing::fuzzInputOf(module.name, module.bytes)) ? 0 : 1;
    }
    // With --files, every kind fixture and module as a file of its own name, for a collection.
    if (argc == 3 && std::string(argv[1]) == "--files") {
        for (const modpeek::testing::KindFixture& fixture : modpeek::testing::kindFixtures()) {
            if (!written(std::string(argv[2]) + "/" + fixture.name, fixture.bytes)) return 1;
        }
        for (const modpeek::testing::PlayedModule& module : modpeek::testing::playedModules()) {
            if (!written(std::string(argv[2]) + "/" + module.name, module.bytes)) return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER | --played FILE | --files FOLDER\n", argv[0]);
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
