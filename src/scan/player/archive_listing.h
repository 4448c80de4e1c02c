// The members of an archive or a compressed file as a worker unpacks them, one at a time, each
// within the worker's time limit. Where the worker fails, the rest of the archive is a failure
// of its own, which says why.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/byte_source.h"
#include "scan/player/handed_bytes.h"
#include "scan/player/worker_pool.h"
#include "workers/wire.h"

namespace modpeek {

class ArchiveListing {
public:
    // The archive in the first `size` bytes of `source`, named `fileName`, its members' cost
    // added to `budget`, which the archives inside it share.
    ArchiveListing(WorkerPool& pool, ByteSource& source, std::uint64_t size, std::string_view fileName,
                   UnpackBudget& budget);

    // The next member; false once there is none, or the worker failed and that was told.
    bool next(ArchiveMember& member);

private:
    void endWith(WorkerFault fault);

    WorkerLease lease_;
    UnpackBudget& budget_;
    std::string restFailure_;
    bool workerFailed_ = false;
    bool ended_ = false;
};

}  // namespace modpeek
