// MPEG audio frame headers and the ID3v2 tag that may stand before the first of them.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/file_reader.h"
#include "formats/held_bytes.h"

namespace modpeek {

struct MpegFrame {
    int version;  // 1, 2, or 25 for the unofficial 2.5
    int layer;    // 1 to 3
    int sampleRate;
    int bitrateKbps;
    bool mono;
    std::uint64_t length;  // the whole frame's bytes, its header included
};

// The frame header at `offset`, when it is a valid one: the sync bits, no reserved version,
// layer, rate or emphasis, and a bitrate that is neither free nor the forbidden one.
std::optional<MpegFrame> mpegFrameAt(const HeldBytes& bytes, std::uint64_t offset);

struct Id3Tag {
    int majorVersion;
    std::uint64_t length;  // header, frames and footer: where the audio starts
};

// The ID3v2 tag at the start, when its header is one.
std::optional<Id3Tag> id3Tag(const HeldBytes& bytes);

// Where the audio begins: after the ID3v2 tag at the start, or at 0.
std::uint64_t audioStart(const HeldBytes& bytes);

// AAC's ADTS frame header at `offset`, when it is a valid one: the sync bits and layer 0, a
// rate of the table and a length of at least the header.
struct AdtsFrame {
    int profile;               // 0 Main, 1 LC, 2 SSR, 3 LTP
    int sampleRate;
    int channelConfiguration;  // 0 where the stream itself says
    std::uint64_t length;      // the whole frame's bytes, its header included
};
std::optional<AdtsFrame> adtsFrameAt(const HeldBytes& bytes, std::uint64_t offset);

// Audio frames at `start` of the file: a first frame that the file holds whole and, where the
// file goes on past it, a next frame of the same stream (its version, layer and rate, or its
// profile and rate) where that can be read.
std::optional<MpegFrame> mpegAudioAt(FileReader& reader, std::uint64_t start);
std::optional<AdtsFrame> adtsAudioAt(FileReader& reader, std::uint64_t start);

}  // namespace modpeek
