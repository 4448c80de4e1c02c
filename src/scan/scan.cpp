#include "scan/scan.h"

#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <thread>

#include "capture/app_error.h"
#include "capture/header_record.h"
#include "scan/descriptor_limit.h"
#include "scan/parallel_scan.h"
#include "scan/record.h"
#include "scan/result_sink.h"

namespace modpeek {

ScanResult examineEntry(const WalkEntry& entry) {
    if (!entry.failure.empty()) return {errorRecordLine(entry.path, entry.failure), {}};
    try {
        // Inside a folder the name is opened as it stands: a link put there since the walk
        // read the folder is not followed.
        OpenedFile file = entry.folder != nullptr ? OpenedFile(entry.folder->fd(), entry.name.c_str(), O_NOFOLLOW)
                                                  : OpenedFile(AT_FDCWD, entry.name.c_str());
        const FileStart& start = file.start();
        ScanResult result;
        result.line = fileRecordLine(entry.path, std::span(start.bytes.data(), start.count), start.fileSize, &file,
                                     &result.format);
        return result;
    } catch (const AppError& error) {
        return {errorRecordLine(entry.path, error.reason()), {}};
    }
}

ScanStatus runScan(const ScanOptions& options, int output, int errors) {
    CollectionWalk walk(options.paths);
    ResultSink sink(output, errors, options.summary);
    const std::uint64_t descriptors = raiseDescriptorLimit();
    if (options.jobs <= 1) {
        for (WalkEntry entry; walk.next(entry);) {
            if (!sink.take(examineEntry(entry), entry.path)) break;
        }
    } else {
        ParallelScan scan(options.jobs, batchWindow(options.jobs, descriptors), examineEntry);
        scan.run(walk, sink);
    }
    return sink.finish();
}

int availableCores() {
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace modpeek
