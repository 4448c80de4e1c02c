/*
 * Gives the tests their temporary folders and made-up files, runs the program inside the test or
 * as a child process, and watches children through Linux's /proc. runExecutable forks, lets
 * execInChild set up the child, drains its output and then reaps it, all within one time limit.
 * runSignalled instead waits until the child reaches a chosen point, found with waitFor and the
 * /proc readers, before it sends a signal. Commands for the tested program go through
 * programCommand, which puts a configured emulator in front. Folders made by TempDir are taken
 * down again by removeTree when their owner goes.
 */
#include "fixtures.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <stdexcept>
#include <thread>

#include "driver/modpeek.h"
#include "screen/render.h"

namespace modpeek::testing {

TempDir::TempDir() {
    // mkdtemp writes the name it chose over the six X's, so it needs this writable string and the
    // path is taken from it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "modpeek-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() { removeTree(path_); }

// Replaces a file that is there already. Folders within the name must exist beforehand, as
// plantModules sees to.
std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// Lays the fields over a run of zero bytes in the order given, so a later field wins where two
// overlap. A field that runs past the end lengthens the result: "IMPM" at 8 of 10 bytes gives 12.
// An offset beyond the end throws.
std::string headerBytes(std::size_t size,
                        const std::vector<std::pair<std::size_t, std::string>>& fields) {
    std::string bytes(size, '\0');
    for (const auto& [offset, text] : fields) bytes.replace(offset, text.size(), text);
    return bytes;
}

// Each value is narrowed to one byte, so 0xFF may be written as it is, and zero bytes are kept
// because the string counts its length.
std::string byteString(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value);
    return text;
}

// Builds the header alone, 192 bytes with zeros wherever a field is shorter than its place. The
// fields follow in order of offset, so a song name of more than 28 bytes, starting at 4, is
// overwritten from 32 on by any counts given.
std::string impulseModule(const ImpulseModule& module) {
    return headerBytes(192, {{0, "IMPM"}, {4, module.songName}, {32, module.counts}, {48, module.volumes}, {64, module.pans}});
}

namespace {

// The first folder inside the open folder, once every other entry in it is gone; empty when
// there is none.
std::string firstFolderLeavingNoFile(int folder) {
    // closedir closes the descriptor that fdopendir was given, so it gets a copy and the caller's
    // stays open.
    DIR* listing = ::fdopendir(::dup(folder));
    if (listing == nullptr) return {};
    ::rewinddir(listing);  // the copy shares its position with the folder's descriptor
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        // Links are not followed: a link to a folder counts as a file and is itself unlinked,
        // which keeps the removal inside the tree.
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
            found = name;
            break;
        }
        ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(listing);
    // The listing stops at the first folder, so files listed after it are still there; they go on
    // a later call, once that folder has been removed.
    return found;
}

}  // namespace

// Down and up through the folders by descriptor, one open at a time: a tree too deep for its
// paths, or for the descriptors a test has left itself, goes as well as any.
void removeTree(const std::string& path) {
    ::chmod(path.c_str(), S_IRWXU);
    // If the path itself is a link, the open fails and nothing behind it is touched.
    int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    // The names of the folders entered, outermost first, while folder is the descriptor of the
    // innermost. The two must change together, since the last name is what gets removed from the
    // parent after climbing. For a tree holding a/b the loop enters a, enters b, climbs and
    // removes b, then climbs and removes a.
    std::vector<std::string> down;
    for (;;) {
        const std::string next = firstFolderLeavingNoFile(folder);
        if (!next.empty()) {
            // Where the mode cannot change, the open below fails and says so.
            const int modeChanged = ::fchmodat(folder, next.c_str(), S_IRWXU, 0);
            static_cast<void>(modeChanged);
            const int inner = ::openat(folder, next.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                ::close(folder);
                folder = inner;
                down.push_back(next);
                continue;
            }
            ::unlinkat(folder, next.c_str(), AT_REMOVEDIR);  // cannot enter it: an empty one at most
        }
        // Nothing entered means this is the tree's own folder, which has no name in its parent
        // here and is removed by its path below.
        if (down.empty()) break;
        // Taken relative to the inner folder, so that one may be closed only after this open.
        const int outer = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        if (outer < 0) return;
        folder = outer;
        ::unlinkat(folder, down.back().c_str(), AT_REMOVEDIR);
        down.pop_back();
    }
    ::close(folder);
    ::rmdir(path.c_str());
}

// The returned function owns the bytes, so it can outlive the string it was made from. It gives
// the same header whatever path it is asked for.
HeaderCapture captureOf(std::string bytes) {
    return [bytes = std::move(bytes)](const std::string&) {
        return HeaderRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
}

// Runs the program's driver within the test's own process, with the given capture in place of a
// file's first bytes. The plain text is drawn afterwards, from the screen the driver filled.
Run runWith(const std::string& argument, const HeaderCapture& capture) {
    Run run{0, TextScreen{}, {}};
    run.status = runModpeek(run.screen, argument, capture).status;
    run.plain = renderPlain(run.screen);
    return run;
}

// Splits at newlines and keeps empty lines between them: "a\n\nb" gives "a", "" and "b". A newline
// at the very end adds no empty line.
std::vector<std::string> linesOf(const std::string& plain) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = plain.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(plain.substr(start, end - start));
    }
    if (start < plain.size()) lines.push_back(plain.substr(start));
    return lines;
}

namespace {

// A variable that is set but empty counts as unset.
std::string chosenOr(const char* variable, const char* built) {
    const char* chosen = std::getenv(variable);
    return chosen != nullptr && *chosen != '\0' ? chosen : built;
}

}  // namespace

// The environment is read on the first call only; setting the variable after that changes nothing.
const std::string& executablePath() {
    static const std::string path = chosenOr("MODPEEK_TEST_EXECUTABLE", MODPEEK_EXECUTABLE);
    return path;
}

const std::string& scanExecutablePath() {
    static const std::string path = chosenOr("MODPEEK_TEST_SCAN_EXECUTABLE", MODPEEK_SCAN_EXECUTABLE);
    return path;
}

// Splits the emulator setting at spaces and puts the program last, as separate words for exec.
// Several spaces in a row give no empty words, and with no emulator the program stands alone. A
// path with a space in it cannot be part of the setting.
std::vector<std::string> programCommand(const std::string& program) {
    std::vector<std::string> words;
    const std::string_view emulator = MODPEEK_TEST_EMULATOR;
    for (std::size_t start = 0; start < emulator.size();) {
        // Turns the npos of the last word into the end of the text, after which start passes the
        // size and the loop ends.
        const std::size_t end = std::min(emulator.find(' ', start), emulator.size());
        if (end > start) words.emplace_back(emulator.substr(start, end - start));
        start = end + 1;
    }
    words.push_back(program);
    return words;
}

// The same words as one line for a shell, each quoted so that paths with spaces or quotes come
// through whole.
std::string shellCommand(const std::string& program) {
    std::string line;
    for (const std::string& word : programCommand(program)) {
        if (!line.empty()) line += ' ';
        line += shellQuoted(word);
    }
    return line;
}

// Read by the ELF file's own class and byte order, so that a 32-bit or big-endian build reads
// its own programs right.
bool executableIsStatic() {
    std::ifstream file(executablePath(), std::ios::binary);
    const std::string elf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (elf.size() < EI_NIDENT || elf.compare(0, SELFMAG, ELFMAG) != 0) return false;
    const bool wide = elf[EI_CLASS] == ELFCLASS64;
    const bool bigEndian = elf[EI_DATA] == ELFDATA2MSB;
    // Cleared by any field that lies outside the file, so a truncated program is not reported as
    // static.
    bool complete = true;
    const auto field = [&](std::uint64_t at, int width) {
        std::uint64_t value = 0;
        // Compares with what is left after the offset instead of adding the width to it, as a huge
        // offset from the file could wrap round.
        if (at > elf.size() || elf.size() - at < static_cast<std::uint64_t>(width)) {
            complete = false;
            return value;
        }
        for (int i = 0; i < width; ++i) {
            // Goes from the most significant byte down: for a little-endian field of four the
            // bytes are taken at 3, 2, 1 and 0, for a big-endian one at 0 to 3.
            const std::uint64_t offset = at + static_cast<std::uint64_t>(bigEndian ? i : width - 1 - i);
            const auto byte = static_cast<unsigned char>(elf[static_cast<std::size_t>(offset)]);
            value = value << 8 | byte;
        }
        return value;
    };
    // The place, entry size and count of the program header table, at the offsets the ELF header
    // gives them in its 64-bit and 32-bit layouts.
    const std::uint64_t tableAt = wide ? field(32, 8) : field(28, 4);
    const std::uint64_t entrySize = wide ? field(54, 2) : field(42, 2);
    const std::uint64_t entries = wide ? field(56, 2) : field(44, 2);
    for (std::uint64_t i = 0; complete && i < entries; ++i) {
        // The type is the first four bytes of an entry in both classes. An interpreter entry names
        // the dynamic loader, which a static program does without.
        if (field(tableAt + i * entrySize, 4) == PT_INTERP) return false;
    }
    return complete;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    // Nothing is special inside single quotes but the quote itself, so that one closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives standard output alone; the exit status is dropped, and a pipe that cannot be opened gives
// an empty string.
std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, count);
        ::pclose(pipe);
    }
    return output;
}

// Looks for the text anywhere in the targets of the process's descriptor links, so a file's name
// is enough.
bool holdsOpen(pid_t pid, const std::string& part) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // A descriptor may close between the listing and this read; its error just passes it over.
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().find(part) != std::string::npos) return true;
    }
    return false;
}

namespace {

// The signals of a mask line of /proc/PID/status ("ShdPnd:", "SigPnd:"), or 0 where it has none.
std::uint64_t statusMask(const std::string& statusFile, std::string_view field) {
    std::ifstream status(statusFile);
    for (std::string line; std::getline(status, line);) {
        // rfind from position 0 tests only the start of the line. The mask is hexadecimal, and the
        // tab before it is skipped by the conversion.
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()), nullptr, 16);
    }
    return 0;
}

}  // namespace

bool signalPending(pid_t pid, int signal) {
    // Signal n is bit n - 1 of the mask: SIGTERM, 15, is 0x4000.
    const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
    const std::string process = "/proc/" + std::to_string(pid);
    // A signal sent to the process waits in the shared set until a thread takes it, one sent to
    // a thread in that thread's own.
    if ((statusMask(process + "/status", "ShdPnd:") & bit) != 0) return true;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
        if ((statusMask(task.path().string() + "/status", "SigPnd:") & bit) != 0) return true;
    }
    return false;
}

namespace {

// Every process's folder under /proc.
std::vector<pid_t> allProcesses() {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only names made wholly of digits are processes; /proc holds other entries beside them.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
    }
    return pids;
}

}  // namespace

// Finds direct children only, by going through every process and comparing its parent.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const pid_t other : allProcesses()) {
        std::ifstream stat("/proc/" + std::to_string(other) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The parent follows the command's name in parentheses, which may hold anything, and the state.
        const std::size_t close = line.rfind(')');
        // A process that ended since the listing leaves the line empty and is skipped here.
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = -1;
        if (rest >> state >> parent && parent == pid) children.push_back(other);
    }
    return children;
}

// The word must equal a whole argument, not a part of one. Arguments in cmdline are separated by
// zero bytes, and a process is listed once however often the word occurs.
std::vector<pid_t> processesWith(const std::string& word) {
    std::vector<pid_t> found;
    for (const pid_t other : allProcesses()) {
        std::ifstream cmdline("/proc/" + std::to_string(other) + "/cmdline", std::ios::binary);
        for (std::string part; std::getline(cmdline, part, '\0');) {
            if (part == word) {
                found.push_back(other);
                break;
            }
        }
    }
    return found;
}

// The event is tested before the clock, so it is tried at least once, and once more after the last
// sleep even if the time ran out during it.
bool waitFor(const std::function<bool()>& event, double seconds, std::chrono::milliseconds interval) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (event()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(interval);
    }
}

namespace {

// Whether the pipe whose reading end this is holds all it can, within a page: a writer of
// more than that waits in its write.
bool pipeFull(int readEnd) {
    int held = 0;
    const int size = ::fcntl(readEnd, F_GETPIPE_SZ);
    // With a pipe of 65,536 bytes this is true from 61,440 on. The check for held above 0 matters
    // for a pipe of a single page, which would otherwise count as full when empty.
    return ::ioctl(readEnd, FIONREAD, &held) == 0 && size > 0 && held > 0 && held + 4096 >= size;
}

// Reads what the pipe holds now, waiting up to a millisecond for it; false at its end.
bool readSome(int fd, std::string& into) {
    pollfd ready{fd, POLLIN, 0};
    // Nothing to read yet, or an interrupted wait, is not the end of the pipe.
    if (::poll(&ready, 1, 1) <= 0) return true;
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) into.append(buffer, static_cast<std::size_t>(count));
    return count > 0;
}

}  // namespace

// Starts the command in a shell, waits for the moment asked for, sends the signal to that one
// process and gathers the rest of its output. The status returned is the raw one of waitpid, to be
// taken apart with WIFEXITED and its kin. Where the moment never came, held is false and the child
// is killed.
SignalledRun runSignalled(const std::string& command, int signal, SignalWhen when, const std::string& openFile) {
    SignalledRun run;
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("no fork");
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    run.pid = child;
    bool open = true;
    const auto held = [&] {
        // The pipe is deliberately left unread here, as reading would let the waiting writer go
        // on.
        if (when == SignalWhen::PipeFull) return pipeFull(ends[0]);
        if (when == SignalWhen::WorkerHasFile) {
            const std::vector<pid_t> workers = childrenOf(child);
            return std::any_of(workers.begin(), workers.end(), [&](pid_t worker) { return holdsOpen(worker, openFile); });
        }
        // Read what comes meanwhile, so that the workers are not held by the pipe instead.
        open = open && readSome(ends[0], run.output);
        // FileOpen asks only for the open file; the case that remains also wants some output to
        // have come first.
        return (when == SignalWhen::FileOpen || !run.output.empty()) && holdsOpen(child, openFile);
    };
    // A program that has ended, unwaited for, is held no more.
    const auto ended = [child] {
        // WNOWAIT leaves the ended child to be reaped by the waitpid below. The structure starts
        // zeroed so that si_pid stays 0 while there is nothing to report.
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
    };
    // Waiting also stops when the program ends, so a short run does not use up the whole time. It
    // is asked again afterwards because the program may end just as it was found held.
    run.held = waitFor([&] { return held() || ended(); }) && !ended();
    const auto signalled = std::chrono::steady_clock::now();
    const int sent = run.held ? signal : SIGKILL;
    ::kill(child, sent);
    // The pipe is read on only once the program has seen the signal: what it writes after that
    // is what it writes once stopped. (SIGKILL is never taken by a thread: it ends the program.)
    if (sent != SIGKILL) waitFor([&] { return !signalPending(child, signal); });
    // Read to the end before the wait below: a child blocked on a full pipe could otherwise never
    // finish.
    char buffer[4096];
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    ::waitpid(child, &run.status, 0);
    run.afterSignal = std::chrono::steady_clock::now() - signalled;
    return run;
}

// Plants folders times files modules, each just the four bytes of the signature: 2 folders of 3
// files give f0/0.it to f1/2.it under the name.
void plantModules(const TempDir& dir, const std::string& name, int folders, int files) {
    for (int folder = 0; folder < folders; ++folder) {
        const std::string inner = name + "/f" + std::to_string(folder);
        std::filesystem::create_directories(dir.path() + "/" + inner);
        for (int file = 0; file < files; ++file) dir.write(inner + "/" + std::to_string(file) + ".it", "IMPM");
    }
}

// A user namespace that maps the caller to root lets the script mount things without real
// privileges, and its mounts vanish with it. Callers check noMountNamespace first, since a system
// may refuse this.
Process inMountNamespace(const std::string& script) {
    return runExecutable({"--user", "--map-root-user", "--mount", "sh", "-c", script},
                         {.program = "unshare", .native = true});
}

// A status of 99 is read as a refusal too, so a script must not use it for a result of its own.
bool noMountNamespace(const Process& run) {
    return run.status == 99 || run.errors.find("unshare") != std::string::npos;
}

namespace {

// A copy of the program that another user can reach, with the scan's worker where the program
// has one: the build folder may lie in a home that others may not enter.
std::string reachableCopy(const TempDir& dir, const std::string& program) {
    namespace fs = std::filesystem;
    constexpr fs::perms kEveryoneMayRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec;
    // mkdtemp makes a folder for its owner alone, so it has to be opened up before another user
    // can reach the copy.
    fs::permissions(dir.path(), kEveryoneMayRun);
    const auto copied = [&](const fs::path& original) {
        const std::string copy = dir.path() + "/" + original.filename().string();
        fs::copy_file(original, copy);
        fs::permissions(copy, kEveryoneMayRun);
        return copy;
    };
    // Beside the program in a build, in the prefix's libexec where it is installed; the copy
    // finds it beside itself.
    const fs::path folder = fs::path(program).parent_path();
    for (const fs::path& worker : {folder / "modpeek-worker", folder / ".." / "libexec" / "modpeek" / "modpeek-worker"}) {
        if (!fs::exists(worker)) continue;
        copied(worker);
        break;
    }
    return copied(program);
}

// Runs in the forked child and never returns: 126 says the set-up failed, 127 that the program
// could not be started. The order matters: the output file is opened before the change of folder,
// so a relative path is the parent's, and before any rights are given up.
[[noreturn]] void execInChild(const std::string& program, const std::vector<std::string>& arguments,
                              const ProcessOptions& options, int out, int err) {
    if (!options.outputFile.empty()) out = ::open(options.outputFile.c_str(), O_WRONLY);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
    for (const std::string& setting : options.environment) {
        // Split at the first equals sign, so a value may hold more of them.
        const std::size_t equals = setting.find('=');
        ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (options.asNobody) {
        const passwd* nobody = ::getpwnam("nobody");
        // Groups go before the user, since after setuid the process no longer has the right to
        // change them.
        if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0) {
            ::_exit(126);
        }
    }
    if (options.descriptorLimit > 0) {
        // Soft and hard limit alike, so that an ordinary program cannot raise it again.
        const rlimit limit{static_cast<rlim_t>(options.descriptorLimit), static_cast<rlim_t>(options.descriptorLimit)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<std::string> command = options.prefix;
    if (options.native) {
        command.push_back(program);
    } else {
        for (std::string& word : programCommand(program)) command.push_back(std::move(word));
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    // These point into the strings of command, which must not change from here to the exec.
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

// Runs a program to its end or to the time limit and returns its output, errors, exit status and
// duration. The status stays -1 when it was ended by a signal or by the limit.
Process runExecutable(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    int out[2];
    // Both ends close on exec, while the copies that dup2 makes stay open. The child thus holds no
    // spare end, and the parent sees the end of output once the writers are gone.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The reader goes before the program starts, so that its first write finds no one.
    if (options.readerGoneEarly) ::close(out[0]);
    // Errors go to a file rather than a second pipe, so a program that writes many of them cannot
    // block while only its output is being read.
    std::FILE* errors = std::tmpfile();
    // Lives until the function returns, so the copied program is there for the whole run and
    // removed after it.
    std::optional<TempDir> copyDir;
    std::string program = options.program.empty() ? executablePath() : options.program;
    if (options.asNobody) program = reachableCopy(copyDir.emplace(), program);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) execInChild(program, arguments, options, out[1], ::fileno(errors));
    ::close(out[1]);

    Process process{-1, {}, {}, 0};
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    if (!options.readerGoneEarly) {
        char buffer[4096];
        for (;;) {
            pollfd ready{out[0], POLLIN, 0};
            const int left = static_cast<int>((options.timeoutSeconds - elapsed()) * 1000);
            if (left <= 0 || ::poll(&ready, 1, left) <= 0) break;
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            process.output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
    }
    int status = 0;
    // A program may close its output and run on, so the limit is kept here too, by asking without
    // blocking.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (elapsed() >= options.timeoutSeconds) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        ::usleep(1000);
    }
    process.seconds = elapsed();
    if (status != -1 && WIFEXITED(status)) process.status = WEXITSTATUS(status);
    // The child wrote through the same open file, whose position it left at the end.
    std::rewind(errors);
    for (int c; (c = std::fgetc(errors)) != EOF;) process.errors += static_cast<char>(c);
    std::fclose(errors);
    return process;
}

}  // namespace modpeek::testing
