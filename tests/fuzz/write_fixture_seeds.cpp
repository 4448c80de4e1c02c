// Writes every kind fixture of the suite into a folder as a fuzz seed (one byte of name length,
// the name, then the file), so that the fuzzers start from a file of every kind and reading.
#include <cstdio>
#include <fstream>
#include <string>

#include "format_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const modpeek::testing::KindFixture& fixture : modpeek::testing::kindFixtures()) {
        std::ofstream seed(std::string(argv[1]) + "/fixture-" + fixture.name, std::ios::binary);
        seed << modpeek::testing::fuzzInputOf(fixture);
        if (!seed) {
            std::perror(fixture.name.c_str());
            return 1;
        }
    }
    return 0;
}
