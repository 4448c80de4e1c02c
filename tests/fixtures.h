// Files, headers and runs of the program, made by the tests themselves.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "capture/header_record.h"
#include "screen/text_screen.h"

namespace modpeek::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file of these bytes and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

// Removes the folder and everything in it, however deep.
void removeTree(const std::string& path);

// `size` zero bytes with the given bytes set: {offset, text} places text at offset.
std::string headerBytes(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& fields);

// The bytes of these values, 0 to 255, one each.
std::string byteString(std::initializer_list<int> values);

// An Impulse Tracker module's first 192 bytes: its signature, its song name at 4, and the bytes
// of its header from 32 (counts, then versions), from 48 (volumes, speed, tempo, separation)
// and the 16 pan bytes at 64; the rest are zeros.
struct ImpulseModule {
    std::string songName;
    std::string counts;
    std::string volumes;
    std::string pans;
};
std::string impulseModule(const ImpulseModule& module);

// A capture that reads these bytes for every name, as a file holding them would give.
HeaderCapture captureOf(std::string bytes);

// The screen a whole run paints for the argument, read the way the file system gives it.
struct Run {
    int status;
    TextScreen screen;
    std::string plain;  // the screen as the plain output writes it
};
Run runWith(const std::string& argument, const HeaderCapture& capture);

// The plain output's lines.
std::vector<std::string> linesOf(const std::string& plain);

// The program under test: the build's own, or the one named by MODPEEK_TEST_EXECUTABLE, such
// as the release build that ships.
const std::string& executablePath();

// The collection scan under test: the build's own, or MODPEEK_TEST_SCAN_EXECUTABLE.
const std::string& scanExecutablePath();

// The words that start a program under test: in a build for another machine, the emulator's
// first, as binfmt would run it; then the program's path.
std::vector<std::string> programCommand(const std::string& program);
// The same as one line for a POSIX shell.
std::string shellCommand(const std::string& program);

// Whether that program has no dynamic loader to start it, so nothing can be preloaded.
bool executableIsStatic();

// The text as one word for a POSIX shell, whatever characters it holds.
std::string shellQuoted(const std::string& text);

// What a command of /bin/sh writes to standard output; "" where it cannot be started.
std::string commandOutput(const std::string& command);

// What a running process shows of itself, for a test that acts once the process is where the
// test wants it. A thread waiting for the kernel counts as the process showing it.
// Whether it has a file open whose path holds `part`.
bool holdsOpen(pid_t pid, const std::string& part);
// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid);
// The processes alive whose command line holds `word` as one of its words.
std::vector<pid_t> processesWith(const std::string& word);
// Whether `signal` was sent to it and none of its threads has taken it yet: a handler runs as a
// thread takes its signal, so once this is false the program has seen the signal.
bool signalPending(pid_t pid, int signal);
// Waits until `event` is true, looking every `interval`, for `seconds` at most; false where it
// never was. The limit only stops a hang: a test that waits on a loaded machine waits on.
bool waitFor(const std::function<bool()>& event, double seconds = 120,
             std::chrono::milliseconds interval = std::chrono::milliseconds(1));

// A command of /bin/sh (which `exec`s the program, so that the signal reaches it) started with
// its standard output into a pipe, held in a state where it cannot finish, and sent `signal`
// there. Either its records fill the pipe, which the test does not read until the program has
// taken the signal, or the test reads all it writes and sends the signal once the program has
// a file open whose path holds `openFile` (and has written something, where asked). Then all it wrote, how it ended, and how long it
// took to end from the signal; `held` is false where the state never came.
struct SignalledRun {
    pid_t pid = -1;  // the program's, which ran in place of the shell
    std::string output;
    int status = 0;
    bool held = false;
    std::chrono::steady_clock::duration afterSignal{};
};
// WorkerHasFile: once a process the program started holds the file open.
enum class SignalWhen { PipeFull, FileOpen, WrittenAndFileOpen, WorkerHasFile };
SignalledRun runSignalled(const std::string& command, int signal, SignalWhen when, const std::string& openFile = {});

// `folders` folders f0, f1, ... under `name` in the folder, each of `files` small Impulse
// Tracker modules 0.it, 1.it, ...: a tree whose records outgrow a pipe's buffer.
void plantModules(const TempDir& dir, const std::string& name, int folders, int files);

// How the built executable is run.
struct ProcessOptions {
    std::string program = {};  // the executable to run; empty: the viewer under test
    bool native = false;       // a tool of the machine that runs the tests, such as file(1)
    std::string directory = ".";
    // Where a run must be quick the test says so: the limit only stops a hang. Under qemu on a
    // busy machine, the scan's first module load alone, where the player builds its tables,
    // takes seconds.
    double timeoutSeconds = 30.0;
    std::vector<std::string> environment = {};  // NAME=value additions
    // Drop to the user nobody first (the caller must be root). The program runs from a copy in
    // a folder that nobody may enter, wherever the build lives.
    bool asNobody = false;
    int descriptorLimit = 0;         // when set, the most files the program may have open
    bool readerGoneEarly = false;    // standard output is a pipe whose reader has already gone
    std::string outputFile = {};     // standard output goes to this file instead, such as /dev/full
    std::vector<std::string> prefix = {};  // a command to run the executable under, such as strace
};

struct Process {
    int status;          // exit status, or -1 when it had to be killed or died of a signal
    std::string output;  // what it wrote to standard output
    std::string errors;  // what it wrote to standard error
    double seconds;      // how long it ran
};

Process runExecutable(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// A POSIX shell script run as root of a user and mount namespace of its own, where it may mount
// what it likes; the script exits 99 where a mount fails.
Process inMountNamespace(const std::string& script);
// Whether the system gave no such namespace (or no mount in it), so the test cannot be made.
bool noMountNamespace(const Process& run);

}  // namespace modpeek::testing
