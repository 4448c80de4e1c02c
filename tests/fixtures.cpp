#include "fixtures.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "driver/modpeek.h"
#include "screen/render.h"

namespace modpeek::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "modpeek-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::string headerBytes(std::size_t size,
                        const std::vector<std::pair<std::size_t, std::string>>& fields) {
    std::string bytes(size, '\0');
    for (const auto& [offset, text] : fields) bytes.replace(offset, text.size(), text);
    return bytes;
}

HeaderCapture captureOf(std::string bytes) {
    return [bytes = std::move(bytes)](const std::string&) {
        return HeaderRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
}

Run runWith(const std::string& argument, const HeaderCapture& capture) {
    Run run{0, TextScreen{}, {}};
    run.status = runModpeek(run.screen, argument, capture);
    run.plain = renderPlain(run.screen);
    return run;
}

std::vector<std::string> linesOf(const std::string& plain) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = plain.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(plain.substr(start, end - start));
    }
    if (start < plain.size()) lines.push_back(plain.substr(start));
    return lines;
}

Process runExecutable(const std::vector<std::string>& arguments, const std::string& directory,
                      double timeoutSeconds) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(MODPEEK_EXECUTABLE)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(MODPEEK_EXECUTABLE, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Process process{-1, {}, 0};
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    char buffer[4096];
    for (;;) {
        pollfd ready{out[0], POLLIN, 0};
        const int left = static_cast<int>((timeoutSeconds - elapsed()) * 1000);
        if (left <= 0 || ::poll(&ready, 1, left) <= 0) break;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        process.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        // Still running when the output ended: give it the rest of its time, then stop it.
        while (elapsed() < timeoutSeconds && ::waitpid(pid, &status, WNOHANG) == 0) ::usleep(1000);
        if (elapsed() >= timeoutSeconds) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            process.seconds = elapsed();
            return process;
        }
    }
    process.seconds = elapsed();
    process.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return process;
}

}  // namespace modpeek::testing
