// Files of every kind the collection scan names, each laid out byte by byte from its format's
// published description, with the values a reader of that description finds in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/examine/record.h"

namespace modpeek::testing {

// The record the scan makes of a file of these bytes, reading at most 1,084 of them at first and
// the rest where a value lies there, as the file of that name and length (by default, as long as
// the bytes).
Record recordOf(const std::string& bytes, std::string_view path = "file");
Record recordOf(const std::string& bytes, std::uint64_t fileSize);
// The same record with the module player too, as the scan makes it by default.
Record playedRecordOf(const std::string& bytes, std::string_view path = "file");
// The record's values from the key `from` on, `made_by` left out: what a player adds after a
// kind's own values.
Record valuesFrom(const Record& record, const std::string& from);
// The suite's workers, of the worker program that the build made, for records played in the
// suite's own process.
WorkerPool& workers();

// A file's bytes, written field by field at their offsets; the rest are zeros.
class Bytes {
public:
    explicit Bytes(std::size_t size) : bytes_(size, '\0') {}
    Bytes& text(std::size_t at, std::string_view text);
    Bytes& u8(std::size_t at, std::uint32_t value) { return put(at, value, 1, false); }
    Bytes& le16(std::size_t at, std::uint32_t value) { return put(at, value, 2, false); }
    Bytes& le24(std::size_t at, std::uint32_t value) { return put(at, value, 3, false); }
    Bytes& le32(std::size_t at, std::uint32_t value) { return put(at, value, 4, false); }
    Bytes& be16(std::size_t at, std::uint32_t value) { return put(at, value, 2, true); }
    Bytes& be24(std::size_t at, std::uint32_t value) { return put(at, value, 3, true); }
    Bytes& be32(std::size_t at, std::uint32_t value) { return put(at, value, 4, true); }
    Bytes& fill(std::size_t at, std::size_t count, std::uint8_t value);
    // FLAC's STREAMINFO data, 34 bytes.
    Bytes& streamInfo(std::size_t at, std::uint32_t rate, int channels, int bits, std::uint64_t samples);
    const std::string& str() const { return bytes_; }

private:
    Bytes& put(std::size_t at, std::uint32_t value, int width, bool bigEndian);
    std::string bytes_;
};

// An MPEG-4 box: its 32-bit size, its type, then what it holds.
std::string mp4Box(std::string_view type, const std::string& content);

struct KindFixture {
    std::string name;    // also the fixture's file name
    std::string bytes;
    std::string format;  // the record's "format"
    std::string kind;
    std::string values;  // the record's values after "kind", as a JSON object
    std::size_t cut;     // a length that ends the file inside its header...
    std::vector<std::string> heldAtCut;  // ...and the keys that keep their values there
};

// A zip archive of one member stored as it is, then a comment after the end record, which the
// end record's search has to pass.
std::string zipOfOne(std::string_view name, std::string_view data, std::string_view comment = {});

// A tar archive of one member: its ustar header, the checksum counted with its own field as
// blanks, the data in blocks of 512, and two empty blocks that end the archive.
std::string tarOfOne(std::string_view name, std::string_view data);

// One or more files of each kind.
const std::vector<KindFixture>& kindFixtures();
// A fixture as the fuzz targets take an input: one byte of name length, the name (at most 127
// bytes), then the file.
std::string fuzzInputOf(const KindFixture& fixture);
std::string fuzzInputOf(std::string_view name, std::string_view bytes);
// The fixture of that name; std::invalid_argument where there is none.
const KindFixture& kindFixture(std::string_view name);

}  // namespace modpeek::testing
