// A collection's records: one JSON object a file, with the kind and values that the file's
// report screen shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture/header_record.h"
#include "formats/kinds.h"
#include "formats/byte_source.h"
#include "scan/player/song_lengths.h"
#include "scan/output/record_writer.h"
#include "scan/player/worker_pool.h"

namespace modpeek {

using Record = nlohmann::ordered_json;

// What a scan's record tells of the file beyond its bytes: `modified`, after `size` (or after
// `error`), the time its contents last changed in RFC 3339 and UTC, with the digits of the
// fraction the file system keeps; null where it could not be read or lies outside the years
// 0 to 9999.
//
// A file's own record (not a member's) tells `inode` and `device` after it too, by which a
// later scan knows the file for the same one, unchanged, and copies its record.
struct FileIdentity {
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
};
struct FileStamp {
    std::optional<FileTime> modified;
    std::optional<FileIdentity> identity = {};
};

// Where a record is of a member of an archive, `member`, after `path`: the member's name, or
// the names from the outermost archive's member in where archives lie inside archives, each as
// stored; one that is not valid UTF-8 makes `member_bytes` follow, the same names in base64.
// No name stands for the rest of an archive that could not be read, with no member to name.
using MemberNames = std::vector<std::optional<std::string>>;

// A member's failure as standard error tells it after the archive's path: "song.it: encrypted",
// the names of archives inside archives joined by "/".
std::string failureInMember(const MemberNames& names, std::string_view reason);

// The keys a record begins with: its path, and the path's bytes where it is not UTF-8.
void addPathKeys(RecordWriter& line, std::string_view path);

// The record of a file from its one capture, the bytes the read delivered of a file of
// `fileSize` bytes: path, format, kind, and every value of the kind's header. The screen's
// identification sees the first 128 bytes as the viewer does; the kinds it cannot tell are
// tried after it. A value the file does not hold to its last byte is null.
//
// It is written as one line of JSON Lines, ended by a line feed, with every byte that is not
// valid UTF-8 as U+FFFD; a path that is not valid UTF-8 is followed by `path_bytes`, its bytes
// in base64, which open the file again.
//
// Values that lie past those bytes are read from `rest`, where it is given, within the read and
// work budgets of a FileReader.
struct RecordContext {
    const FileStamp* stamp = nullptr;  // told in the record
    // Asked while the file is walked and read: once it says so, the work on the file ends, and
    // the record, which the caller then throws away, has what was found by then.
    bool (*stopRequested)() = nullptr;
    // Whether a module of a kind the player plays, and a file that none of the kinds names, is
    // also handed whole to the player in one of these workers, for how long it plays and for the
    // kinds only it reads.
    bool play = false;
    WorkerPool* workers = nullptr;
    // The thread's lease on a worker, where it hands the worker several files at once.
    WorkerLease* lease = nullptr;
    const MemberNames* member = nullptr;  // the member of an archive that the bytes are
    // Whether `xxh128` follows `modified`: the XXH3 128-bit hash of the whole file, by which the
    // same file is found under another name; null where the file could not be read whole.
    bool hash = false;
    // The collection's table of SID tunes' song lengths, where the scan has one.
    const SongLengths* songLengths = nullptr;
    // The file's or the member's own name, by whose extension the AdLib player tells the
    // formats that no signature names.
    std::string_view fileName = {};
};

// What writing a record tells besides the record.
struct RecordOutcome {
    std::string format;                    // the record's format text
    const KindDescriptor* kind = nullptr;  // the record's kind
    std::string notice;                    // what standard error is to tell, where the player's worker failed
    std::uint64_t steps = 0;               // the steps of work the file cost
};

std::string fileRecordLine(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                           ByteSource* rest = nullptr, const RecordContext& context = {},
                           RecordOutcome* outcome = nullptr);
// The same keys and values, in the same order, handed to a writer.
void writeFileRecord(RecordWriter& line, std::string_view path, std::span<const std::uint8_t> bytes,
                     std::uint64_t fileSize, ByteSource* rest, const RecordContext& context,
                     RecordOutcome* outcome = nullptr);
// The same record in two steps: the file identified and handed to the player, and later its
// values read and written, so that a thread hands the player its next files before it reads
// this one's values. A file begun ahead is handed over only where its size is at most
// `heldAhead` and the bytes that files held ahead of their turn take are within their share;
// else as it is finished. The bytes, `rest` and what the context points to live until it is
// finished.
struct BegunRecord;
struct BegunRecordEnd {
    void operator()(BegunRecord* begun) const;
};
using BegunRecordPointer = std::unique_ptr<BegunRecord, BegunRecordEnd>;
BegunRecordPointer beginFileRecord(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, ByteSource* rest,
                                   const RecordContext& context, std::uint64_t heldAhead = 0);
void finishFileRecord(RecordWriter& line, std::string_view path, BegunRecord& begun, const RecordContext& context,
                      RecordOutcome* outcome = nullptr);
// The same record as a JSON object, read back from its line.
Record fileRecord(std::string_view path, std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                  ByteSource* rest = nullptr);

// The end of a file's or a member's record, after writeFileRecord's keys: where the file's
// members were examined, `member_records`, how many records of its members follow it (a
// catalogue that lost some of them is told by it); then, where given, `made_by`: the program,
// its version, the options that change records and the libraries that read for it, without
// which a later scan does not copy the record.
void writeRecordEnd(RecordWriter& line, std::optional<std::size_t> memberRecords, std::string_view madeBy);

// The record of a path that could not be examined, with the system's words for why.
std::string errorRecordLine(std::string_view path, std::string_view reason, const FileStamp* stamp = nullptr);
void writeErrorRecord(RecordWriter& line, std::string_view path, std::string_view reason, const FileStamp* stamp,
                      std::string_view madeBy = {});
// The record of a member of an archive that could not be examined: `size` after `error`, where
// the archive states it, then `modified`.
void writeMemberErrorRecord(RecordWriter& line, std::string_view path, const MemberNames& member,
                            std::string_view reason, std::optional<std::uint64_t> size, const FileStamp& stamp,
                            std::string_view madeBy = {});
Record errorRecord(std::string_view path, std::string_view reason);

// RFC 3339 in UTC ("2026-12-21T23:26:11.25Z"); none outside the years 0 to 9999.
std::optional<std::string> rfc3339(FileTime time);

// A record's line, as the library writes it: for a record read back from its line, the line.
std::string recordLine(const Record& record);

// Every key that a record may hold: the record's own, in the order a record holds them, then
// those of the kinds' layouts, in the order of their names.
const std::vector<std::string>& recordKeys();

// The record's line with only these keys, in this order, a key it does not hold as null.
std::string selectedKeys(std::string_view line, const std::vector<std::string>& keys);

}  // namespace modpeek
