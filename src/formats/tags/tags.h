// The titles, artists, albums and dates that sound files' tags hold, each decoded from its
// stated encoding to UTF-8: ID3v2 (versions 2.2 to 2.4), ID3v1 and APEv2 tags, Vorbis comments
// (in Ogg and in FLAC), a RIFF file's LIST INFO chunk and an AIFF file's NAME, AUTH and ID3 chunks. A tag is
// walked frame by frame and block by block, each read where it lies; what is not text (cover
// art) is passed over unread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/file_reader.h"
#include "formats/held_bytes.h"
#include "formats/layout.h"

namespace modpeek::readings {

struct Tags {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> date;  // as stored
};

// The ID3v2 tag whose header is at `tagAt`.
Tags id3v2Tags(FileReader& reader, std::uint64_t tagAt = 0);
// Whether the file's last 128 bytes are an ID3v1 tag, which begins "TAG", past `after`: the
// same bytes inside an ID3v2 tag or the audio before it are no such tag.
bool endsWithId3v1(FileReader& reader, std::uint64_t after);
// That tag.
Tags id3v1Tags(FileReader& reader, std::uint64_t after);
// A Vorbis comment block: its vendor string, then its "KEY=value" entries.
Tags vorbisComments(const HeldBytes& comments);
// A FLAC stream's VORBIS_COMMENT block, its "fLaC" at `start`.
Tags flacTags(FileReader& reader, std::uint64_t start);
// The comment packet that follows an Ogg stream's first page.
Tags oggTags(const HeldBytes& bytes, FileReader& reader);
// The items of a RIFF file's LIST chunk of type INFO, of that chunk's size, from `itemsAt`; none
// for a size that is no such list or too long a one.
std::optional<Tags> riffInfoTags(FileReader& reader, std::uint64_t itemsAt, std::uint64_t size);
// An APEv2 tag that ends the file, or ends it before an ID3v1 tag, past `after`: its footer's
// size and count, then items of a value's size, flags, a zero-ended key and the value, UTF-8
// text where the flags say so.
Tags apeTags(FileReader& reader, std::uint64_t after);
// A text chunk's Latin-1 text up to its first zero, such as an AIFF file's NAME and AUTH chunks;
// none where it is empty, too long or cannot be read.
std::optional<std::string> latin1Text(FileReader& reader, std::uint64_t at, std::uint64_t size);

// The keys a kind of tag names the four values by; the date may have a second key, the first of
// the two in the tag counting.
struct TagKeys {
    std::string_view title, artist, album, date, otherDate = {};
};

// Keeps a value of the tag where its key is one of `keys` and no earlier value took the place.
void keepTag(Tags& tags, const TagKeys& keys, std::string_view key, std::optional<std::string> text);

// The first tag where it holds any of the values, else the second: a file's ID3v2 tag over
// its ID3v1 tag, as players read them.
Tags preferredTags(Tags first, Tags second);

// An ID3v2 tag's header: its version, and where the audio after it starts.
struct Id3Tag {
    int majorVersion;
    std::uint64_t length;  // header, frames and footer
};

// The ID3v2 tag at the start, when its header is one.
std::optional<Id3Tag> id3Tag(const HeldBytes& bytes);

// Sound files may begin with an ID3v2 tag, whatever follows it: what follows decides the kind,
// and the tag's version and length are handed on to its fields.
SignatureFacts afterTag(const HeldBytes& bytes);

// One of a file's tag values, from the tags that `Read` finds, read once for all of them.
template <Tags (*Read)(const Examined&), std::optional<std::string> Tags::*Member>
Value tagValue(const Examined& file) {
    return valueOf(file.parsed(Read).*Member);
}

}  // namespace modpeek::readings
