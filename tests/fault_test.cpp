// Files and names that fail in the ways a damaged disk, a full process or a hostile archive
// fail: each ends on its documented screen and status, at once.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "capture/app_error.h"
#include "driver/modpeek.h"
#include "expected_screens.h"
#include "fixtures.h"

namespace modpeek {
namespace {

using testing::linesOf;
using testing::runExecutable;
using testing::runWith;
using testing::TempDir;

bool isUsageScreen(const std::string& output) { return linesOf(output) == testing::kUsageScreen; }

// The real capture, with something done to the file after capture number `after`.
HeaderCapture captureThen(int after, std::function<void()> change) {
    return [after, change, count = 0](const std::string& path) mutable {
        HeaderRecord record = captureHeader(path);
        if (++count == after) change();
        return record;
    };
}

// A file that vanishes or is rewritten between two of the program's reads of it: the later
// read decides, and a file gone ends on the usage screen.
TEST(FileChangeTest, TheLaterReadDecides) {
    struct Case {
        const char* what;
        std::string before;
        int afterCapture;  // the change comes after this many captures
        std::optional<std::string> after;  // the bytes then; none: the file is gone
        ExitStatus status;
        const char* line5;  // the screen's fifth line begins so; none: the usage screen
    };
    const std::string renamed = testing::headerBytes(80, {{0, "IMPM"}, {4, "Second"}});
    const Case cases[] = {
        {"a module gone before the report's read", "IMPM", 1, std::nullopt, kFailed, nullptr},
        {"a text gone during identification", "hello", 3, std::nullopt, kFailed, nullptr},
        {"a text become a module", "hello", 1, "PLM", kReported, "│ Format: Disorder Tracker II Module"},
        {"a module's header rewritten", "IMPM", 1, renamed, kReported, "│ Title: Second"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("song", c.before);
        const auto run = runWith(path, captureThen(c.afterCapture, [&] {
            if (c.after) {
                dir.write("song", *c.after);
            } else {
                ::unlink(path.c_str());
            }
        }));
        EXPECT_EQ(run.status, c.status) << c.what;
        if (c.line5 == nullptr) {
            EXPECT_TRUE(isUsageScreen(run.plain)) << c.what << ": " << run.plain;
        } else {
            ASSERT_GE(linesOf(run.plain).size(), 5u) << c.what;
            EXPECT_EQ(linesOf(run.plain)[4].rfind(c.line5, 0), 0u) << c.what << ": " << run.plain;
        }
    }
}

TEST(FileLimitTest, NoDescriptorLeftRaises67) {
    TempDir dir;
    const std::string path = dir.write("song.it", "IMPM");
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlim_t usual = limit.rlim_cur;
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int number = 0;
        try {
            captureHeader(path);
        } catch (const AppError& error) {
            // Descriptors back first: a sanitizer checking the call below may need one.
            limit.rlim_cur = usual;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            number = error.number();
        }
        ::_exit(number);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 67);
}

TEST(FileLimitTest, NoDescriptorLeftShowsTheUsageScreen) {
    TempDir dir;
    dir.write("song.it", "IMPM");
    testing::ProcessOptions options{.directory = dir.path()};
    if (testing::executableIsStatic()) {
        // Nothing to load: the limit can hold from the first instruction.
        options.descriptorLimit = 3;
    } else {
        // The limit comes once the libraries are loaded. The preload is named from the run's
        // own folder, since LD_PRELOAD splits a path on blanks.
        std::filesystem::copy_file(MODPEEK_NO_FILES_LEFT, dir.path() + "/no_files_left.so");
        options.environment.push_back("LD_PRELOAD=./no_files_left.so");
    }
    // A sanitizer build's leak check needs descriptors of its own at the exit.
    options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    const auto run = runExecutable({"song.it"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(isUsageScreen(run.output));
    EXPECT_LT(run.seconds, 1.0);
}

TEST(RightsTest, AFileThatMayNotBeReadEndsOnTheUsageScreen) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir.write("secret.it", "IMPM");
    ::chmod(path.c_str(), 0200);
    const bool root = ::geteuid() == 0;
    if (root && ::getpwnam("nobody") == nullptr) GTEST_SKIP() << "running as root and there is no user nobody";
    // Root reads anything, so the check runs as nobody there.
    const auto run = runExecutable({path}, {.asNobody = root});
    ASSERT_NE(run.status, 126) << "could not become nobody";
    ASSERT_NE(run.status, 127) << "nobody cannot run " << testing::executablePath();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(isUsageScreen(run.output));
    EXPECT_EQ(run.errors, "modpeek: " + path + ": Permission denied\n");
}

// Output that cannot go where it should, from both programs: a full disk fails the run and
// says so; a reader that went away is no failure, and nothing is said of it.
TEST(OutputTest, LostOutputOfBothPrograms) {
    struct Case {
        const char* what;
        bool scan;
        std::vector<std::string> arguments;
        bool readerGone;  // else standard output is /dev/full
        int status;
        std::string errors;
    };
    const std::string screenLost = "modpeek: cannot write the screen: No space left on device\n";
    const std::string outputLost = "modpeek-scan: cannot write the output: No space left on device\n";
    const Case cases[] = {
        {"the viewer's version", false, {"--version"}, false, 1, "modpeek: cannot write the version: No space left on device\n"},
        {"a screen", false, {"song.it"}, false, 1, screenLost},
        {"the usage screen", false, {}, false, 1, screenLost},
        {"a screen, the reader gone", false, {"song.it"}, true, 0, ""},
        {"the usage screen, the reader gone", false, {}, true, 2, ""},
        {"the scan's help", true, {"--help"}, false, 1, outputLost},
        {"the scan's -h", true, {"-h"}, false, 1, outputLost},
        {"the scan's version", true, {"--version"}, false, 1, outputLost},
        {"the scan's -V", true, {"-V"}, false, 1, outputLost},
        {"records", true, {"tree"}, false, 1, outputLost},
        {"a summary", true, {"--summary", "tree"}, false, 1, outputLost},
        {"records, the reader gone", true, {"tree"}, true, 0, ""},
    };
    TempDir dir;
    dir.write("song.it", testing::headerBytes(80, {{0, "IMPM"}}));
    testing::plantModules(dir, "tree", 2, 50);
    for (const Case& c : cases) {
        testing::ProcessOptions options{.directory = dir.path(), .readerGoneEarly = c.readerGone};
        if (!c.readerGone) options.outputFile = "/dev/full";
        if (c.scan) options.program = testing::scanExecutablePath();
        const auto run = runExecutable(c.arguments, options);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.errors, c.errors) << c.what;
        if (!c.scan) {
            EXPECT_LT(run.seconds, 1.0) << c.what;  // the viewer's one read ends at once
        }
    }
}

// In a shell's pipeline the reader gets the screen's first line, and the program, whose status
// the shell keeps apart from the reader's, ends well and says nothing on standard error.
TEST(OutputTest, HeadOfTheOutputInAShellPipeline) {
    TempDir dir;
    dir.write("song.it", testing::headerBytes(80, {{0, "IMPM"}}));
    const std::string script = "cd " + testing::shellQuoted(dir.path()) + " && " +
                               testing::shellCommand(testing::executablePath()) +
                               " song.it 2>errors | head -1; echo \"${PIPESTATUS[0]}\" >status";
    const auto run = runExecutable({"-c", script}, {.program = "bash", .native = true});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "Modpeek v0.2ß ßy Thε Modpεεk Tεαm æ εmαi£: modpεεk@εxamplε.org æ 27/01/1997\n");
    std::ifstream status(dir.path() + "/status"), errors(dir.path() + "/errors");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(status), {}), "0\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(errors), {}), "");
}

}  // namespace
}  // namespace modpeek
