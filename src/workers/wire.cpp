/*
 * Turns the messages between the scan and its workers into bytes and back, and carries them over a
 * socket with any descriptors that go along. A message is written by Writer as bare fields in a
 * fixed order and read by Reader in the same order, so each encode and its decode must change
 * together. On the socket a message travels behind a header that states its length; FrameReader
 * gathers bytes until a frame is complete and hands out its message for decoding. RequestCount
 * stands apart from the socket: it is a number in shared memory that one process stores and the
 * other loads.
 */
#include "workers/wire.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace modpeek {
namespace {

// The first byte of an answer. Its decoder refuses a frame that starts with another value, so one
// kind of answer is not read as another.
enum class AnswerType : std::uint8_t { Hello = 1, Play = 2, Member = 3 };

// A list longer than this is not a reading: a module holds at most 65,535 samples or songs.
constexpr std::uint64_t kMostListed = 1 << 17;
// The fewest bytes an element of a list takes: a text's length, a song's flag, length and name.
constexpr std::uint64_t kTextBytes = 8;
// 17 bytes for a song with an empty name, as writeReading writes it. Reader::length uses it to
// judge how many songs the rest of a message could hold.
constexpr std::uint64_t kSongBytes = 1 + 8 + kTextBytes;

// Appends fields with no names, tags or padding between them; only their order tells a reader what
// they are.
class Writer {
public:
    void u8(std::uint8_t value) { bytes_ += static_cast<char>(value); }
    void u64(std::uint64_t value) {
        // Low byte first, whatever the machine's own order: 300 is written as 44, 1 and six zeros.
        for (int shift = 0; shift < 64; shift += 8) u8(static_cast<std::uint8_t>(value >> shift));
    }
    void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
    // The bit pattern is sent, not a rounded text, so the number comes back exactly.
    void f64(double value) { u64(std::bit_cast<std::uint64_t>(value)); }
    void flag(bool value) { u8(value ? 1 : 0); }
    void text(std::string_view value) {
        u64(value.size());
        bytes_ += value;
    }
    void texts(const std::vector<std::string>& values) {
        u64(values.size());
        for (const std::string& value : values) text(value);
    }
    // Moves the bytes out, so it is called once, when the message is complete.
    std::string release() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Reads a message from its start; every read past its end, and every length past what is left,
// fails the whole message.
class Reader {
public:
    // Keeps a view, not a copy: the frame must outlive the Reader.
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    // Bytes left over refuse a message just as missing ones do.
    bool whole() const { return ok_ && at_ == bytes_.size(); }

    // Once a read has failed, the later ones give 0 and the place no longer moves. So a decoder
    // may read all its fields unchecked and ask once, at the end, whether the message was whole.
    std::uint8_t u8() {
        if (!ok_ || at_ >= bytes_.size()) {
            fail();
            return 0;
        }
        return bytes_[at_++];
    }
    std::uint64_t u64() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 8) value |= static_cast<std::uint64_t>(u8()) << shift;
        // With three bytes left, the value would be half built; it is dropped for 0.
        return ok_ ? value : 0;
    }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    double f64() { return std::bit_cast<double>(u64()); }
    // Accepts 0 and 1 alone, so a byte from a misread place is likely to fail here.
    bool flag() {
        const std::uint8_t value = u8();
        if (value > 1) fail();
        return value == 1;
    }
    // A count of elements of at least `each` bytes that what is left of the message can hold.
    std::uint64_t length(std::uint64_t most, std::uint64_t each = 1) {
        const std::uint64_t value = u64();
        // Dividing what is left avoids a product that could overflow. With 40 bytes left and 17
        // for each song, 40 / 17 is 2, so a count of 3 fails. A failure gives 0, which leaves the
        // callers with an empty list or text.
        if (!ok_ || value > most || value > (bytes_.size() - at_) / each) return fail();
        return value;
    }
    std::string text() {
        const std::uint64_t size = length(kMostFrameBytes);
        if (!ok_) return {};
        std::string value(reinterpret_cast<const char*>(bytes_.data() + at_), static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return value;
    }
    std::vector<std::string> texts() {
        // The list is made at its full size before an element is read, which is why the count is
        // first held to what the message could contain.
        std::vector<std::string> values(static_cast<std::size_t>(length(kMostListed, kTextBytes)));
        for (std::string& value : values) value = text();
        return values;
    }
    std::vector<std::uint8_t> blob() {
        const std::uint64_t size = length(kMostFrameBytes);
        if (!ok_) return {};
        std::vector<std::uint8_t> value(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                        bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
        at_ += static_cast<std::size_t>(size);
        return value;
    }
    // Returns 0 so that length can fail and return in one statement.
    std::uint64_t fail() {
        ok_ = false;
        return 0;
    }

private:
    std::span<const std::uint8_t> bytes_;
    // Never past the end of bytes_: u8 stops there and length checks before text and blob advance.
    // The subtraction in length relies on it.
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The two lists of members here must match those in readReading, in order as well as in number.
// Two texts swapped on one side would still decode, into the wrong members.
void writeReading(Writer& out, const PlayerReading& reading) {
    for (const std::string* text : {&reading.type, &reading.typeLong, &reading.container, &reading.title,
                                    &reading.artist, &reading.tracker, &reading.date, &reading.message, &reading.game,
                                    &reading.copyright, &reading.dumper, &reading.tuneDigest,
                                    &reading.legacyTuneDigest}) {
        out.text(*text);
    }
    out.texts(reading.sampleNames);
    out.texts(reading.instrumentNames);
    for (const std::int64_t count : {reading.orders, reading.patterns, reading.instruments, reading.samples,
                                     reading.channels, reading.startSong}) {
        out.i64(count);
    }
    out.f64(reading.seconds);
    out.u64(reading.songs.size());
    for (const Song& song : reading.songs) {
        // The seconds are written even where the song has none, as 0 behind a false flag, so the
        // fields before the name keep one size.
        out.flag(song.seconds.has_value());
        out.f64(song.seconds.value_or(0));
        out.text(song.name);
    }
}

PlayerReading readReading(Reader& in) {
    PlayerReading reading;
    for (std::string* text : {&reading.type, &reading.typeLong, &reading.container, &reading.title, &reading.artist,
                              &reading.tracker, &reading.date, &reading.message, &reading.game, &reading.copyright,
                              &reading.dumper, &reading.tuneDigest, &reading.legacyTuneDigest}) {
        *text = in.text();
    }
    reading.sampleNames = in.texts();
    reading.instrumentNames = in.texts();
    for (std::int64_t* count :
         {&reading.orders, &reading.patterns, &reading.instruments, &reading.samples, &reading.channels,
          &reading.startSong}) {
        *count = in.i64();
    }
    reading.seconds = in.f64();
    // After a failed read the count is 0, so no songs are made and the loop is passed over.
    reading.songs.resize(static_cast<std::size_t>(in.length(kMostListed, kSongBytes)));
    for (Song& song : reading.songs) {
        const bool timed = in.flag();
        // Read whether or not the song is timed; skipping it would take the name from the wrong
        // place.
        const double seconds = in.f64();
        if (timed) song.seconds = seconds;
        song.name = in.text();
    }
    return reading;
}

void writeBudget(Writer& out, const UnpackBudget& budget) {
    out.u64(budget.unpacked);
    out.i64(budget.entries);
}

UnpackBudget readBudget(Reader& in) {
    UnpackBudget budget;
    budget.unpacked = in.u64();
    budget.entries = in.i64();
    return budget;
}

// The last step of a decoder, after its final field: here an earlier failure, or bytes left over,
// turns the message into none.
template <typename Message>
std::optional<Message> whole(Reader& in, Message message) {
    if (!in.whole()) return std::nullopt;
    return message;
}

}  // namespace

std::string encodeHello(const WorkerHello& hello) {
    Writer out;
    out.u8(static_cast<std::uint8_t>(AnswerType::Hello));
    out.text(hello.playerVersion);
    out.text(hello.gameMusicPlayerVersion);
    out.text(hello.sidPlayerVersion);
    out.text(hello.adlibPlayerVersion);
    out.text(hello.archiveReaderVersion);
    out.flag(hello.sandboxed);
    out.flag(hello.addressSpaceLimited);
    return out.release();
}

std::optional<WorkerHello> decodeHello(std::span<const std::uint8_t> frame) {
    Reader in(frame);
    // An empty frame is refused here too: u8 gives 0, which is no AnswerType.
    if (in.u8() != static_cast<std::uint8_t>(AnswerType::Hello)) return std::nullopt;
    WorkerHello hello;
    hello.playerVersion = in.text();
    hello.gameMusicPlayerVersion = in.text();
    hello.sidPlayerVersion = in.text();
    hello.adlibPlayerVersion = in.text();
    hello.archiveReaderVersion = in.text();
    hello.sandboxed = in.flag();
    hello.addressSpaceLimited = in.flag();
    return whole(in, std::move(hello));
}

std::string encodeRequest(const Request& request) {
    Writer out;
    out.u8(static_cast<std::uint8_t>(request.type));
    out.u64(request.size);
    out.u8(static_cast<std::uint8_t>(request.wanted));
    out.u8(static_cast<std::uint8_t>(request.player));
    out.f64(request.secondsAllowed);
    out.text(request.fileName);
    writeBudget(out, request.budget);
    out.flag(request.inlined);
    out.flag(request.spin);
    // Written as a text because Reader::blob expects the same layout, a length and then the bytes.
    out.text(std::string_view(reinterpret_cast<const char*>(request.bytes.data()), request.bytes.size()));
    return out.release();
}

std::optional<Request> decodeRequest(std::span<const std::uint8_t> frame) {
    Reader in(frame);
    Request request;
    const std::uint8_t type = in.u8();
    // Numbers from the wire are checked before they become enumerators, here and for the player
    // and the values wanted. The bounds name the ends of each enum, so an enumerator added beyond
    // one is refused until its bound is moved.
    if (type < static_cast<std::uint8_t>(RequestType::Play) || type > static_cast<std::uint8_t>(RequestType::NextMember)) {
        return std::nullopt;
    }
    request.type = static_cast<RequestType>(type);
    request.size = in.u64();
    const std::uint8_t wanted = in.u8();
    if (wanted > static_cast<std::uint8_t>(PlayerValues::All)) return std::nullopt;
    request.wanted = static_cast<PlayerValues>(wanted);
    const std::uint8_t player = in.u8();
    if (player > static_cast<std::uint8_t>(Player::AdLib)) return std::nullopt;
    request.player = static_cast<Player>(player);
    request.secondsAllowed = in.f64();
    request.fileName = in.text();
    request.budget = readBudget(in);
    request.inlined = in.flag();
    request.spin = in.flag();
    request.bytes = in.blob();
    // An inlined request carries the file itself, so its bytes must number what the request
    // states. For the others the two are not compared.
    if (request.inlined && request.bytes.size() != request.size) return std::nullopt;
    return whole(in, std::move(request));
}

std::string encodePlayAnswer(const PlayAnswer& answer) {
    Writer out;
    out.u8(static_cast<std::uint8_t>(AnswerType::Play));
    out.u8(static_cast<std::uint8_t>(answer.outcome));
    // Other outcomes end here, as a message of two bytes. decodePlayAnswer must test the same
    // condition, or it would look for a reading that was not written.
    if (answer.outcome == PlayOutcome::Loaded) writeReading(out, answer.reading);
    return out.release();
}

std::optional<PlayAnswer> decodePlayAnswer(std::span<const std::uint8_t> frame) {
    Reader in(frame);
    if (in.u8() != static_cast<std::uint8_t>(AnswerType::Play)) return std::nullopt;
    PlayAnswer answer;
    const std::uint8_t outcome = in.u8();
    if (outcome > static_cast<std::uint8_t>(PlayOutcome::OutOfMemory)) return std::nullopt;
    answer.outcome = static_cast<PlayOutcome>(outcome);
    if (answer.outcome == PlayOutcome::Loaded) answer.reading = readReading(in);
    return whole(in, std::move(answer));
}

std::string encodeMemberAnswer(const MemberAnswer& answer) {
    Writer out;
    out.u8(static_cast<std::uint8_t>(AnswerType::Member));
    out.flag(answer.ended);
    const ArchiveMember& member = answer.member;
    out.text(member.name);
    // The size and the time each go as a flag and then their numbers, with zeros where there is
    // none, so the layout does not depend on what is known.
    out.flag(member.size.has_value());
    out.u64(member.size.value_or(0));
    out.flag(member.modified.has_value());
    out.i64(member.modified ? member.modified->seconds : 0);
    out.i64(member.modified ? member.modified->nanoseconds : 0);
    out.text(std::string_view(reinterpret_cast<const char*>(member.bytes.data()), member.bytes.size()));
    out.text(member.failure);
    out.flag(member.rest);
    writeBudget(out, answer.budget);
    return out.release();
}

// Restores the size and the time only where their flags are set. A member with bytes but no size
// is refused, since an empty optional equals no number.
std::optional<MemberAnswer> decodeMemberAnswer(std::span<const std::uint8_t> frame) {
    Reader in(frame);
    if (in.u8() != static_cast<std::uint8_t>(AnswerType::Member)) return std::nullopt;
    MemberAnswer answer;
    answer.ended = in.flag();
    ArchiveMember& member = answer.member;
    member.name = in.text();
    const bool sized = in.flag();
    const std::uint64_t size = in.u64();
    if (sized) member.size = size;
    const bool dated = in.flag();
    // Braces evaluate their elements from left to right, so the seconds are read before the
    // nanoseconds. Arguments of an ordinary call in parentheses would have no such order.
    const FileTime modified{in.i64(), in.i64()};
    if (dated) member.modified = modified;
    member.bytes = in.blob();
    member.failure = in.text();
    member.rest = in.flag();
    answer.budget = readBudget(in);
    // The bytes that were examined are the member's whole length.
    if (!member.bytes.empty() && member.size != member.bytes.size()) return std::nullopt;
    return whole(in, std::move(answer));
}

// Puts the length of the message, low byte first, in front of it. The header's own bytes are not
// counted, and frameLength reads it back.
std::string framed(std::string_view message) {
    std::string frame(kFrameHeaderSize, '\0');
    for (std::size_t i = 0; i < kFrameHeaderSize; ++i) {
        frame[i] = static_cast<char>(static_cast<std::uint64_t>(message.size()) >> (8 * i));
    }
    frame += message;
    return frame;
}

// Gives the length just as stated, however large; takeFrame holds it to kMostFrameBytes.
std::uint64_t frameLength(std::span<const std::uint8_t, kFrameHeaderSize> header) {
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < kFrameHeaderSize; ++i) length |= static_cast<std::uint64_t>(header[i]) << (8 * i);
    return length;
}

namespace {

// Takes the descriptors that came with a read: kept where they are wanted, closed otherwise.
void takeDescriptors(msghdr& header, std::vector<int>* kept) {
    for (cmsghdr* passed = CMSG_FIRSTHDR(&header); passed != nullptr; passed = CMSG_NXTHDR(&header, passed)) {
        if (passed->cmsg_level != SOL_SOCKET || passed->cmsg_type != SCM_RIGHTS) continue;
        // cmsg_len counts the control header too. With that taken off, two descriptors of four
        // bytes leave 8, and 8 / 4 is 2.
        const std::size_t count = (passed->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            // Copied bytewise, since the data need not be aligned for an int.
            std::memcpy(&fd, CMSG_DATA(passed) + i * sizeof(int), sizeof(int));
            // The kernel has already opened these in this process, so one that is neither kept nor
            // closed would stay open.
            if (kept != nullptr) {
                kept->push_back(fd);
            } else {
                ::close(fd);
            }
        }
    }
}

// Waits until the socket takes more bytes.
bool waitWritable(int socket) {
    pollfd ready{socket, POLLOUT, 0};
    // A signal counts as ready: the caller tries to send again and comes back here if the socket
    // is still full. The wait has no time limit.
    return ::poll(&ready, 1, -1) > 0 || errno == EINTR;
}

}  // namespace

bool sendFrame(int socket, std::string_view message, int descriptor) {
    return sendFramed(socket, framed(message), descriptorsOf(descriptor));
}

// Sends bytes that already have their headers, in as many calls as the socket needs. On false,
// part of them may have gone out, so the stream can end inside a frame.
bool sendFramed(int socket, std::string_view frames, std::span<const int> descriptors,
                const std::function<bool()>& writable) {
    // The control buffer below has room for this many and no more.
    if (descriptors.size() > kMostDescriptorsASend) return false;
    std::size_t sent = 0;
    while (sent < frames.size()) {
        iovec part{const_cast<char*>(frames.data() + sent), frames.size() - sent};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptorsASend * sizeof(int))] = {};
        // The descriptors go with the first bytes only. Once a send takes even one byte they are
        // delivered, and repeating them would give the receiver duplicates. A send that was
        // interrupted or found the socket full leaves sent at 0, so they are attached again.
        if (sent == 0 && !descriptors.empty()) {
            header.msg_control = control;
            header.msg_controllen = CMSG_SPACE(descriptors.size() * sizeof(int));
            cmsghdr* passed = CMSG_FIRSTHDR(&header);
            passed->cmsg_level = SOL_SOCKET;
            passed->cmsg_type = SCM_RIGHTS;
            // CMSG_LEN leaves out the closing padding that CMSG_SPACE includes above;
            // takeDescriptors works out the count from this length.
            passed->cmsg_len = CMSG_LEN(descriptors.size() * sizeof(int));
            std::memcpy(CMSG_DATA(passed), descriptors.data(), descriptors.size() * sizeof(int));
        }
        // Without MSG_NOSIGNAL, writing to a socket whose other end has closed would raise
        // SIGPIPE, which by default ends the process.
        const ssize_t count = ::sendmsg(socket, &header, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        // A full socket is waited on by the caller's writable where one is given. If that returns
        // false, the negative count ends the send just below.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && (writable ? writable() : waitWritable(socket))) {
            continue;
        }
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// Makes an unnamed file in memory that holds one count, and returns its descriptor, or -1 on
// failure. The caller owns the descriptor, which closes on exec unless it is passed on
// deliberately.
int RequestCount::makeFile() {
    const int fd = ::memfd_create("modpeek-requests", MFD_CLOEXEC);
    if (fd < 0) return -1;
    // Gives the file its four bytes, which read as zero, so the count starts at 0. Touching a
    // mapping of an empty file would raise SIGBUS.
    if (::ftruncate(fd, sizeof(std::uint32_t)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

RequestCount::RequestCount(int descriptor) {
    // MAP_SHARED lets a store in one process be seen in the other. The mapping stays valid after
    // the descriptor is closed, and closing it is left to the caller.
    void* const page = ::mmap(nullptr, sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (page != MAP_FAILED) count_ = static_cast<std::uint32_t*>(page);
}

RequestCount::~RequestCount() {
    if (count_ != nullptr) ::munmap(count_, sizeof(std::uint32_t));
}

// The other object is left with null, so the page is unmapped once, by its new owner.
RequestCount::RequestCount(RequestCount&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}

RequestCount& RequestCount::operator=(RequestCount&& other) noexcept {
    // Without this test, assigning an object to itself would unmap the page and keep a pointer to
    // it.
    if (this != &other) {
        if (count_ != nullptr) ::munmap(count_, sizeof(std::uint32_t));
        count_ = std::exchange(other.count_, nullptr);
    }
    return *this;
}

// The count is written by one process and read by the other: each word whole, and the worker's
// reading of a file comes after it says it began it. (The compilers' atomic built-ins: not every
// C++ library the program is built with has std::atomic_ref.)
std::uint32_t RequestCount::begun() const {
    // Gives 0 where there is no page, the same as a count not yet stored. The acquire pairs with
    // the release in begin.
    return count_ == nullptr ? 0 : __atomic_load_n(count_, __ATOMIC_ACQUIRE);
}

void RequestCount::begin(std::uint32_t count) {
    if (count_ != nullptr) __atomic_store_n(count_, count, __ATOMIC_RELEASE);
}

FrameReader::~FrameReader() {
    // Only those not yet taken are still listed; one given out by takeDescriptor is its taker's to
    // close.
    for (const int fd : descriptors_) ::close(fd);
}

std::optional<std::uint64_t> FrameReader::statedLength() const {
    // What has been read and not yet taken lies from start_ up to end_. Until a whole header is
    // there, no length can be told.
    if (end_ - start_ < kFrameHeaderSize) return std::nullopt;
    return frameLength(std::span<const std::uint8_t, kFrameHeaderSize>(buffer_.data() + start_, kFrameHeaderSize));
}

bool FrameReader::holdsFrame() const {
    const std::optional<std::uint64_t> length = statedLength();
    // The header is taken off what is held instead of being added to the length, since a stated
    // length near the 64-bit limit would wrap round and look small.
    return length && end_ - start_ - kFrameHeaderSize >= *length;
}

// Gives descriptors in the order they arrived, or -1 when none is held. They are not tied to a
// frame, so the caller must know which message brought one.
int FrameReader::takeDescriptor() {
    if (descriptors_.empty()) return -1;
    const int fd = descriptors_.front();
    descriptors_.erase(descriptors_.begin());
    return fd;
}

bool FrameReader::takeFrame(std::vector<std::uint8_t>& message, bool& tooLong) {
    const std::optional<std::uint64_t> stated = statedLength();
    if (!stated) return false;
    const std::uint64_t length = *stated;
    // Judged as soon as the header is in, before the body is waited for, so the buffer does not
    // grow for a message that will be refused. The frame is left in place, so a later call reports
    // it again.
    if (length > kMostFrameBytes) {
        tooLong = true;
        return false;
    }
    if (!holdsFrame()) return false;
    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + kFrameHeaderSize);
    message.assign(begin, begin + static_cast<std::ptrdiff_t>(length));
    start_ += kFrameHeaderSize + static_cast<std::size_t>(length);
    // With nothing held, going back to the start for free spares readMore a copy.
    if (start_ == end_) start_ = end_ = 0;
    return true;
}

ssize_t FrameReader::readMore(int socket) {
    constexpr std::size_t kReadSize = 64 * 1024;
    // What is held moves to the buffer's start before more is read after it.
    if (start_ > 0) {
        // The two ranges may overlap; copying forwards is right because the target lies before the
        // source.
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= start_;
        start_ = 0;
    }
    // With 100 bytes held, the buffer must be at least 65,636 bytes long. This comes before part
    // is set, since resizing can move the bytes it points to.
    if (buffer_.size() < end_ + kReadSize) buffer_.resize(end_ + kReadSize);
    iovec part{buffer_.data() + end_, kReadSize};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptorsASend * sizeof(int))] = {};
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    // The flag marks arriving descriptors close-on-exec as they are received, leaving no moment in
    // which a new program could inherit them.
    const ssize_t count = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    if (count > 0) {
        end_ += static_cast<std::size_t>(count);
        takeDescriptors(header, keepDescriptors_ ? &descriptors_ : nullptr);
    }
    // Zero means the other end has closed. Nothing runs between a failed read and this return, so
    // callers can still look at errno.
    return count;
}

// Makes one successful read at most and takes no frame. True means the socket is still usable,
// even if nothing was waiting; false means that it closed or failed.
bool FrameReader::readWaiting(int socket) {
    for (;;) {
        const ssize_t count = readMore(socket);
        if (count > 0) return true;
        if (count == 0) return false;
        if (errno != EINTR) return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

Received FrameReader::receive(int socket, std::vector<std::uint8_t>& message, const std::function<bool()>& ready) {
    for (;;) {
        bool tooLong = false;
        // What is held is tried before the socket: if one read brought two frames, the second call
        // returns the second frame without reading.
        if (takeFrame(message, tooLong)) return Received::Frame;
        if (tooLong) return Received::TooLong;
        const ssize_t count = readMore(socket);
        if (count > 0) continue;
        // Reported even when part of a frame is held; that part is not handed out.
        if (count == 0) return Received::Closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Received::Closed;
        // On a non-blocking socket with nothing to read, the waiting is left to ready. When it
        // returns false the bytes held stay, so a later call can finish the frame.
        if (ready && !ready()) return Received::GaveUp;
    }
}

}  // namespace modpeek
