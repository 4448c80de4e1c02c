// MPEG audio frame headers and the ID3v2 tag that may stand before the first of them.
#pragma once

#include <cstdint>
#include <optional>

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

// An ID3v2 tag, or a frame at 0 whose next frame, where it lies in the bytes held, agrees with
// it; a file shorter than that first frame is none.
bool isMpegAudio(const HeldBytes& bytes);

// The first frame: after the tag, or at 0.
std::optional<MpegFrame> firstMpegFrame(const HeldBytes& bytes);

}  // namespace modpeek
