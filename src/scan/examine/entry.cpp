#include "scan/examine/entry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <optional>

#include "capture/app_error.h"
#include "formats/byte_source.h"
#include "scan/examine/record.h"
#include "scan/output/json_line.h"
#include "scan/output/record_formats.h"
#include "scan/player/archive_listing.h"

namespace modpeek {
namespace {

// The entry's status as its open would see it, without opening it: links inside a folder are
// not followed unless asked.
bool statusOf(const WalkEntry& entry, struct stat& status) {
    const int folder = entry.folder != nullptr ? entry.folder->fd() : AT_FDCWD;
    const int flags = entry.folder != nullptr && !entry.follow ? AT_SYMLINK_NOFOLLOW : 0;
    return !entry.name.empty() && ::fstatat(folder, entry.name.c_str(), &status, flags) == 0;
}

// The time of a file that could not be opened, where its name can still be looked at.
FileStamp stampOfUnopened(const WalkEntry& entry) {
    struct stat status;
    if (!statusOf(entry, status)) return {};
    return {FileTime{status.st_mtim.tv_sec, status.st_mtim.tv_nsec}, std::nullopt};
}

// The earlier catalogue's result for a file whose size, time, inode and device are those its
// record tells, under its path or, where it had another then, under the path it has now: the
// file is not opened.
struct EarlierResult {
    const ScanResult* unchanged = nullptr;
    std::optional<ScanResult> moved;
};

EarlierResult earlierResult(const WalkEntry& entry, const EarlierRecords& catalogue) {
    struct stat status;
    if (!entry.failure.empty() || !statusOf(entry, status) || !S_ISREG(status.st_mode)) return {};
    const FileIdentity identity{static_cast<std::uint64_t>(status.st_ino), static_cast<std::uint64_t>(status.st_dev)};
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const FileTime modified{status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    if (const ScanResult* unchanged = catalogue.unchanged(entry.path, size, modified, identity)) return {unchanged, {}};
    return {nullptr, catalogue.moved(entry.path, size, modified, identity)};
}

// The record in the output's format: JSON Lines straight from the record's writer, the others
// from its fields.
template <typename Write>
std::string recordIn(const OutputFormat& output, Write write) {
    const RecordFormatRow& format = recordFormatRow(output.format);
    if (format.row == nullptr) {
        JsonLine line;
        write(line);
        std::string written = std::move(line).finish();
        if (!output.fields.empty()) written = selectedKeys(written, output.fields);
        return format.fromJson != nullptr ? format.fromJson(written) : written;
    }
    RecordFields fields;
    write(fields);
    return format.row(fields, output);
}

ScanResult errorResult(const WalkEntry& entry, std::string_view reason, const FileStamp& stamp,
                       const Examining& how, const OutputFormat& output) {
    std::string line = recordIn(
        output, [&](RecordWriter& writer) { writeErrorRecord(writer, entry.path, reason, &stamp, how.madeBy); });
    return {std::move(line), {}, std::string(reason)};
}

// A file or folder that its folder listed and that was gone when its turn came.
ScanResult vanishedResult() {
    ScanResult result;
    result.vanished = true;
    return result;
}

// How the members of one file are examined, and what they have cost so far.
struct MemberScan {
    std::string_view path;
    const Examining& how;
    const OutputFormat& output;
    UnpackBudget budget;
    MemberNames names;  // of the archive being read, from the outermost in
};

void addMembers(std::vector<ScanResult>& records, ByteSource& source, std::uint64_t size, std::string_view fileName,
                MemberScan& scan);

// A member's record, then those of its own members where it is an archive not nested too deep,
// each added to `records`.
void addMemberRecords(std::vector<ScanResult>& records, const ArchiveMember& member, MemberScan& scan) {
    const FileStamp stamp{member.modified, std::nullopt};
    const auto failed = [&](std::string_view reason) {
        ScanResult result;
        result.line = recordIn(scan.output, [&](RecordWriter& writer) {
            writeMemberErrorRecord(writer, scan.path, scan.names, reason, member.size, stamp, scan.how.madeBy);
        });
        result.failure = failureInMember(scan.names, reason);
        if (member.workerFailed) result.notice = result.failure;
        records.push_back(std::move(result));
    };
    if (!member.failure.empty()) return failed(member.failure);
    ScanResult result;
    RecordContext context{&stamp, scan.how.stopRequested};
    context.play = scan.how.play;
    context.workers = scan.how.workers;
    context.hash = scan.how.hash;
    context.songLengths = scan.how.songLengths;
    context.member = &scan.names;
    context.fileName = member.name;
    RecordOutcome outcome;
    MemoryFile bytes(member.bytes);
    const std::size_t first = std::min(member.bytes.size(), FileStart::kSize);
    result.line = recordIn(scan.output, [&](RecordWriter& writer) {
        writeFileRecord(writer, scan.path, std::span(member.bytes.data(), first), member.bytes.size(), &bytes,
                        context, &outcome);
        writeRecordEnd(writer, std::nullopt, scan.how.madeBy);
    });
    result.format = std::move(outcome.format);
    if (!outcome.notice.empty()) result.notice = failureInMember(scan.names, outcome.notice);
    if (!holdsMembers(*outcome.kind)) return records.push_back(std::move(result));
    if (scan.names.size() >= kMostNesting) return failed("an archive nested more than 3 deep: not opened");
    result.archive = true;
    records.push_back(std::move(result));
    addMembers(records, bytes, member.bytes.size(), member.name, scan);
}

// The archive's members' records, each followed by those of its own members.
void addMembers(std::vector<ScanResult>& records, ByteSource& source, std::uint64_t size, std::string_view fileName,
                MemberScan& scan) {
    ArchiveListing members(*scan.how.workers, source, size, fileName, scan.budget);
    for (ArchiveMember member; !scan.how.stopped() && members.next(member);) {
        scan.names.push_back(member.rest ? std::nullopt : std::optional<std::string>(member.name));
        addMemberRecords(records, member, scan);
        scan.names.pop_back();
    }
}

}  // namespace

void examineMembers(ScanResult& archive, ByteSource& source, std::uint64_t size, std::string_view path,
                    const Examining& how, const OutputFormat& output) {
    if (how.workers == nullptr) return;
    MemberScan scan{path, how, output, {}, {}};
    archive.archive = true;
    addMembers(archive.members, source, size, path, scan);
}

namespace {

// An entry of the walk with its file opened and its record begun, ahead of its turn or in it.
struct BegunEntry {
    const WalkEntry* entry = nullptr;
    EarlierResult earlier;  // the catalogue's records, where the file is unchanged
    std::optional<AppError> error;        // where the file could not be opened or read
    std::unique_ptr<OpenedFile> file;
    FileStamp stamp;
    ScanResult result;
    RecordContext context;
    BegunRecordPointer record;
};

// Up to `heldAhead` bytes of a module that the player is to play may be held ahead of its turn.
std::unique_ptr<BegunEntry> beginEntry(const WalkEntry& entry, const Examining& how, WorkerLease* lease,
                                       std::uint64_t heldAhead) {
    auto begun = std::make_unique<BegunEntry>();
    begun->entry = &entry;
    if (!entry.failure.empty()) return begun;
    if (how.catalogue != nullptr) {
        begun->earlier = earlierResult(entry, *how.catalogue);
        if (begun->earlier.unchanged != nullptr || begun->earlier.moved) return begun;
    }
    try {
        // Inside a folder the name is opened as it stands, unless links are followed: a link
        // put there since the walk read the folder is not.
        begun->file = entry.folder != nullptr
                          ? std::make_unique<OpenedFile>(entry.folder->fd(), entry.name.c_str(),
                                                         entry.follow ? 0 : O_NOFOLLOW)
                          : std::make_unique<OpenedFile>(AT_FDCWD, entry.name.c_str());
        const FileStart& start = begun->file->start();
        begun->stamp = FileStamp{start.modified, FileIdentity{start.inode, start.device}};
        RecordContext& context = begun->context;
        context = RecordContext{&begun->stamp, how.stopRequested};
        context.play = how.play;
        context.workers = how.workers;
        context.lease = lease;
        context.hash = how.hash;
        context.songLengths = how.songLengths;
        context.fileName = entry.name;
        begun->record = beginFileRecord(std::span(start.bytes.data(), start.count), start.fileSize,
                                        begun->file.get(), context, heldAhead);
    } catch (const AppError& error) {
        begun->record.reset();
        begun->file.reset();
        begun->error = error;
    }
    return begun;
}

ScanResult finishEntry(BegunEntry& begun, const Examining& how, const OutputFormat& output) {
    const WalkEntry& entry = *begun.entry;
    if (!entry.failure.empty()) {
        if (entry.listed && entry.systemError == ENOENT) return vanishedResult();
        return errorResult(entry, entry.failure, FileStamp{}, how, output);
    }
    if (begun.earlier.moved) return std::move(*begun.earlier.moved);
    if (begun.earlier.unchanged != nullptr) {
        ScanResult copied;
        copied.earlier = begun.earlier.unchanged;
        return copied;
    }
    const auto failed = [&](const AppError& error) {
        if (entry.listed && error.systemError() == ENOENT) return vanishedResult();
        return errorResult(entry, error.reason(), stampOfUnopened(entry), how, output);
    };
    if (begun.error) return failed(*begun.error);
    try {
        OpenedFile& file = *begun.file;
        const std::uint64_t size = file.start().fileSize;
        begun.result.line = recordIn(output, [&](RecordWriter& writer) {
            RecordOutcome outcome;
            finishFileRecord(writer, entry.path, *begun.record, begun.context, &outcome);
            begun.result.format = std::move(outcome.format);
            begun.result.notice = std::move(outcome.notice);
            std::optional<std::size_t> memberRecords;
            if (how.archives && how.workers != nullptr && holdsMembers(*outcome.kind)) {
                examineMembers(begun.result, file, size, entry.path, how, output);
                memberRecords = begun.result.members.size();
            }
            writeRecordEnd(writer, memberRecords, how.madeBy);
        });
        return std::move(begun.result);
    } catch (const AppError& error) {
        return failed(error);
    }
}

// A thread's examination of its files, which hands the player the next few files of its share
// while it reads the first: the worker plays them one after another while the thread reads,
// where a file at a time would have the two wake each other for every file.
class FileExaminer final : public Examiner {
public:
    // Files begun ahead of their turn, and of those, files out to the worker.
    static constexpr std::size_t kMostBegun = 32;
    static constexpr std::size_t kMostPlaysOut = 8;
    static constexpr std::uint64_t kMostHeldAhead = 16 << 20;

    FileExaminer(const Examining& how, const OutputFormat& output) : how_(how), output_(output) {
        if (how.play && how.workers != nullptr) lease_.emplace(*how.workers);
    }
    bool ahead(const WalkEntry& entry) override {
        if (!lease_ || begun_.size() >= kMostBegun || lease_->playsOut() >= kMostPlaysOut) return false;
        const std::uint64_t room = kMostHeldAhead - std::min(heldAhead_, kMostHeldAhead);
        begun_.push_back(beginEntry(entry, how_, &*lease_, room));
        heldAhead_ += sizeOf(*begun_.back());
        return true;
    }
    ScanResult examine(const WalkEntry& entry) override {
        std::unique_ptr<BegunEntry> begun;
        if (!begun_.empty() && begun_.front()->entry == &entry) {
            begun = std::move(begun_.front());
            begun_.pop_front();
            heldAhead_ -= sizeOf(*begun);
        } else {
            begun = beginEntry(entry, how_, lease_ ? &*lease_ : nullptr, 0);
        }
        return finishEntry(*begun, how_, output_);
    }

private:
    static std::uint64_t sizeOf(const BegunEntry& begun) { return begun.file ? begun.file->start().fileSize : 0; }

    const Examining& how_;
    const OutputFormat& output_;
    std::optional<WorkerLease> lease_;
    std::deque<std::unique_ptr<BegunEntry>> begun_;
    std::uint64_t heldAhead_ = 0;
};

}  // namespace

ScanResult examineEntry(const WalkEntry& entry, const Examining& how, const OutputFormat& output) {
    return finishEntry(*beginEntry(entry, how, nullptr, 0), how, output);
}

std::unique_ptr<Examiner> fileExaminer(const Examining& how, const OutputFormat& output) {
    return std::make_unique<FileExaminer>(how, output);
}

}  // namespace modpeek
