// The ISO base media file format of MP4 and M4A files: boxes of a 32-bit size (or 1 and a 64-bit
// size after the type, or 0 for the rest of the file) and a four-letter type, nested. The movie
// box ("moov") may stand after the media data, at the end of the file; it is walked box header by
// box header with positioned reads, and only the few boxes a value lies in are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/file_reader.h"

namespace modpeek {

// What the movie holds: whether any track is sound or video, and the first sound track's values.
struct Mp4Movie {
    bool sound = false;
    bool video = false;
    std::string codec;  // the first sound track's: "aac", "alac", "mp3", or its sample entry's type
    std::optional<std::uint32_t> sampleRate;
    std::optional<std::uint32_t> channels;
    std::optional<double> seconds;  // the media header's duration over its time scale
    // The iTunes-style tags of the movie's "udta/meta/ilst" box, as UTF-8.
    std::optional<std::string> title, artist, album, date;
};

// The movie of a file that begins with an "ftyp" box; none where no movie box is found.
std::optional<Mp4Movie> mp4Movie(FileReader& reader);

}  // namespace modpeek
