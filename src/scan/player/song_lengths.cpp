/*
 * Reads the table of song lengths into a map from a tune's digest to its songs' lengths, and looks
 * for the table near a scan's root. read loads the file whole and gives it to parse, which splits
 * it into lines and passes each tune's lengths to lengthsOf and lengthOf. Digests are lowercased
 * both when stored and when looked up, so the case they are written in does not matter.
 */
#include "scan/player/song_lengths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace modpeek {
namespace {

// HVSC's table is a few megabytes; one many times larger is not one.
constexpr std::size_t kMostTableBytes = 64 * 1024 * 1024;
// An MD5 digest is 16 bytes, two hexadecimal digits each.
constexpr std::size_t kDigestLength = 32;

std::string lowercase(std::string_view text) {
    std::string lower(text);
    // The cast matters: tolower is undefined for a negative char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool isDigest(std::string_view text) {
    if (text.size() != kDigestLength) return false;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::optional<unsigned> digitsOf(std::string_view text) {
    // Six digits at most, so that the value, up to 999999, cannot overflow.
    if (text.empty() || text.size() > 6) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// "3:25", "3:25.120", and in the tables before 2017 "3:25(G)": minutes, then seconds under 60.
std::optional<double> lengthOf(std::string_view text) {
    // Cuts "3:25(G)" to "3:25"; without a bracket, find gives npos and the text stays whole.
    text = text.substr(0, text.find('('));
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(colon + 1);
    const std::size_t dot = rest.find('.');
    const auto minutes = digitsOf(text.substr(0, colon));
    const auto seconds = digitsOf(rest.substr(0, dot));
    // The seconds need exactly two digits, so "3:5" is no length, while "3:25" is 205 seconds.
    if (!minutes || !seconds || *seconds >= 60 || rest.substr(0, dot).size() != 2) return std::nullopt;
    double length = *minutes * 60.0 + *seconds;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = rest.substr(dot + 1);
        const auto thousandths = digitsOf(fraction);
        if (!thousandths || fraction.size() > 3) return std::nullopt;
        // The scale follows the number of digits: ".5" is 5/10 and ".120" is 120/1000, so "3:25.5"
        // is 205.5 seconds.
        double scale = 1;
        for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
        length += *thousandths / scale;
    }
    return length;
}

std::vector<std::optional<double>> lengthsOf(std::string_view text) {
    std::vector<std::optional<double>> lengths;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        // A length that cannot be read keeps its place as an unknown one, or the songs after it
        // would get their neighbours' lengths. Repeated spaces add nothing.
        if (end > at) lengths.push_back(lengthOf(text.substr(at, end - at)));
        at = end + 1;
    }
    return lengths;
}

}  // namespace

SongLengths SongLengths::parse(std::string_view text) {
    SongLengths table;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Lines may end in CR LF; a CR left on would spoil the last song's length.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !isDigest(line.substr(0, equals))) continue;
        // Where a digest is listed twice, the later line wins.
        table.tunes_[lowercase(line.substr(0, equals))] = lengthsOf(line.substr(equals + 1));
    }
    return table;
}

std::optional<SongLengths> SongLengths::read(const std::string& path, std::string& failure) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char block[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) failure = std::strerror(errno);
        if (count <= 0) break;
        text.append(block, static_cast<std::size_t>(count));
        // Checked after each block, so at most one block above the limit is ever held.
        if (text.size() > kMostTableBytes) {
            failure = "larger than any table of song lengths";
            break;
        }
    }
    ::close(fd);
    // `failure` also serves as the flag here, so the caller must pass it in empty.
    if (!failure.empty()) return std::nullopt;
    return parse(text);
}

// The pointer leads into the table itself, so the table must outlive its use.
const std::vector<std::optional<double>>* SongLengths::find(std::string_view digest) const {
    const auto tune = tunes_.find(lowercase(digest));
    return tune == tunes_.end() ? nullptr : &tune->second;
}

std::string songLengthsFor(const std::string& root) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(root, error);
    if (error) return {};
    // Looks in the root and then in the folders above it, 16 in all. For /music/C64Music/MUSICIANS
    // the second step finds /music/C64Music/DOCUMENTS/Songlengths.md5.
    for (int up = 0; up < 16 && !folder.empty(); ++up) {
        for (const char* table : {"DOCUMENTS/Songlengths.md5", "C64Music/DOCUMENTS/Songlengths.md5"}) {
            const std::filesystem::path candidate = folder / table;
            if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
        }
        // The top folder is its own parent, so the climb ends there.
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return {};
}

}  // namespace modpeek
