// The High Voltage SID Collection's table of song lengths (DOCUMENTS/Songlengths.md5): for each
// tune, by the MD5 digest of its file, how long each of its songs plays, "m:ss" or "m:ss.mmm".
// A SID tune's lengths are not in its file; players that show them read this table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace modpeek {

class SongLengths {
public:
    // The table in `path`; none where it cannot be read, with `failure` saying why. A line that
    // is not a tune's (the section's name, a comment, the path of the tune that follows) is
    // passed over, and a length that is not one is unknown.
    static std::optional<SongLengths> read(const std::string& path, std::string& failure);
    static SongLengths parse(std::string_view text);

    // The songs' lengths of the tune with this digest, as the table gives them (lowercase or
    // not); none where the table does not list it.
    const std::vector<std::optional<double>>* find(std::string_view digest) const;
    std::size_t size() const { return tunes_.size(); }

private:
    std::unordered_map<std::string, std::vector<std::optional<double>>> tunes_;
};

// Where a scan of `root` finds the collection's table by itself: the collection's DOCUMENTS
// folder, at the root, in its C64Music folder, or above the root where the root lies inside the
// collection. Empty where there is none.
std::string songLengthsFor(const std::string& root);

}  // namespace modpeek
