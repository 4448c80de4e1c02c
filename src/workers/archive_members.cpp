#include "workers/archive_members.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "formats/archives/zip_end_record.h"

namespace modpeek {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

// libarchive converts names between the archive's character set and the locale's: in a UTF-8
// locale of the thread's own, a name stored as UTF-8 stays so, and one stored in other bytes is
// handed on as those bytes, whatever locale the program runs in.
class Utf8Names {
public:
    Utf8Names() : previous_(locale_ != static_cast<locale_t>(0) ? ::uselocale(locale_) : static_cast<locale_t>(0)) {}
    ~Utf8Names() {
        if (previous_ != static_cast<locale_t>(0)) ::uselocale(previous_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    static inline const locale_t locale_ = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    locale_t previous_;
};

la_ssize_t readSource(struct archive* archive, void* data, const void** buffer) {
    auto& source = *static_cast<ArchiveMembers::Source*>(data);
    const std::uint64_t wanted = std::min<std::uint64_t>(kReadSize, source.size - std::min(source.at, source.size));
    if (wanted == 0) return 0;
    const std::optional<std::size_t> read =
        source.bytes->readAt(source.at, source.block.get(), static_cast<std::size_t>(wanted));
    if (!read) {
        archive_set_error(archive, EIO, "the archive could not be read");
        return ARCHIVE_FATAL;
    }
    source.at += *read;
    source.pulled += *read;
    *buffer = source.block.get();
    return static_cast<la_ssize_t>(*read);
}

la_int64_t skipSource(struct archive*, void* data, la_int64_t request) {
    auto& source = *static_cast<ArchiveMembers::Source*>(data);
    if (request <= 0) return 0;
    const std::uint64_t skipped =
        std::min(static_cast<std::uint64_t>(request), source.size - std::min(source.at, source.size));
    source.at += skipped;
    return static_cast<la_int64_t>(skipped);
}

la_int64_t seekSource(struct archive*, void* data, la_int64_t offset, int whence) {
    auto& source = *static_cast<ArchiveMembers::Source*>(data);
    const auto size = static_cast<la_int64_t>(source.size);
    const la_int64_t base = whence == SEEK_CUR ? static_cast<la_int64_t>(source.at) : whence == SEEK_END ? size : 0;
    if ((offset > 0 && base > size - offset) || base + offset < 0) return ARCHIVE_FATAL;
    source.at = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

// Only the formats of the kinds opened, or with `raw` the one compressed file alone, and only
// filters that libarchive holds itself: none that reads other files (mtree), and none for which
// it would run an outside program.
bool supportFormats(struct archive* archive, bool raw) {
    using Support = int (*)(struct archive*);
    static constexpr Support kFilters[] = {
        archive_read_support_filter_gzip,  archive_read_support_filter_bzip2, archive_read_support_filter_xz,
        archive_read_support_filter_lzma,  archive_read_support_filter_zstd,  archive_read_support_filter_lz4,
        archive_read_support_filter_compress, archive_read_support_filter_lzip,
    };
    static constexpr Support kFormats[] = {
        archive_read_support_format_zip,   archive_read_support_format_tar,   archive_read_support_format_7zip,
        archive_read_support_format_rar,   archive_read_support_format_rar5,  archive_read_support_format_lha,
        archive_read_support_format_cpio,
    };
    const auto supported = [archive](Support support) { return support(archive) == ARCHIVE_OK; };
    return std::all_of(std::begin(kFilters), std::end(kFilters), supported) &&
           (raw || std::all_of(std::begin(kFormats), std::end(kFormats), supported)) &&
           archive_read_support_format_raw(archive) == ARCHIVE_OK;
}

std::string errorOf(struct archive* archive, std::string_view otherwise) {
    const char* text = archive_error_string(archive);
    return text != nullptr && *text != '\0' ? std::string(text) : std::string(otherwise);
}

// The one member of a compressed file: the file's name without its last extension, as gunzip
// names what it unpacks.
std::string rawMemberName(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

// Whether the rest of a member can be passed over without unpacking it: in an archive that is
// not compressed as a whole and not solid, the next member's place is known.
bool passedOverCheaply(struct archive* archive) {
    const int format = archive_format(archive) & ARCHIVE_FORMAT_BASE_MASK;
    return archive_filter_code(archive, 0) == ARCHIVE_FILTER_NONE && format != ARCHIVE_FORMAT_7ZIP &&
           format != ARCHIVE_FORMAT_RAR && format != ARCHIVE_FORMAT_RAR_V5;
}

}  // namespace

ArchiveMembers::ArchiveMembers(ByteSource& source, std::uint64_t size, std::string_view fileName,
                               UnpackBudget& budget, bool (*stopRequested)())
    : source_{&source, size, 0, 0, ReadBuffer(kReadSize)}, rawName_(rawMemberName(fileName)), budget_(budget),
      stopRequested_(stopRequested) {
    open(false);
}

void ArchiveMembers::open(bool raw) {
    const Utf8Names names;
    if (archive_ != nullptr) archive_read_free(archive_);
    raw_ = raw;
    source_.at = 0;
    archive_ = archive_read_new();
    if (archive_ == nullptr) {
        endWith("the archive could not be opened: out of memory");
        return;
    }
    if (!supportFormats(archive_, raw)) {
        endWith("the archive could not be opened: " + errorOf(archive_, "a format is not available"));
        return;
    }
    archive_read_set_read_callback(archive_, readSource);
    archive_read_set_skip_callback(archive_, skipSource);
    archive_read_set_seek_callback(archive_, seekSource);
    archive_read_set_callback_data(archive_, &source_);
    if (archive_read_open1(archive_) != ARCHIVE_OK) endWith(errorOf(archive_, "the archive could not be opened"));
}

bool ArchiveMembers::endedAsEmptyCompressedTar() const {
    return entries_ == 0 && !raw_ && (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR &&
           archive_filter_code(archive_, 0) != ARCHIVE_FILTER_NONE;
}

std::optional<std::string> ArchiveMembers::zipEntriesMissing() {
    if ((archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) return std::nullopt;
    const std::uint64_t tailSize = std::min(source_.size, kZipTailSize);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(tailSize));
    const std::optional<std::size_t> read = source_.bytes->readAt(source_.size - tailSize, tail.data(), tail.size());
    if (!read || *read != tail.size()) return std::nullopt;
    const std::optional<HeldBytes> endRecord = zipEndRecordIn(HeldBytes(tail, tail.size()));
    const std::optional<std::int64_t> stated = endRecord ? zipStatedMembers(*endRecord) : std::nullopt;
    if (!stated || static_cast<std::uint64_t>(*stated) <= entries_) return std::nullopt;
    return "the central directory names " + std::to_string(*stated) + " entries and " + std::to_string(entries_) +
           " could be read: the other " + std::to_string(*stated - static_cast<std::int64_t>(entries_)) +
           " share an entry with another or are not there, not examined";
}

namespace {

bool allZero(const std::vector<std::uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace

ArchiveMembers::~ArchiveMembers() {
    if (archive_ != nullptr) archive_read_free(archive_);
}

void ArchiveMembers::endWith(std::string failure) {
    restFailure_ = std::move(failure);
    ended_ = true;
}

bool ArchiveMembers::next(ArchiveMember& member) {
    member = ArchiveMember{};
    if (!restFailure_.empty()) {
        member.failure = std::move(restFailure_);
        member.rest = true;
        restFailure_.clear();
        return true;
    }
    const Utf8Names names;
    while (!ended_ && !stopping()) {
        if (budget_.entries >= kMostEntries) {
            endWith("more than 65,536 entries: the rest of the archive is not read");
            return next(member);
        }
        struct archive_entry* entry = nullptr;
        const int status = archive_read_next_header(archive_, &entry);
        if (status == ARCHIVE_EOF) {
            // A compressed file that holds no tar is one member, whatever its first bytes.
            if (endedAsEmptyCompressedTar()) {
                open(true);
                continue;
            }
            if (std::optional<std::string> missing = zipEntriesMissing()) {
                endWith(std::move(*missing));
                return next(member);
            }
            break;
        }
        if (status < ARCHIVE_WARN || entry == nullptr) {
            endWith(errorOf(archive_, "the archive could not be read further"));
            return next(member);
        }
        ++budget_.entries;
        ++entries_;
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) continue;
        // A name that libarchive could not give in the locale's bytes, as where the system has
        // no UTF-8 locale, is empty rather than made up.
        const char* name = archive_entry_pathname(entry);
        if (name == nullptr) name = archive_entry_pathname_utf8(entry);
        const bool raw = (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
        member.name = raw ? rawName_ : name != nullptr ? std::string(name) : std::string();
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0) {
            member.size = static_cast<std::uint64_t>(archive_entry_size(entry));
        }
        if (archive_entry_mtime_is_set(entry)) {
            member.modified = FileTime{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
        }
        memberUnpacked_ = 0;
        pulledBefore_ = source_.pulled;
        if (archive_entry_is_encrypted(entry)) {
            member.failure = "encrypted: not examined";
        } else if (member.size && *member.size > kMostMemberBytes) {
            member.failure = "larger than 64 MiB: not examined";
        } else {
            readContents(member);
        }
        // Nothing but zero blocks: an empty tar after all, as tar itself writes one.
        if (raw && raw_ && member.failure.empty() && member.bytes.size() % 512 == 0 && allZero(member.bytes)) break;
        if (!member.failure.empty()) passOver();
        return true;
    }
    ended_ = true;
    return false;
}

void ArchiveMembers::readContents(ArchiveMember& member) {
    if (member.size) member.bytes.reserve(static_cast<std::size_t>(*member.size));
    for (;;) {
        const std::size_t held = member.bytes.size();
        if (held > kMostMemberBytes) {
            member.failure = "larger than 64 MiB: not examined";
            break;
        }
        member.bytes.resize(held + kReadSize);
        const la_ssize_t read = archive_read_data(archive_, member.bytes.data() + held, kReadSize);
        member.bytes.resize(held + static_cast<std::size_t>(std::max<la_ssize_t>(read, 0)));
        if (read == 0) break;
        if (read < 0) {
            member.failure = errorOf(archive_, "the member could not be unpacked");
            // The member's failure tells why the archive ends there.
            if (read == ARCHIVE_FATAL) ended_ = true;
            break;
        }
        if (!unpacked(static_cast<std::size_t>(read), member.failure, true) || stopping()) break;
    }
    if (member.failure.empty()) {
        member.size = member.bytes.size();
    } else {
        member.bytes = {};
    }
}

// Counts what a member unpacked to against the file's limits, and says why it must end where
// it passed one: the member's own expansion, for a member being examined, then the archive's.
bool ArchiveMembers::unpacked(std::size_t count, std::string& failure, bool examined) {
    budget_.unpacked += count;
    memberUnpacked_ += count;
    archiveUnpacked_ += count;
    if (budget_.unpacked > kMostUnpackedBytes) {
        failure = "the archive unpacks to more than 1 GiB: not examined";
        endWith("the archive unpacks to more than 1 GiB: the rest is not read");
        return false;
    }
    // What was read of the archive while the member unpacked, give or take one read.
    const std::uint64_t packed = source_.pulled - pulledBefore_ + kReadSize;
    if (examined && memberUnpacked_ > kExpansionFloor && memberUnpacked_ / kMostExpansion > packed) {
        failure = "unpacks to more than 100 times its packed size: not examined";
        return false;
    }
    // A compressed stream has no way past a member but through it: one that expands past all
    // measure would otherwise be unpacked to the last of the file's 1 GiB.
    if (archiveUnpacked_ > kArchiveExpansionFloor && archiveUnpacked_ / kMostExpansion > source_.pulled) {
        failure = "unpacks to more than 100 times its packed size: not examined";
        endWith("the archive unpacks to more than 100 times its packed size: the rest is not read");
        return false;
    }
    return true;
}

// The rest of a member that is not examined: passed over where that costs nothing, else
// unpacked and thrown away within the file's 1 GiB, for a compressed stream has no other way
// to its next member.
void ArchiveMembers::passOver() {
    if (ended_) return;
    if (passedOverCheaply(archive_)) {
        if (archive_read_data_skip(archive_) != ARCHIVE_OK) endWith(errorOf(archive_, "the archive could not be read"));
        return;
    }
    std::array<std::uint8_t, kReadSize> discarded;
    std::string failure;
    for (;;) {
        const la_ssize_t read = archive_read_data(archive_, discarded.data(), discarded.size());
        if (read == 0) return;
        if (read < 0) {
            if (read == ARCHIVE_FATAL) endWith(errorOf(archive_, "the archive could not be read"));
            return;
        }
        if (!unpacked(static_cast<std::size_t>(read), failure, false)) return;
        if (stopping()) return;
    }
}

std::string archiveReaderVersion() { return archive_version_string(); }

}  // namespace modpeek
