#include "scan/update/catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>

#include <nlohmann/json.hpp>

#include "formats/kinds.h"
#include "scan/output/json_line.h"
#include "text/output.h"
#include "text/base64.h"
#include "text/utf8.h"

namespace modpeek {

// What a line tells of the keys a catalogue looks at, at the top of its object.
struct RecordKeys {
    bool object = false;  // the line is one JSON object
    std::optional<std::string> path, pathBytes, format, kind, modified, error, madeBy;
    std::optional<std::int64_t> size, inode, device, memberRecords;
    bool member = false;
    MemberNames memberNames;
};

namespace {

using Json = nlohmann::json;

// Longer than any record the scan writes: a line past it is not one.
constexpr std::size_t kMostLineBytes = 16 << 20;

bool holdsMembersNamed(const std::string& kindName) {
    const KindDescriptor* kind = kindNamed(kindName);
    return kind != nullptr && holdsMembers(*kind);
}

// Reads a line's keys as the parser meets them, without building the object: the other values
// are checked and passed over.
class KeyReader final : public nlohmann::json_sax<Json> {
public:
    explicit KeyReader(RecordKeys& keys) : keys_(keys) {}

    bool null() override { return scalar(std::nullopt, nullptr, true); }
    bool boolean(bool) override { return scalar(std::nullopt, nullptr, false); }
    bool number_integer(number_integer_t value) override { return scalar(value, nullptr, false); }
    bool number_unsigned(number_unsigned_t value) override {
        return scalar(value <= INT64_MAX ? std::optional<std::int64_t>(static_cast<std::int64_t>(value))
                                         : std::nullopt,
                      nullptr, false);
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(std::nullopt, nullptr, false); }
    bool string(string_t& value) override { return scalar(std::nullopt, &value, false); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (depth_ == 0) keys_.object = true;
        ++depth_;
        return true;
    }
    bool key(string_t& key) override {
        if (depth_ == 1) key_ = key;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return false;
        if (depth_ == 1 && key_ == "member") keys_.member = true;
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool scalar(std::optional<std::int64_t> number, string_t* text, bool isNull) {
        if (depth_ == 0) return false;
        if (depth_ == 2 && key_ == "member") {
            keys_.memberNames.push_back(text != nullptr ? std::optional(std::move(*text)) : std::nullopt);
            return true;
        }
        if (depth_ != 1) return true;
        if (key_ == "member") {
            keys_.member = true;
            keys_.memberNames.push_back(text != nullptr ? std::optional(std::move(*text)) : std::nullopt);
        } else if (text != nullptr) {
            textKey(*text);
        } else if (number) {
            numberKey(*number);
        } else if (isNull && key_ == "modified") {
            keys_.modified.reset();
        }
        return true;
    }

    void textKey(string_t& text) {
        for (auto [name, into] : {std::pair{"path", &keys_.path}, {"path_bytes", &keys_.pathBytes},
                                  {"format", &keys_.format}, {"kind", &keys_.kind}, {"modified", &keys_.modified},
                                  {"error", &keys_.error}, {"made_by", &keys_.madeBy}}) {
            if (key_ == name) *into = std::move(text);
        }
    }

    void numberKey(std::int64_t number) {
        for (auto [name, into] : {std::pair{"size", &keys_.size}, {"inode", &keys_.inode},
                                  {"device", &keys_.device}, {"member_records", &keys_.memberRecords}}) {
            if (key_ == name) *into = number;
        }
    }

    RecordKeys& keys_;
    int depth_ = 0;
    std::string key_;
};

// A line's keys; none where it is not one JSON object.
std::optional<RecordKeys> keysOf(std::string_view line) {
    RecordKeys keys;
    KeyReader reader(keys);
    if (line.size() > kMostLineBytes || !Json::sax_parse(line, &reader) || !keys.object) return std::nullopt;
    return keys;
}

// Whether the line is one JSON object and its line feed, nothing before or after it: the
// parser would take a CR (a catalogue saved with CR LF), blanks or a NUL after the object for
// its end, and a copy of the line would carry them into the new catalogue.
bool wholeObject(std::string_view line) {
    return line.size() >= 3 && line.front() == '{' && line[line.size() - 2] == '}' &&
           line.find('\0') == std::string_view::npos;
}

// A member's record as the scan's result for it: its line, and its format or its failure.
ScanResult memberResult(std::string_view line, const RecordKeys& keys) {
    ScanResult result;
    result.copied = line;
    if (keys.error) {
        result.failure = failureInMember(keys.memberNames, *keys.error);
    } else if (keys.format) {
        result.format = *keys.format;
        result.archive = keys.kind && holdsMembersNamed(*keys.kind);
    }
    return result;
}

// A JSON string's raw text from `at`, the quote that opens it, to its closing quote; `at` then
// past it. None where the line holds no whole string there.
std::optional<std::string_view> rawString(std::string_view line, std::size_t& at) {
    if (at >= line.size() || line[at] != '"') return std::nullopt;
    for (std::size_t i = at + 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            const std::string_view raw = line.substr(at + 1, i - at - 1);
            at = i + 1;
            return raw;
        } else if (static_cast<unsigned char>(line[i]) < 0x20) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// An integer's digits from `at`, with a sign where `sign`; `at` then past them.
std::optional<std::int64_t> rawInteger(std::string_view line, std::size_t& at, bool sign) {
    const char* begin = line.data() + at;
    const char* end = line.data() + line.size();
    if (!sign && begin < end && *begin == '-') return std::nullopt;
    std::int64_t value = 0;
    const auto [next, error] = std::from_chars(begin, end, value);
    if (error != std::errc{} || next == begin) return std::nullopt;
    at += static_cast<std::size_t>(next - begin);
    return value;
}

bool expect(std::string_view line, std::size_t& at, std::string_view text) {
    if (line.substr(at, text.size()) != text) return false;
    at += text.size();
    return true;
}

// The whole of the file; false, with `error` set, where it cannot be read, and with `error` 0
// where a line runs past the bound.
bool readWhole(int fd, std::string& bytes, int& error) {
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(std::min<off_t>(status.st_size, std::numeric_limits<std::int32_t>::max())));
    }
    char block[1 << 16];
    std::size_t lineStart = 0;
    for (ssize_t count; (count = ::read(fd, block, sizeof block)) != 0;) {
        if (count < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        const auto* lastEnd = static_cast<const char*>(::memrchr(block, '\n', static_cast<std::size_t>(count)));
        if (lastEnd != nullptr) lineStart = bytes.size() + static_cast<std::size_t>(lastEnd - block) + 1;
        bytes.append(block, static_cast<std::size_t>(count));
        if (bytes.size() - lineStart > Catalogue::kMostLineBytes) {
            error = 0;
            return false;
        }
    }
    return true;
}

// The catalogue's key for a path, from its text and its bytes in base64 as a record gives them.
std::string keyOf(std::string_view escapedPath, std::optional<std::string_view> pathBytes) {
    std::string key(escapedPath);
    if (pathBytes) (key += '\0') += *pathBytes;
    return key;
}

std::string escaped(std::string_view text) {
    std::string json;
    appendJsonString(json, text);
    return json.substr(1, json.size() - 2);
}

// A file's record as this program writes it, made by `madeBy`, read from its fixed places
// without a parser: the keys up to `device` in their order, and `member_records` and
// `made_by` at its end. None for any other line, which the parser then reads: a member's, an
// error's, another maker's, or one that is not a record. A line that holds the start of a
// second record, as one cut short and then written on holds, is no such record.
std::optional<KeptFile> ourFileRecord(std::string_view line, std::string_view madeByEnd, std::string& key) {
    if (line.size() < madeByEnd.size() || line.substr(line.size() - madeByEnd.size()) != madeByEnd ||
        line.find(R"({"path":")", 1) != std::string_view::npos) {
        return std::nullopt;
    }
    KeptFile file;
    std::size_t at = 0;
    if (!expect(line, at, R"({"path":)")) return std::nullopt;
    const std::optional<std::string_view> path = rawString(line, at);
    std::optional<std::string_view> pathBytes;
    if (expect(line, at, R"(,"path_bytes":)") && !(pathBytes = rawString(line, at))) return std::nullopt;
    std::optional<std::string_view> format, kind, modified;
    std::optional<std::int64_t> size, inode, device;
    if (!path || !expect(line, at, R"(,"format":)") || !(format = rawString(line, at)) ||
        format->find('\\') != std::string_view::npos || !expect(line, at, R"(,"kind":)") ||
        !(kind = rawString(line, at)) || !expect(line, at, R"(,"size":)") || !(size = rawInteger(line, at, false)) ||
        !expect(line, at, R"(,"modified":)") || !(modified = rawString(line, at)) ||
        !expect(line, at, R"(,"inode":)") || !(inode = rawInteger(line, at, true)) ||
        !expect(line, at, R"(,"device":)") || !(device = rawInteger(line, at, true)) ||
        at > line.size() - madeByEnd.size()) {
        return std::nullopt;
    }
    if (pathBytes) key = keyOf(*path, pathBytes);
    file.key = pathBytes ? std::string_view(key) : *path;
    file.format = *format;
    file.modified = *modified;
    file.size = *size;
    file.inode = *inode;
    file.device = *device;
    // The count of its members' records, where it is an archive whose members were examined.
    constexpr std::string_view kMemberRecords = R"(,"member_records":)";
    const std::string_view body = line.substr(0, line.size() - madeByEnd.size());
    std::size_t digits = body.size();
    while (digits > at && body[digits - 1] >= '0' && body[digits - 1] <= '9') --digits;
    if (digits >= at + kMemberRecords.size() && body.substr(digits - kMemberRecords.size(), kMemberRecords.size()) ==
                                                    kMemberRecords) {
        file.memberRecords = rawInteger(body, digits, false);
        if (!file.memberRecords || digits != body.size()) return std::nullopt;
    }
    return file;
}

// The same of a record read by the parser, its key and time in `key` and `modified`: none where
// it is not such a file's record.
std::optional<KeptFile> keptFile(const RecordKeys& keys, std::string& key, std::string& modified) {
    if (!keys.format || !keys.modified || !keys.size || *keys.size < 0 || !keys.inode || !keys.device ||
        (keys.memberRecords && *keys.memberRecords < 0) || keys.error) {
        return std::nullopt;
    }
    key = keyOf(escaped(*keys.path), keys.pathBytes);
    modified = *keys.modified;
    return KeptFile{key, *keys.format, modified, *keys.size, *keys.inode, *keys.device, keys.memberRecords};
}

// The record, this program's, as it reads for the same file at `path`: its path's keys, which
// begin it, written again. None for a line that does not begin so.
std::optional<std::string> recordUnderPath(std::string_view record, std::string_view path) {
    std::size_t at = 0;
    if (!expect(record, at, R"({"path":)") || !rawString(record, at)) return std::nullopt;
    if (expect(record, at, R"(,"path_bytes":)") && !rawString(record, at)) return std::nullopt;
    if (at >= record.size() || (record[at] != ',' && record[at] != '}')) return std::nullopt;
    JsonLine line;
    addPathKeys(line, path);
    std::string written = std::move(line).finish();
    written.resize(written.size() - 2);  // "}\n"
    return written.append(record.substr(at));
}

// Whether the path's JSON text is the path as it stands: printable ASCII without quotes or
// backslashes, as most are.
bool plainInJson(std::string_view path) {
    return std::all_of(path.begin(), path.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

// The key of the file at `path`, as its record's gives it.
std::string catalogueKey(std::string_view path) {
    return keyOf(escaped(path), validUtf8(path) ? std::nullopt : std::optional<std::string>(base64(path)));
}

}  // namespace

Catalogue::Catalogue() {
    static std::atomic<std::uint64_t> catalogues{0};
    id_ = ++catalogues;
}

// A file's record, kept where nothing was kept for its path before: its members' follow it.
void Catalogue::keep(std::string_view line, KeptFile kept, Reading& reading) {
    endReading(reading);
    const auto [at, added] = files_.try_emplace(kept.key);
    if (!added) return;
    CataloguedFile& file = at->second;
    file.result.copied = line;
    file.result.format = std::move(kept.format);
    file.result.archive = kept.memberRecords.has_value();
    file.told = std::move(kept);
    file.place = inOrder_.size();
    inOrder_.push_back(&*at);
    reading = {&file, at->first};
}

// A record the parser read: a member's after its file's is kept with it, where `madeBy` made
// it, and a file's where it is one that a later scan may copy.
void Catalogue::placeRecord(std::string_view line, const RecordKeys& keys, std::string_view madeBy, Reading& reading) {
    const bool ours = keys.madeBy && *keys.madeBy == madeBy;
    if (keys.member) {
        if (ours && reading.file != nullptr && reading.key == keyOf(escaped(*keys.path), keys.pathBytes)) {
            reading.file->result.members.push_back(memberResult(line, keys));
        }
        return;
    }
    endReading(reading);
    if (!ours) return;
    std::string key;
    std::string modified;
    std::optional<KeptFile> kept = keptFile(keys, key, modified);
    if (!kept || files_.contains(key)) return;
    kept->key = ownKey(std::move(key));
    kept->modified = ownKey(std::move(modified));
    keep(line, std::move(*kept), reading);
}

// An archive is kept only with every record of its members that its own says follow.
void Catalogue::endReading(Reading& reading) {
    const auto told = [&] { return static_cast<std::uint64_t>(reading.file->told.memberRecords.value_or(0)); };
    if (reading.file != nullptr && reading.file->result.members.size() != told()) {
        // The file kept last.
        inOrder_.pop_back();
        files_.erase(reading.key);
    }
    reading = {};
}

Catalogue::Read Catalogue::read(const std::string& path, std::string_view madeBy, std::string& error,
                                std::string& notice) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return Read::Unreadable;
    }
    std::string bytes;
    int readError = 0;
    bool read = false;
    try {
        read = readWhole(fd, bytes, readError);
    } catch (const std::bad_alloc&) {
        readError = ENOMEM;
    }
    ::close(fd);
    if (!read && readError == 0) {
        error = "a line longer than " + std::to_string(kMostLineBytes >> 20) + " MiB: not a catalogue";
        return Read::NotACatalogue;
    }
    if (!read) {
        error = std::strerror(readError);
        return Read::Unreadable;
    }
    try {
        readText(std::move(bytes), path, madeBy, notice);
    } catch (const std::bad_alloc&) {
        error = std::strerror(ENOMEM);
        return Read::Unreadable;
    }
    return Read::Read;
}

void Catalogue::readText(std::string text, std::string_view path, std::string_view madeBy, std::string& notice) {
    bytes_ = std::move(text);
    const std::string& bytes = bytes_;
    const std::string madeByEnd = R"(,"made_by":")" + escaped(madeBy) + "\"}";
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    files_.reserve(lines);
    inOrder_.reserve(lines);
    Reading reading;
    std::uint64_t lineNumber = 0;
    std::uint64_t firstNotRecord = 0;
    std::uint64_t notRecords = 0;
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        // A last line without its line feed was cut short: it is no record.
        const std::string_view line = end == std::string_view::npos ? std::string_view() : rest.substr(0, end + 1);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++lineNumber;
        std::string key;
        if (std::optional<KeptFile> kept = ourFileRecord(line.substr(0, line.size() - 1), madeByEnd, key)) {
            ++records_;
            if (!key.empty()) kept->key = ownKey(std::move(key));
            keep(line, std::move(*kept), reading);
            continue;
        }
        const std::optional<RecordKeys> keys = wholeObject(line) ? keysOf(line.substr(0, line.size() - 1)) : std::nullopt;
        if (keys && keys->path && (keys->kind || keys->error)) {
            ++records_;
            placeRecord(line, *keys, madeBy, reading);
            continue;
        }
        endReading(reading);
        if (notRecords++ == 0) firstNotRecord = lineNumber;
    }
    endReading(reading);
    knowByIdentity();
    if (notRecords > 0) {
        std::string reason = "line " + std::to_string(firstNotRecord) + " is not a record";
        if (notRecords > 1) reason += " (nor are " + std::to_string(notRecords - 1) + " more lines)";
        notice = failureNotice("modpeek-scan", path, reason);
    }
}

const ScanResult* Catalogue::unchanged(std::string_view path, std::uint64_t size, FileTime modified,
                                       const FileIdentity& identity) const {
    thread_local struct {
        std::uint64_t catalogue = 0;
        std::size_t place = 0;
    } next;
    std::string ownKey;
    const std::string_view key = plainInJson(path) ? path : std::string_view(ownKey = catalogueKey(path));
    const Entry* found = nullptr;
    if (next.catalogue == id_ && next.place < inOrder_.size() && inOrder_[next.place]->first == key) {
        found = inOrder_[next.place];
    } else if (const auto inTable = files_.find(key); inTable != files_.end()) {
        found = &*inTable;
    } else {
        return nullptr;
    }
    next = {id_, found->second.place + 1};
    return tells(found->second.told, size, modified, identity) ? &found->second.result : nullptr;
}

bool Catalogue::tells(const KeptFile& told, std::uint64_t size, FileTime modified, const FileIdentity& identity) {
    if (static_cast<std::uint64_t>(told.size) != size || told.inode != static_cast<std::int64_t>(identity.inode) ||
        told.device != static_cast<std::int64_t>(identity.device)) {
        return false;
    }
    const std::optional<std::string> time = rfc3339(modified);
    return time && *time == told.modified;
}

void Catalogue::knowByIdentity() {
    byIdentity_.clear();
    for (const Entry* entry : inOrder_) {
        const auto [at, added] = byIdentity_.try_emplace({entry->second.told.inode, entry->second.told.device}, entry);
        // Two paths of one file, hard links or a folder named twice: neither is the one.
        if (!added) at->second = nullptr;
    }
}

std::optional<ScanResult> Catalogue::moved(std::string_view path, std::uint64_t size, FileTime modified,
                                           const FileIdentity& identity) const {
    const auto known = byIdentity_.find(
        {static_cast<std::int64_t>(identity.inode), static_cast<std::int64_t>(identity.device)});
    if (known == byIdentity_.end() || known->second == nullptr) return std::nullopt;
    const Entry* const found = known->second;
    if (!tells(found->second.told, size, modified, identity)) return std::nullopt;
    const ScanResult& earlier = found->second.result;
    ScanResult now;
    now.format = earlier.format;
    now.archive = earlier.archive;
    now.movedFrom = &earlier;
    std::optional<std::string> line = recordUnderPath(earlier.copied, path);
    if (!line) return std::nullopt;
    now.line = std::move(*line);
    for (const ScanResult& member : earlier.members) {
        ScanResult& copy = now.members.emplace_back(member);
        copy.copied = {};
        line = recordUnderPath(member.copied, path);
        if (!line) return std::nullopt;
        copy.line = std::move(*line);
    }
    return now;
}

}  // namespace modpeek
