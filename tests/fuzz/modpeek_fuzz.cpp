// Drives the whole program with a file name and header bytes of the fuzzer's choosing.
// Input: one byte n, then n bytes of name, then the file's contents. The file is written into
// a scratch folder under the name (slashes made underscores), and the program is run on the
// name as typed, which may then name something else entirely, or nothing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/modpeek.h"
#include "screen/render.h"
#include "terminal_safety.h"

namespace {

void check(const std::string& fault, const char* output) {
    if (fault.empty()) return;
    std::fprintf(stderr, "unsafe %s output: %s\n", output, fault.c_str());
    std::abort();
}

std::string creatableName(std::string name) {
    for (char& c : name) c = c == '/' ? '_' : c;
    if (name.size() > 255) name.resize(255);
    return name == "." || name == ".." ? std::string() : name;
}

char scratch[] = "/tmp/modpeek-fuzz-XXXXXX";

}  // namespace

// Every input's file is removed after its run, so the scratch folder is empty at the end.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (::mkdtemp(scratch) == nullptr || ::chdir(scratch) != 0) std::abort();
    std::atexit([] { ::rmdir(scratch); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0], size - 1);
    std::string typed(reinterpret_cast<const char*>(data + 1), nameLength);
    typed.erase(std::remove(typed.begin(), typed.end(), '\0'), typed.end());  // argv holds none
    const std::string contents(reinterpret_cast<const char*>(data + 1 + nameLength), size - 1 - nameLength);

    const char* argv[] = {"modpeek", typed.c_str()};
    const std::string argument = modpeek::commandArgument(2, argv);
    const std::string file = creatableName(argument);
    if (!file.empty()) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (::write(fd, contents.data(), contents.size()) < 0) std::abort();
            ::close(fd);
        }
    }

    modpeek::TextScreen screen;
    const modpeek::RunResult run = modpeek::runModpeek(screen, argument, modpeek::captureHeader);
    if (!run.failure.empty()) {
        // Standard error may be a terminal: one line, and nothing in it that a terminal obeys.
        const std::string line = modpeek::failureLine(argument, run.failure);
        if (std::count(line.begin(), line.end(), '\n') != 1 || line.back() != '\n') check("not one line", "error");
        check(modpeek::testing::terminalOutputFault(line, true), "error");
    }
    check(modpeek::testing::plainOutputFault(modpeek::renderPlain(screen)), "plain");
    for (const modpeek::TerminalSize size : {modpeek::TerminalSize{25, 80}, modpeek::TerminalSize{20, 60},
                                             modpeek::TerminalSize{40, 120}, modpeek::TerminalSize{1, 1}}) {
        check(modpeek::testing::terminalOutputFault(modpeek::renderTerminal(screen, size)), "terminal");
    }
    if (!file.empty()) ::unlink(file.c_str());
    return 0;
}
