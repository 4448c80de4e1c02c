// An earlier catalogue of the scan's, from which a scan copies the records of the files that
// have not changed since, instead of examining them again.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "capture/header_record.h"
#include "scan/examine/earlier_records.h"
#include "scan/examine/record.h"
#include "scan/examine/scan_result.h"

namespace modpeek {

struct RecordKeys;

// What the catalogue keeps of a file's record to know the file again.
struct KeptFile {
    // The path as the record's JSON writes it; where it is not UTF-8, then a NUL byte, which no
    // path holds, and its bytes in base64, as `path_bytes` tells them.
    std::string_view key;
    std::string format;
    std::string_view modified;
    std::int64_t size = 0;
    std::int64_t inode = 0;
    std::int64_t device = 0;
    std::optional<std::int64_t> memberRecords;
};

class Catalogue final : public EarlierRecords {
public:
    Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // A line longer than this is taken for an endless input, such as /dev/zero, not a record.
    static constexpr std::size_t kMostLineBytes = std::size_t{64} << 20;

    enum class Read {
        Read,
        Unreadable,     // the system's words in `error`
        NotACatalogue,  // a line past kMostLineBytes: why in `error`
    };

    // Reads the JSON Lines at `path`, keeping the records that `madeBy` made: a file's record
    // with those of its members after it. A line that is not a record is passed over; the first
    // is told in `notice`, with its line number and how many more there were.
    Read read(const std::string& path, std::string_view madeBy, std::string& error, std::string& notice);
    // The same of the catalogue's text; `notice` names the catalogue as `path`.
    void readText(std::string text, std::string_view path, std::string_view madeBy, std::string& notice);

    // The earlier result of the file at `path` where its record tells the same size, time,
    // inode and device; else none.
    const ScanResult* unchanged(std::string_view path, std::uint64_t size, FileTime modified,
                                const FileIdentity& identity) const override;
    std::optional<ScanResult> moved(std::string_view path, std::uint64_t size, FileTime modified,
                                    const FileIdentity& identity) const override;

    // How many lines were records, of this program's or not, members' among them.
    std::uint64_t records() const { return records_; }
    // How many files' records may be copied: of this program's and the scan's options.
    std::size_t files() const { return files_.size(); }

private:
    struct CataloguedFile {
        KeptFile told;  // what its record tells; its format is the result's
        ScanResult result;
        std::size_t place = 0;  // in `inOrder_`
    };
    using Entry = std::pair<const std::string_view, CataloguedFile>;

    // Where the catalogue's last record of a file was kept: its members' records follow it.
    struct Reading {
        CataloguedFile* file = nullptr;
        std::string_view key;
    };

    void keep(std::string_view line, KeptFile kept, Reading& reading);
    void placeRecord(std::string_view line, const RecordKeys& keys, std::string_view madeBy, Reading& reading);
    void endReading(Reading& reading);
    // Each file kept by its inode and device, once the catalogue is read.
    void knowByIdentity();
    // Whether the file's record tells this size, time, inode and device.
    static bool tells(const KeptFile& told, std::uint64_t size, FileTime modified, const FileIdentity& identity);

    // A key that the catalogue's text does not hold as it stands, kept with it.
    std::string_view ownKey(std::string key) { return ownKeys_.emplace_back(std::move(key)); }

    // The catalogue's text: the records and keys below are views into it.
    std::string bytes_;
    std::deque<std::string> ownKeys_;
    std::unordered_map<std::string_view, CataloguedFile> files_;
    // The files in the catalogue's order, which is the walk's: a thread that found one file's
    // record looks for the next file's first in the place after it, and passes by the table.
    std::vector<const Entry*> inOrder_;
    // Each file by its inode and device; none where two records tell the same.
    struct Identity {
        std::int64_t inode, device;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& identity) const {
            return std::hash<std::int64_t>()(identity.inode) ^ (std::hash<std::int64_t>()(identity.device) << 1);
        }
    };
    std::unordered_map<Identity, const Entry*, IdentityHash> byIdentity_;
    // Which catalogue a thread's place is in: no two catalogues share one.
    std::uint64_t id_ = 0;
    std::uint64_t records_ = 0;
};

}  // namespace modpeek
