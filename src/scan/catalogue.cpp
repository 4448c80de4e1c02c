/*
 * Loads the JSON Lines of an earlier scan and tells from them whether a file is still as its
 * record describes it. read() cuts the input into lines and hands each to take(), which starts an
 * entry in files_ or adds a member to the entry begun last. A Reading carries that entry from line
 * to line, and endReading() closes it, so a member's record counts only when it comes after its
 * file's and before any other file's. unchanged() looks a path up by catalogueKey(), whose form
 * take() must match when it builds its keys.
 */
#include "scan/catalogue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "formats/kinds.h"
#include "screen/output.h"
#include "text/utf8.h"

namespace modpeek {
namespace {

using Json = nlohmann::json;

// Longer than any record the scan writes: a line past it is not one, and is not held.
constexpr std::size_t kMostLineBytes = 16 << 20;

bool holdsMembersNamed(const std::string& kindName) {
    for (const KindDescriptor* kind : kindTable()) {
        if (kind->kind == kindName) return holdsMembers(*kind);
    }
    return false;
}

// The pointer leads into `record` itself, so it is good only while that value lives.
const std::string* textAt(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

std::optional<std::int64_t> integerAt(const Json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number_integer()) return std::nullopt;
    // The parser holds non-negative integers as unsigned; one of 2^63 or more would turn negative
    // in the cast below.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
    return found->get<std::int64_t>();
}

// The names a member's record tells, as the record was written from them.
MemberNames memberNames(const Json& member) {
    MemberNames names;
    const auto add = [&](const Json& name) {
        // A name that is not a string stays in the list as an empty optional, so the nesting depth
        // is kept.
        names.push_back(name.is_string() ? std::optional(name.get<std::string>()) : std::nullopt);
    };
    if (member.is_array()) {
        for (const Json& name : member) add(name);
    } else {
        add(member);
    }
    return names;
}

// A member's record as the scan's result for it: its line, and its format or its failure.
ScanResult memberResult(std::string_view line, const Json& record) {
    ScanResult result;
    result.line = std::string(line) + '\n';
    if (const std::string* error = textAt(record, "error")) {
        // Indexing a const object needs the key to be there: take() calls this only after finding
        // "member".
        result.failure = failureInMember(memberNames(record["member"]), *error);
    } else if (const std::string* format = textAt(record, "format")) {
        result.format = *format;
        const std::string* kind = textAt(record, "kind");
        result.archive = kind != nullptr && holdsMembersNamed(*kind);
    }
    return result;
}

}  // namespace

// A path that is not UTF-8 is keyed by a zero byte and its base64. No path can hold a zero byte,
// so the single byte E9, keyed as zero and "6Q==", stays apart from a file really named "6Q==".
std::string catalogueKey(std::string_view path) {
    return validUtf8(path) ? std::string(path) : std::string(1, '\0') + base64(path);
}

// Keeps a file's record, or a member's after its file's, where `madeBy` made it; false for a
// line that is not a record.
bool Catalogue::take(std::string_view line, std::string_view madeBy, Reading& reading) {
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails
    // the next test.
    const Json json = Json::parse(line, nullptr, false);
    const std::string* path = json.is_object() ? textAt(json, "path") : nullptr;
    if (path == nullptr || (!json.contains("kind") && !json.contains("error"))) return false;
    ++records_;
    const std::string* pathBytes = textAt(json, "path_bytes");
    std::string key = pathBytes != nullptr ? std::string(1, '\0') + *pathBytes : *path;
    const std::string* maker = textAt(json, "made_by");
    const bool ours = maker != nullptr && *maker == madeBy;
    if (json.contains("member")) {
        // A member whose file was not kept, or that names another path, is still a record: it is
        // passed over without being reported.
        if (ours && reading.file != nullptr && reading.key == key) {
            reading.file->result.members.push_back(memberResult(line, json));
        }
        return true;
    }
    endReading(reading);
    const std::string* format = textAt(json, "format");
    const std::string* modified = textAt(json, "modified");
    const std::optional<std::int64_t> size = integerAt(json, "size");
    const std::optional<std::int64_t> inode = integerAt(json, "inode");
    const std::optional<std::int64_t> device = integerAt(json, "device");
    const std::optional<std::int64_t> members = integerAt(json, "member_records");
    // Such a record is valid but cannot vouch for a file, so it is counted and not kept.
    if (!ours || format == nullptr || modified == nullptr || !size || *size < 0 || !inode || !device ||
        (members && *members < 0)) {
        return true;
    }
    // Of a path catalogued twice, the first record is the one kept.
    const auto [at, added] = files_.try_emplace(key);
    // The reading was closed above, so the members that follow the repeated record are passed over
    // too.
    if (!added) return true;
    CataloguedFile& file = at->second;
    file.size = static_cast<std::uint64_t>(*size);
    file.modified = *modified;
    file.inode = *inode;
    file.device = *device;
    file.memberRecords = members ? static_cast<std::uint64_t>(*members) : 0;
    file.result.line = std::string(line) + '\n';
    file.result.format = *format;
    // The presence of the count marks an archive, even when it is 0.
    file.result.archive = members.has_value();
    reading = {&file, std::move(key)};
    return true;
}

// An archive is kept only with every record of its members that its own says follow.
void Catalogue::endReading(Reading& reading) {
    // With 3 announced and 2 read, the entry goes; a plain file expects 0, so a stray member drops
    // it as well.
    if (reading.file != nullptr && reading.file->result.members.size() != reading.file->memberRecords) {
        files_.erase(reading.key);
    }
    reading = {};
}

bool Catalogue::read(const std::string& path, std::string_view madeBy, std::string& error, std::string& notice) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    Reading reading;
    std::uint64_t lineNumber = 0;
    std::uint64_t firstNotRecord = 0;
    std::uint64_t notRecords = 0;
    const auto line = [&](std::string_view text, bool whole) {
        ++lineNumber;
        if (whole && take(text, madeBy, reading)) return;
        // A bad line ends the archive being read: its later members find no open entry, and its
        // count falls short.
        endReading(reading);
        if (notRecords++ == 0) firstNotRecord = lineNumber;
    };
    std::string pending;
    bool overlong = false;
    std::vector<char> block(1 << 20);
    ssize_t count = 0;
    while ((count = ::read(fd, block.data(), block.size())) != 0) {
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        std::string_view rest(block.data(), static_cast<std::size_t>(count));
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            // `pending` holds the part of this line that came in earlier blocks, so the limit
            // applies to the whole line.
            if (!overlong && pending.size() + end <= kMostLineBytes) {
                pending.append(rest.substr(0, end));
                line(pending, true);
            } else {
                line({}, false);
            }
            pending.clear();
            overlong = false;
        }
        // Once set, the flag lasts until the line feed, while the bytes in between are dropped
        // instead of gathered.
        overlong = overlong || pending.size() + rest.size() > kMostLineBytes;
        if (overlong) {
            pending.clear();
        } else {
            pending.append(rest);
        }
    }
    // Saved before the close, which may change errno.
    const int readError = count < 0 ? errno : 0;
    ::close(fd);
    if (readError != 0) {
        error = std::strerror(readError);
        return false;
    }
    // A last line without its line feed was cut short.
    if (!pending.empty() || overlong) line({}, false);
    // No later record follows to close the last archive, so its members are checked here.
    endReading(reading);
    if (notRecords > 0) {
        std::string reason = "line " + std::to_string(firstNotRecord) + " is not a record";
        if (notRecords > 1) reason += " (nor are " + std::to_string(notRecords - 1) + " more lines)";
        notice = failureNotice("modpeek-scan", path, reason);
    }
    return true;
}

const ScanResult* Catalogue::unchanged(std::string_view path, std::uint64_t size, FileTime modified,
                                       const FileIdentity& identity) const {
    const auto found = files_.find(catalogueKey(path));
    if (found == files_.end()) return nullptr;
    const CataloguedFile& file = found->second;
    if (file.size != size || file.inode != static_cast<std::int64_t>(identity.inode) ||
        file.device != static_cast<std::int64_t>(identity.device)) {
        return nullptr;
    }
    // The record keeps its time as text, so the file's is written out the same way to compare; a
    // time that cannot be written matches nothing.
    const std::optional<std::string> time = rfc3339(modified);
    return time && *time == file.modified ? &file.result : nullptr;
}

}  // namespace modpeek
