// The values of the sound and MIDI files' headers that need more than one plain field, and the
// parts of those files (chunks, blocks, packets, frames) that their fields lie in.
#pragma once

#include <optional>

#include "formats/layout.h"
#include "formats/readings.h"

namespace modpeek::readings {

// Creative Voice.
Value creativeVoiceRate(const HeldBytes& bytes);
Value creativeVoiceChannels(const Examined& file);
Value creativeVoiceDuration(const Examined& file);

// WAV: the "fmt ", "fact" and "data" chunks.
std::optional<HeldBytes> waveFormat(const Examined& file);
std::optional<HeldBytes> waveFact(const Examined& file);
Value waveDuration(const Examined& file);
// The extensible format's sub-format code, valid bits a sample and channel mask.
Value waveSubFormat(const HeldBytes& format);
Value waveValidBits(const HeldBytes& format);
Value waveChannelMask(const HeldBytes& format);

// RIFF, AIFF and 8SVX: the container's own size and its eight bytes of header.
std::optional<LeastLength> riffLeastLength(const Examined& file);
// Whether a chunk that a RIFF, or an IFF or RIFX, file holds is cut by the end of the file.
Value riffChunkCut(const Examined& file);
Value iffChunkCut(const Examined& file);

// RIFX, RF64 and Wave64: the format chunk, the length of the recording and of the container.
std::optional<HeldBytes> rifxFormat(const Examined& file);
Value rifxDuration(const Examined& file);
std::optional<HeldBytes> rf64Sizes(const Examined& file);
Value rf64Duration(const Examined& file);
std::optional<LeastLength> rf64LeastLength(const Examined& file);
std::optional<HeldBytes> wave64Format(const Examined& file);
Value wave64Duration(const Examined& file);
std::optional<LeastLength> wave64LeastLength(const Examined& file);
bool isWave64(const HeldBytes& bytes);
std::optional<LeastLength> iffLeastLength(const Examined& file);

// AU.
Value auDuration(const HeldBytes& bytes);
std::optional<LeastLength> auLeastLength(const Examined& file);

// MIDI.
Value midiTicksPerQuarter(const HeldBytes& bytes);
Value midiDuration(const Examined& file);
std::optional<LeastLength> midiLeastLength(const Examined& file);

// Creative Music File: the texts that the header's offsets point to.
Value creativeMusicInstruments(const HeldBytes& bytes);
Value creativeMusicTitle(const HeldBytes& bytes);
Value creativeMusicComposer(const HeldBytes& bytes);
Value creativeMusicRemarks(const HeldBytes& bytes);

// AIFF: the "COMM" chunk.
std::optional<HeldBytes> aiffCommon(const Examined& file);
Value aiffSampleRate(const HeldBytes& common);
Value aiffDuration(const HeldBytes& common);

// 8SVX: the "VHDR" chunk.
std::optional<HeldBytes> svxHeader(const Examined& file);
Value svxDuration(const HeldBytes& header);
Value svxChannels(const Examined& file);

// FLAC: the STREAMINFO block.
std::optional<HeldBytes> flacStreamInfo(const Examined& file);
Value streamInfoRate(const HeldBytes& info);
Value streamInfoChannels(const HeldBytes& info);
Value streamInfoBits(const HeldBytes& info);
Value streamInfoDuration(const HeldBytes& info);

// Ogg: the first packet of the first page, and what its codec keeps there.
std::optional<HeldBytes> oggFirstPacket(const Examined& file);
// Whether the first packet of the first page names one of the sound codecs.
bool oggHoldsAudio(const HeldBytes& bytes);
Value oggCodecName(const HeldBytes& packet);
Value oggChannels(const HeldBytes& packet);
Value oggSampleRate(const HeldBytes& packet);
Value oggInputSampleRate(const HeldBytes& packet);
Value oggDuration(const Examined& file);

// MPEG audio: the first frame's header.
std::optional<HeldBytes> mpegFirstFrame(const Examined& file);
Value mpegLayer(const HeldBytes& frame);
Value mpegSampleRate(const HeldBytes& frame);
Value mpegChannels(const HeldBytes& frame);
// The stream's length, average bitrate and whether its bitrate varies.
Value mpegDuration(const Examined& file);
Value mpegAverageBitrate(const Examined& file);
Value mpegVbr(const Examined& file);

// MPEG-4: the first sound track of the movie, where its boxes lie.
Value mp4Codec(const Examined& file);
Value mp4SampleRate(const Examined& file);
Value mp4Channels(const Examined& file);
Value mp4Duration(const Examined& file);

// AAC in ADTS frames: the first frame's header.
std::optional<HeldBytes> adtsFirstFrame(const Examined& file);
Value adtsProfile(const HeldBytes& frame);
Value adtsSampleRate(const HeldBytes& frame);
Value adtsChannels(const HeldBytes& frame);

}  // namespace modpeek::readings
