#include <unistd.h>

#include <csignal>
#include <iostream>

#include <CLI/CLI.hpp>

#include "scan/interruption.h"
#include "scan/scan.h"

namespace {

constexpr const char* kUsage = "Usage: modpeek-scan [OPTIONS] PATH...\n";

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away ends the scan through the failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    modpeek::ScanOptions options;
    options.jobs = 0;
    CLI::App app{"Catalogue the tracker-music and sound files under each PATH as JSON Lines, one "
                 "record a file, in the byte order of the names.",
                 "modpeek-scan"};
    app.add_option("PATH", options.paths, "A file, or a folder to walk")->required();
    app.add_option("-j,--jobs", options.jobs, "Threads that examine files (default: one a core, and more, up to 256, while they wait on the storage)")
        ->check(CLI::Range(1, 1024));
    app.add_flag("--summary", options.summary, "A table of the formats and their counts instead of records");
    app.set_version_flag("--version", "modpeek-scan 0.2");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return modpeek::kScanComplete;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << '\n';
        return modpeek::kScanComplete;
    } catch (const CLI::ParseError& error) {
        std::cerr << "modpeek-scan: " << error.what() << '\n' << kUsage << "Try 'modpeek-scan --help'.\n";
        return modpeek::kScanUsage;
    }
    modpeek::catchInterruptions();
    const int status = modpeek::runScan(options, STDOUT_FILENO, STDERR_FILENO);
    modpeek::endAsInterrupted();
    return status;
}
