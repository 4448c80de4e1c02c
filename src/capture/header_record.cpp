#include "capture/header_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "capture/app_error.h"

namespace modpeek {
namespace {

// The error numbers of the file system's refusals.
constexpr int kNoSuchFile = 53;
constexpr int kNoSuchDirectory = 76;
constexpr int kAccessRefused = 75;  // also: the name is a directory
constexpr int kTooManyFiles = 67;
// A slice past the record's end; also every name that is not a regular file's, devices first.
constexpr int kFieldOverflow = 50;
constexpr int kBadFileName = 64;
constexpr int kDeviceFault = 57;  // anything else

constexpr const char* kNotARegularFile = "not a regular file";
constexpr const char* kNamesADevice = "names a device";

// Names the DOS console, printer and serial devices: never files to read.
constexpr std::string_view kDeviceNames[] = {"KYBD:", "SCRN:", "NULL:", "LPT1:",
                                             "LPT2:", "LPT3:", "COM1:", "COM2:"};

bool namesDevice(std::string_view path) {
    if (path.size() < 5) return false;
    return std::any_of(std::begin(kDeviceNames), std::end(kDeviceNames), [&](std::string_view device) {
        return std::equal(device.begin(), device.end(), path.begin(), [](char d, char p) {
            return d == std::toupper(static_cast<unsigned char>(p));
        });
    });
}

bool isDirectory(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A missing name is a missing file when the directory it should stand in exists, and a
// missing directory otherwise.
int missingNameError(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return kNoSuchFile;
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    return isDirectory(directory) ? kNoSuchFile : kNoSuchDirectory;
}

int openError(int error, int directory, const char* name) {
    switch (error) {
        case ENOENT: return directory == AT_FDCWD ? missingNameError(name) : kNoSuchFile;
        case ENOTDIR: return kNoSuchDirectory;
        case EACCES:
        case EPERM:
        case EISDIR: return kAccessRefused;
        case EMFILE:
        case ENFILE: return kTooManyFiles;
        case ENAMETOOLONG:
        case ELOOP: return kBadFileName;
        default: return kDeviceFault;
    }
}

// Non-blocking and without a controlling terminal, so that a FIFO or a terminal named on the
// command line is refused after the open instead of holding the viewer. An archive's access
// times stay as they were where the system allows it: O_NOATIME is only for the file's owner.
int openForReading(int directory, const char* name, int openFlags) {
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | openFlags;
    const int fd = ::openat(directory, name, flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    return ::openat(directory, name, flags);
}

// A refusal, told with the system's own words where the system refused.
[[noreturn]] void refuse(int number, int systemError) {
    throw AppError(number, std::strerror(systemError), systemError);
}

// Closes the descriptor on every way out of the capture.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    // The descriptor, no longer closed here.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

HeaderRecord::HeaderRecord(const std::uint8_t* bytes, std::size_t count) {
    count = std::min<std::size_t>(count, kSize);
    std::copy_n(bytes, count, bytes_.begin());
    if (count < kSize) bytes_[count] = kEndOfFile;
    held_ = static_cast<int>(count);
}

std::string HeaderRecord::textAt(int offset, int width) const {
    return std::string(reinterpret_cast<const char*>(bytes_.data()) + offset,
                       static_cast<std::size_t>(width));
}

std::vector<Slice> laySlices(std::span<const int> widths) {
    std::vector<Slice> slices;
    slices.reserve(widths.size());
    int offset = 0;
    for (int width : widths) {
        if (offset + width > HeaderRecord::kSize) throw AppError(kFieldOverflow);
        slices.push_back(Slice{offset, width});
        offset += width;
    }
    return slices;
}

HeaderRecord captureHeader(const std::string& path) {
    if (namesDevice(path)) throw AppError(kFieldOverflow, kNamesADevice);
    return captureHeaderAt(AT_FDCWD, path.c_str());
}

namespace {

// Opens the named file for reading as a capture does, and refuses anything but a regular file;
// its length and modification time in `found` where given.
int openRegularFile(int directory, const char* name, int openFlags, FileStatus* found) {
    const int fd = openForReading(directory, name, openFlags);
    if (fd < 0) {
        const int error = errno;
        refuse(openError(error, directory, name), error);
    }
    OpenFile file(fd);
    struct stat status;
    if (::fstat(file.fd(), &status) != 0) refuse(kDeviceFault, errno);
    if (S_ISDIR(status.st_mode)) refuse(kAccessRefused, EISDIR);
    if (!S_ISREG(status.st_mode)) throw AppError(kFieldOverflow, kNotARegularFile);
    if (found != nullptr) {
        found->size = static_cast<std::uint64_t>(status.st_size);
        found->modified = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
        found->inode = static_cast<std::uint64_t>(status.st_ino);
        found->device = static_cast<std::uint64_t>(status.st_dev);
    }
    return file.release();
}

// The file's first bytes, in one read.
std::size_t readStart(int fd, std::uint8_t* buffer, std::size_t size) {
    ssize_t count;
    do {
        count = ::read(fd, buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) refuse(errno == EISDIR ? kAccessRefused : kDeviceFault, errno);
    return static_cast<std::size_t>(count);
}

}  // namespace

HeaderRecord captureHeaderAt(int directory, const char* name, int openFlags) {
    const OpenFile file(openRegularFile(directory, name, openFlags, nullptr));
    std::uint8_t bytes[HeaderRecord::kSize];
    return HeaderRecord(bytes, readStart(file.fd(), bytes, sizeof bytes));
}

int openRegularFileAt(int directory, const char* name, int openFlags, FileStatus& status) {
    return openRegularFile(directory, name, openFlags, &status);
}

std::size_t readFileStart(int fd, std::uint8_t* buffer, std::size_t size) { return readStart(fd, buffer, size); }

}  // namespace modpeek
