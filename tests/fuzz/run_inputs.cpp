// Runs a fuzz target once on each file of the folders named, on every kind fixture of the
// suite and on every module laid out for the player, as the fuzzer's own -runs=0 does, in a build without the fuzzer: the seeds become a
// test of every build, on every machine. A target's check aborts on the first unsafe output.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format_fixtures.h"
#include "played_modules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    // A target may move into a scratch folder of its own as it starts.
    std::vector<std::filesystem::path> folders;
    for (int i = 1; i < argc; ++i) folders.push_back(std::filesystem::absolute(argv[i]));
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    std::size_t runs = 0;
    for (const std::filesystem::path& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream file(entry.path(), std::ios::binary);
            run(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
            ++runs;
        }
    }
    for (const modpeek::testing::KindFixture& fixture : modpeek::testing::kindFixtures()) {
        run(modpeek::testing::fuzzInputOf(fixture));
        ++runs;
    }
    for (const modpeek::testing::PlayedModule& module : modpeek::testing::playedModules()) {
        run(modpeek::testing::fuzzInputOf(module.name, module.bytes));
        ++runs;
    }
    std::printf("%zu inputs, every output safe\n", runs);
    return runs > 0 ? 0 : 1;
}
