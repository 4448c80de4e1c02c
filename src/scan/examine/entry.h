// A file's examination, and its archive members': from the walk's entry to the record in the
// output's format, the file opened, read, played and hashed as asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "scan/player/song_lengths.h"
#include "formats/byte_source.h"
#include "scan/examine/earlier_records.h"
#include "scan/examine/examiner.h"
#include "scan/examine/scan_result.h"
#include "scan/output/record_layout.h"
#include "scan/player/worker_pool.h"
#include "scan/walk/walk.h"

namespace modpeek {

// What examining a file takes in besides its header's values.
struct Examining {
    // A module, or a file that no kind names, is read whole for the module player too.
    bool play = true;
    // An archive's or a compressed file's members are examined as files of the same bytes
    // would be, in results of their own after the archive's, and those of the archives among
    // them, to kMostNesting deep.
    bool archives = false;
    bool hash = false;  // each record gains the hash of the file's, or the member's, contents
    const SongLengths* songLengths = nullptr;  // the lengths of SID tunes' songs
    // Where given, a file whose earlier record tells its size, time, inode and device has that
    // record, and its members' records, copied instead.
    const EarlierRecords* catalogue = nullptr;
    std::string madeBy = {};  // what each record tells made it
    WorkerPool* workers = nullptr;  // which play the modules and open the archives
    // Asked between an archive's members, and by the player's waits.
    bool (*stopRequested)() = nullptr;

    bool stopped() const { return stopRequested != nullptr && stopRequested(); }
};

// Examines one entry of the walk: one open, one read of at most 1,084 bytes, and the reads
// that the values past them need, and those that `how` asks for. The result's line is the
// record in the output's format.
ScanResult examineEntry(const WalkEntry& entry, const Examining& how = {}, const OutputFormat& output = {});

// The records of the members of the archive in `source`, a file of `size` bytes at `path`,
// added to the archive's result, each followed by those of its own members.
void examineMembers(ScanResult& archive, ByteSource& source, std::uint64_t size, std::string_view path,
                    const Examining& how, const OutputFormat& output);

// A thread's examiner, which hands the player the next few files of its share while it reads the
// first.
std::unique_ptr<Examiner> fileExaminer(const Examining& how, const OutputFormat& output);

}  // namespace modpeek
