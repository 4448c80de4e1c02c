#include "scan/scan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "capture/app_error.h"
#include "formats/byte_source.h"
#include "scan/descriptor_limit.h"
#include "scan/interruption.h"
#include "scan/json_line.h"
#include "scan/parallel_scan.h"
#include "scan/record.h"
#include "scan/result_sink.h"
#include "scan/text_report.h"

namespace modpeek {
namespace {

constexpr int kMostListers = 16;

// Given jobs are started at once; else the scan starts one a core and adds more while they
// wait on the storage, each holding at most one file and the window's folders open.
WorkerCount workerCount(int jobs, std::uint64_t descriptors) {
    if (jobs > 0) return {jobs, jobs};
    const auto spare = static_cast<int>(std::min<std::uint64_t>(descriptors / 4, kMostJobs));
    return {std::min(availableCores(), std::max(spare, 1)), std::max(spare, 1)};
}

// The time of a file that could not be opened, where its name can still be looked at.
FileStamp stampOfUnopened(const WalkEntry& entry) {
    struct stat status;
    const int folder = entry.folder != nullptr ? entry.folder->fd() : AT_FDCWD;
    const int flags = entry.folder != nullptr && !entry.follow ? AT_SYMLINK_NOFOLLOW : 0;
    if (entry.name.empty() || ::fstatat(folder, entry.name.c_str(), &status, flags) != 0) return {};
    return {FileTime{status.st_mtim.tv_sec, status.st_mtim.tv_nsec}};
}

// The record in the output's format: JSON Lines straight from the record's writer, the others
// from its fields.
template <typename Write>
std::string recordIn(const OutputFormat& output, Write write) {
    if (output.format == RecordFormat::JsonLines) {
        JsonLine line;
        write(line);
        return std::move(line).finish();
    }
    RecordFields fields;
    write(fields);
    return output.format == RecordFormat::Text ? textReport(fields, output) : tableRow(fields, output);
}

ScanResult errorResult(const WalkEntry& entry, std::string_view reason, const FileStamp& stamp,
                       const OutputFormat& output) {
    std::string line =
        recordIn(output, [&](RecordWriter& writer) { writeErrorRecord(writer, entry.path, reason, &stamp); });
    return {std::move(line), {}, std::string(reason)};
}

// A file or folder that its folder listed and that was gone when its turn came.
ScanResult vanishedResult() {
    ScanResult result;
    result.vanished = true;
    return result;
}

}  // namespace

ScanResult examineEntry(const WalkEntry& entry, bool play, const OutputFormat& output) {
    if (!entry.failure.empty()) {
        if (entry.listed && entry.systemError == ENOENT) return vanishedResult();
        return errorResult(entry, entry.failure, FileStamp{}, output);
    }
    try {
        // Inside a folder the name is opened as it stands, unless links are followed: a link
        // put there since the walk read the folder is not.
        OpenedFile file = entry.folder != nullptr
                              ? OpenedFile(entry.folder->fd(), entry.name.c_str(), entry.follow ? 0 : O_NOFOLLOW)
                              : OpenedFile(AT_FDCWD, entry.name.c_str());
        const FileStart& start = file.start();
        const FileStamp stamp{start.modified};
        ScanResult result;
        RecordContext context{&result.format, &stamp, [] { return interruption() != 0; }};
        context.play = play;
        result.line = recordIn(output, [&](RecordWriter& writer) {
            writeFileRecord(writer, entry.path, std::span(start.bytes.data(), start.count), start.fileSize, &file,
                            context);
        });
        return result;
    } catch (const AppError& error) {
        if (entry.listed && error.systemError() == ENOENT) return vanishedResult();
        return errorResult(entry, error.reason(), stampOfUnopened(entry), output);
    }
}

ScanStatus runScan(const ScanOptions& options, int output, int errors) {
    const std::uint64_t descriptors = raiseDescriptorLimit();
    const WorkerCount workers = workerCount(options.jobs, descriptors);
    // A scan on threads lists folders ahead on threads too; one on one thread walks alone.
    WalkOptions walking = options.walk;
    walking.listers = workers.most > 1 ? std::min(workers.most, kMostListers) : 0;
    CollectionWalk walk(options.paths, walking);
    ResultSink sink(output, errors, options.summary);
    if (!options.summary) {
        const RecordFormat format = options.output.format;
        sink.begin(tableHeader(options.output), format == RecordFormat::Tsv || format == RecordFormat::Csv);
    }
    const bool play = !options.headersOnly;
    const OutputFormat& format = options.output;
    if (workers.most <= 1) {
        for (WalkEntry entry; walk.next(entry);) {
            if (!sink.take(examineEntry(entry, play, format), entry.path)) break;
        }
    } else {
        ParallelScan scan(workers, scanWindow(workers.most, descriptors),
                          [play, &format](const WalkEntry& entry) { return examineEntry(entry, play, format); });
        scan.run(walk, sink);
    }
    return sink.finish();
}

}  // namespace modpeek
