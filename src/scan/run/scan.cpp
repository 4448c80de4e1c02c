#include "scan/run/scan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "scan/output/record_formats.h"
#include "scan/player/song_lengths.h"
#include "scan/run/interruption.h"
#include "scan/run/parallel_scan.h"
#include "scan/run/result_sink.h"
#include "scan/update/catalogue.h"
#include "scan/walk/descriptor_limit.h"
#include "text/output.h"

namespace modpeek {
namespace {

constexpr int kMostListers = 16;

// Each worker holds its own player's tables and its own pages of the libraries: four keep the
// scan's memory within its bound on a machine of many cores, where each more worker would add
// more memory than speed, the scan's threads taking turns at them.
constexpr int kMostWorkers = 4;

bool stopRequested() { return interruption() != 0; }

// Given jobs are started at once; else the scan starts one a core and adds more while they
// wait on the storage, each holding at most one file and the window's folders open.
WorkerCount workerCount(int jobs, std::uint64_t descriptors) {
    if (jobs > 0) return {jobs, jobs};
    const auto spare = static_cast<int>(std::min<std::uint64_t>(descriptors / 4, kMostJobs));
    return {std::min(availableCores(), std::max(spare, 1)), std::max(spare, 1)};
}

}  // namespace

std::string madeBy(const ScanOptions& options, const WorkerHello& readers) {
    std::string made(kScanVersion);
    if (options.headersOnly) made += " --headers-only";
    if (options.archives) made += " -z";
    if (options.hash) made += " --hash";
    std::string libraries;
    if (!options.headersOnly) {
        libraries = readers.playerVersion + ", " + readers.gameMusicPlayerVersion + ", " + readers.sidPlayerVersion;
        if (!readers.adlibPlayerVersion.empty()) libraries += ", " + readers.adlibPlayerVersion;
    }
    if (options.archives) libraries += (libraries.empty() ? "" : ", ") + readers.archiveReaderVersion;
    return libraries.empty() ? made : made + " (" + libraries + ")";
}

namespace {

// Whether the output goes into the catalogue being read, where it would overwrite or follow
// the records it copies (`1<>` or `>>` onto the catalogue). A `>` has emptied the catalogue
// before the scan begins; the manual tells of that.
bool writesIntoCatalogue(const std::string& catalogue, int output) {
    struct stat written {};
    struct stat read {};
    if (::fstat(output, &written) != 0 || ::stat(catalogue.c_str(), &read) != 0) return false;
    if (written.st_dev != read.st_dev || written.st_ino != read.st_ino) return false;
    const int flags = ::fcntl(output, F_GETFL);
    return read.st_size > 0 || (flags != -1 && (flags & O_APPEND) != 0);
}

// The table of the first named path that lies in the collection, or holds it.
std::string foundSongLengths(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (std::string table = songLengthsFor(path); !table.empty()) return table;
    }
    return {};
}

// An update that could copy no record says why: the records were made otherwise, or none is of
// a file of the scan, by its path or by its inode and device.
void tellNothingReused(const std::string& path, const Catalogue& catalogue, const ResultSink& sink, int errors) {
    if (sink.reused() > 0 || sink.examined() == 0 || catalogue.records() == 0 || interruption() != 0) return;
    const char* const why =
        catalogue.files() == 0
            ? "no record was copied: each was made by another version or with other options (see made_by)"
            : "no record was copied: none is of a file of this scan, by its path or by its inode and device "
              "(a copy of a file is another)";
    writeAll(errors, failureNotice("modpeek-scan", path, why));
}

}  // namespace

ScanStatus runScan(const ScanOptions& options, int output, int errors) {
    // A table named that cannot be read ends the scan before it begins; one found in the
    // collection is passed over, and said so.
    std::optional<SongLengths> songLengths;
    if (!options.headersOnly) {
        const bool named = !options.songLengths.empty();
        const std::string table = named ? options.songLengths : foundSongLengths(options.paths);
        std::string failure;
        if (!table.empty() && !(songLengths = SongLengths::read(table, failure))) {
            if (named) {
                writeAll(errors, failureNotice("modpeek-scan", table, failure + " (--sid-lengths)"));
                return kScanUsage;
            }
            writeAll(errors, failureNotice("modpeek-scan", table, failure + ": the SID tunes' lengths are not read"));
        }
    }
    const std::uint64_t descriptors = raiseDescriptorLimit();
    const WorkerCount workers = workerCount(options.jobs, descriptors);
    // Room for the window's files and their folders, and the workers' sockets besides.
    if (workers.most > 1) {
        reserveDescriptors(std::min<std::uint64_t>(descriptors, 2 * scanWindow(workers.most, descriptors) + 256), output);
    }
    // A scan on threads lists folders ahead on threads too; one on one thread walks alone.
    WalkOptions walking = options.walk;
    walking.listers = workers.most > 1 ? std::min(workers.most, kMostListers) : 0;
    // The workers, and with them the libraries' versions that the records name, where the scan
    // plays modules or opens archives: no more of them work at once than there are cores, nor
    // than kMostWorkers.
    std::optional<WorkerPool> pool;
    WorkerHello readers;
    if (!options.headersOnly || options.archives) {
        WorkerSettings settings = options.workers;
        settings.most = std::min({workers.most, availableCores(), kMostWorkers});
        settings.stopRequested = stopRequested;
        pool.emplace(settings);
        if (!pool->hello()) {
            writeAll(errors, failureNotice("modpeek-scan", "the worker that plays modules and opens archives",
                                           "could not be started: " + pool->startFailure()));
            return kScanErrors;
        }
        readers = *pool->hello();
    }
    CollectionWalk walk(options.paths, walking);
    ResultSink sink(output, errors, options.summary);
    if (!options.summary) {
        const RecordFormatRow& format = recordFormatRow(options.output.format);
        sink.begin(format.header != nullptr ? format.header(options.output) : std::string(), format.table);
        sink.end(format.footer != nullptr ? format.footer(options.output) : std::string(), format.fromJson);
    }
    Examining how{!options.headersOnly, options.archives, options.hash};
    how.workers = pool ? &*pool : nullptr;
    how.madeBy = madeBy(options, readers);
    how.stopRequested = stopRequested;
    how.songLengths = songLengths ? &*songLengths : nullptr;
    Catalogue catalogue;
    if (!options.update.empty()) {
        if (writesIntoCatalogue(options.update, output)) {
            writeAll(errors, failureNotice("modpeek-scan", options.update,
                                           "the output is the catalogue itself: write it to another file (--update)"));
            return kScanUsage;
        }
        std::string error;
        std::string notice;
        if (const Catalogue::Read read = catalogue.read(options.update, how.madeBy, error, notice);
            read != Catalogue::Read::Read) {
            writeAll(errors, failureNotice("modpeek-scan", options.update, error + " (--update)"));
            return read == Catalogue::Read::NotACatalogue ? kScanUsage : kScanErrors;
        }
        writeAll(errors, notice);
        how.catalogue = &catalogue;
        sink.updating(catalogue.records());
    }
    const OutputFormat& format = options.output;
    if (workers.most <= 1) {
        for (WalkEntry entry; walk.next(entry);) {
            if (!sink.write(examineEntry(entry, how, format), entry.path)) break;
        }
    } else {
        const auto examiner = [&how, &format] { return fileExaminer(how, format); };
        ParallelScan scan(workers, scanWindow(workers.most, descriptors), examiner);
        scan.run(walk, sink);
    }
    const ScanStatus status = sink.finish();
    if (!options.update.empty()) tellNothingReused(options.update, catalogue, sink, errors);
    return status;
}

}  // namespace modpeek
