// What the trackers' families share: the names in headers that a module's offset tables point
// to, the furthest end those offsets reach, and the tracker IDs that a created-with field holds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/file_reader.h"
#include "formats/layout.h"
#include "formats/readings.h"

namespace modpeek::readings {

// Where a header keeps its name, after the signature it begins with, and how the name is
// decoded.
struct NameField {
    std::string_view signature;
    std::uint64_t at;
    std::uint64_t width;
    std::string (*decode)(std::string_view stored, Charset charset) = decodedText;
    Charset charset = Charset::Cp437;
};

// The name in a slot's header at `offset`, from `header` where the walk read it already, else
// read for it: empty for an offset of 0, which trackers write for a slot they keep no header
// for; none where the header cannot be read or is no such header.
Value slotName(FileReader& reader, std::uint64_t offset, const std::optional<HeldBytes>& header,
               const NameField& name);

// The names of `count` slots whose headers a table of four-byte little-endian offsets at
// `tableAt` points to, in one walk of the table: for each of the `names` a header keeps, the list
// of its slots' names (see slotName), or none where the table cannot be read.
std::vector<Value> namesOfTable(FileReader& reader, std::uint64_t tableAt, std::uint64_t count,
                                std::span<const NameField> names);

// The end of everything a module's offsets point to, the furthest one counting: each
// instrument and sample header, each sample's data, each pattern, and the message. Found past
// the end of the file, a header makes its end a bound; past the budget, the end is unknown.
class FurthestEnd {
public:
    explicit FurthestEnd(FileReader& reader) : reader_(reader) {}

    // The part at `offset`, and its end counted; none where it cannot be read, or the work
    // budget is spent, which leaves the end unknown.
    std::optional<HeldBytes> reach(std::uint64_t offset, std::uint64_t width);
    void extend(std::uint64_t end) { furthest_ = std::max(furthest_, end); }
    bool settled() const { return !stopped_ && !unknown_; }
    std::optional<LeastLength> least() const;

    // Where a compressed sample's blocks end, for each start and count of blocks walked
    // already: many headers may point at one sample, whose blocks are walked once.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> compressedEnds;

private:
    FileReader& reader_;
    std::uint64_t furthest_ = 0;
    std::optional<LeastLength> stopped_;
    bool unknown_ = false;
};

// How a tracker ID's low digits give the program's version: as x.yy, as x.y.z, or not at all.
enum class VersionDigits { None, XYY, XYZ };

// One documented tracker ID: the bits of the created-with field that name the program, the
// value they hold, the highest field whose low digits are still a version, and, where a second
// field must agree, that one's value too.
struct TrackerId {
    std::uint32_t mask;
    std::uint32_t value;
    std::string_view program;
    VersionDigits digits;
    std::uint32_t versionsUpTo = 0xFFFF;
    std::optional<std::uint32_t> compatible = std::nullopt;
};

// The program's name, and where the ID's digits are a version, that version.
std::string trackerText(const TrackerId& id, std::uint32_t field);

// The first of the IDs that the field, and the second field where an ID asks, match.
template <std::size_t N>
Value trackerOf(const TrackerId (&ids)[N], std::optional<std::uint32_t> field,
                std::optional<std::uint32_t> compatible) {
    if (!field) return {};
    for (const TrackerId& id : ids) {
        if ((*field & id.mask) != id.value) continue;
        if (id.compatible && compatible != id.compatible) continue;
        return trackerText(id, *field);
    }
    return {};
}

}  // namespace modpeek::readings
