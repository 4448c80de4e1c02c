// Each kind's fields stand just above its descriptor's row; the table at the end gives the
// order. A kind's values are listed in the order a record shows them.
#include "formats/kinds.h"

#include <algorithm>

#include "formats/impulse_headers.h"
#include "formats/mp4_boxes.h"
#include "formats/mpeg_audio.h"
#include "formats/readings.h"
#include "formats/sound_readings.h"
#include "formats/structure_tests.h"
#include "formats/tag_readings.h"
#include "formats/tracker_readings.h"

namespace modpeek {
namespace {

using namespace readings;
using enum Outcome;

// A sound file's tags: where it holds two, its ID3v2 tag wins over its ID3v1 tag.
template <Tags (*Read)(const Examined&), std::optional<std::string> Tags::*Member>
Value tagValue(const Examined& file) {
    return valueOf(Read(file).*Member);
}

Tags mpegTags(const Examined& file) {
    return preferredTags(id3v2Tags(file.reader()), id3v1Tags(file.reader(), file.facts().dataStart));
}
Tags flacFileTags(const Examined& file) {
    return preferredTags(flacTags(file.reader(), file.facts().dataStart), id3v2Tags(file.reader()));
}
Tags oggFileTags(const Examined& file) { return oggTags(file.bytes(), file.reader()); }
Tags waveTags(const Examined& file) { return riffInfoTags(file.reader()); }
Tags aiffFileTags(const Examined& file) { return aiffTags(file.reader()); }
Tags mp4Tags(const Examined& file) {
    const std::optional<Mp4Movie> movie = mp4Movie(file.reader());
    if (!movie) return {};
    return {movie->title, movie->artist, movie->album, movie->date};
}

// The Impulse Tracker headers are read as their report screens read them, from the same
// 128-byte record: a value only where the file holds its field to the last byte.
Value impulseValue(int number) { return std::int64_t{number}; }
Value impulseValue(const std::string& cp437) { return decodedText(cp437); }

template <typename Header, int HeaderField, auto Read>
Value impulseName(const Examined& file) {
    const Header header(file.header());
    if (!header.holdsThrough(HeaderField)) return {};
    return decodedName((header.*Read)());
}

template <typename Header, int HeaderField, auto Read>
Value impulseField(const Examined& file) {
    const Header header(file.header());
    if (!header.holdsThrough(HeaderField)) return {};
    return impulseValue((header.*Read)());
}

using M = ModuleHeader;
using S = SampleHeader;
using I = InstrumentHeader;

Value impulseChannelPan(const Examined& file) {
    const ModuleHeader header(file.header());
    ValueList pan(kPannedChannels);
    for (int channel = 1; channel <= kPannedChannels; ++channel) {
        if (header.holdsThrough(M::kFirstChannelPan + channel - 1)) {
            pan[static_cast<std::size_t>(channel - 1)] = impulseValue(header.channelPan(channel));
        }
    }
    return pan;
}

// The tracker's version takes its two bytes from the minor and the major version's fields.
constexpr Field kImpulseTrackerModule[] = {
    combinedField("title", impulseTitle),
    combinedField("orders", impulseField<M, M::kOrderCount, &M::orderCount>),
    combinedField("instruments", impulseField<M, M::kInstrumentCount, &M::instrumentCount>),
    combinedField("samples", impulseField<M, M::kSampleCount, &M::sampleCount>),
    combinedField("patterns", impulseField<M, M::kPatternCount, &M::patternCount>),
    combinedField("tracker_version", impulseField<M, M::kMajorVersion, &M::trackerVersion>),
    combinedField("compatible_version", impulseField<M, M::kCompatibleVersion, &M::compatibleVersion>),
    combinedField("global_volume", impulseField<M, M::kGlobalVolume, &M::globalVolume>),
    combinedField("mix_volume", impulseField<M, M::kMixVolume, &M::mixVolume>),
    combinedField("initial_speed", impulseField<M, M::kInitialSpeed, &M::initialSpeed>),
    combinedField("initial_tempo", impulseField<M, M::kInitialTempo, &M::initialTempo>),
    combinedField("panning_separation", impulseField<M, M::kPanningSeparation, &M::panningSeparation>),
    combinedField("channel_pan", impulseChannelPan),
    combinedField("instrument_names", impulseInstrumentNames),
    combinedField("sample_names", impulseSampleNames),
    combinedField("message", impulseMessage),
    combinedField("tracker", impulseTracker),
    combinedField("expected_size", expectedSize<impulseLeastLength>),
    combinedField("truncated", truncatedFile<impulseLeastLength>),
};

constexpr Field kImpulseTrackerSample[] = {
    combinedField("name", impulseName<S, S::kSampleName, &S::sampleName>),
    combinedField("dos_name", impulseField<S, S::kDosName, &S::dosName>),
    combinedField("global_volume", impulseField<S, S::kGlobalVolume, &S::globalVolume>),
    combinedField("default_volume", impulseField<S, S::kDefaultVolume, &S::defaultVolume>),
    combinedField("vibrato_speed", impulseField<S, S::kVibratoSpeed, &S::vibratoSpeed>),
    combinedField("vibrato_depth", impulseField<S, S::kVibratoDepth, &S::vibratoDepth>),
    combinedField("vibrato_rate", impulseField<S, S::kVibratoRate, &S::vibratoRate>),
    combinedField("vibrato_waveform", impulseField<S, S::kVibratoWaveform, &S::vibratoWaveform>),
};

constexpr Field kImpulseTrackerInstrument[] = {
    combinedField("name", impulseName<I, I::kInstrumentName, &I::instrumentName>),
    combinedField("new_note_action", impulseField<I, I::kNewNoteAction, &I::newNoteAction>),
    combinedField("duplicate_check_type", impulseField<I, I::kDuplicateCheckType, &I::duplicateCheckType>),
    combinedField("pitch_pan_separation", impulseField<I, I::kPitchPanSeparation, &I::pitchPanSeparation>),
    combinedField("pitch_pan_center", impulseField<I, I::kPitchPanCentre, &I::pitchPanCentre>),
    combinedField("global_volume", impulseField<I, I::kGlobalVolume, &I::globalVolume>),
};

constexpr Field kFarandoleModule[] = {
    textField("title", 4, 40),
    byteField("format_version", 49),
    computedField("channels", nonZeroBytes<50, 16>),
    byteField("default_tempo", 75),
    combinedField("message", farandoleMessage),
    combinedField("sample_names", farandoleSampleNames),
};

constexpr Field kCreativeMusicFile[] = {
    le16Field("format_version", 4),
    le16Field("ticks_per_quarter", 10),
    le16Field("ticks_per_second", 12),
    computedField("channels", nonZeroBytes<20, 16>),
    computedField("instruments", creativeMusicInstruments),
    computedField("title", creativeMusicTitle),
    computedField("composer", creativeMusicComposer),
    computedField("remarks", creativeMusicRemarks),
};

constexpr Field kDelusionDigitalMusicFile[] = {
    byteField("format_version", 4),
    textField("tracker_name", 5, 8),
    textField("title", 13, 30),
    textField("composer", 43, 20),
    combinedField("message", delusionMessage),
};

constexpr Field kDigitrakkerModule[] = {
    byteField("format_version", 4),
    fieldIn(digitrakkerInfo, textField("title", 0, 32)),
    fieldIn(digitrakkerInfo, textField("composer", 32, 20)),
    fieldIn(digitrakkerInfo, le16Field("orders", 52)),
    fieldIn(digitrakkerInfo, le16Field("restart_position", 54)),
    fieldIn(digitrakkerInfo, byteField("global_volume", 56)),
    fieldIn(digitrakkerInfo, byteField("initial_speed", 57)),
    fieldIn(digitrakkerInfo, byteField("initial_tempo", 58)),
    fieldIn(digitrakkerInfo, computedField("channels", digitrakkerChannels)),
    combinedField("message", digitrakkerMessage),
    combinedField("sample_names", digitrakkerSampleNames),
};

constexpr Field kWaveFile[] = {
    textField("riff_type", 8, 4),
    fieldIn(waveFormat, le16Field("audio_format", 0)),
    fieldIn(waveFormat, le16Field("channels", 2)),
    fieldIn(waveFormat, le32Field("sample_rate", 4)),
    fieldIn(waveFormat, le16Field("bits_per_sample", 14)),
    fieldIn(waveFormat, computedField("sub_format", waveSubFormat)),
    fieldIn(waveFormat, computedField("valid_bits", waveValidBits)),
    fieldIn(waveFormat, computedField("channel_mask", waveChannelMask)),
    combinedField("duration_seconds", waveDuration),
    combinedField("title", tagValue<waveTags, &Tags::title>),
    combinedField("artist", tagValue<waveTags, &Tags::artist>),
    combinedField("album", tagValue<waveTags, &Tags::album>),
    combinedField("date", tagValue<waveTags, &Tags::date>),
    combinedField("expected_size", expectedSize<riffLeastLength>),
    combinedField("truncated", riffChunkCut),
};

constexpr Field kAuFile[] = {
    be32Field("encoding", 12),
    be32Field("sample_rate", 16),
    be32Field("channels", 20),
    computedField("duration_seconds", auDuration),
    combinedField("expected_size", expectedSize<auLeastLength>),
    combinedField("truncated", truncatedFile<auLeastLength>),
};

constexpr Field kMidiFile[] = {
    be16Field("midi_format", 8),
    be16Field("tracks", 10),
    computedField("ticks_per_quarter", midiTicksPerQuarter),
    combinedField("duration_seconds", midiDuration),
    combinedField("expected_size", expectedSize<midiLeastLength>),
    combinedField("truncated", truncatedFile<midiLeastLength>),
};

constexpr Field kFunkTrackerModule[] = {
    computedField("channels", funkTrackerChannels),
    byteField("loop_order", 16),
    fieldIn(funkTrackerSong, computedField("orders", funkTrackerOrders)),
    fieldIn(funkTrackerSong, computedField("patterns", funkTrackerPatterns)),
    computedField("initial_tempo", funkTrackerTempo),
};

constexpr Field kDisorderTrackerModule[] = {
    byteField("format_version", 5),
    textField("title", 6, 48),
    byteField("channels", 54),
    byteField("initial_tempo", 58),
    byteField("initial_speed", 59),
    byteField("samples", 92),
    byteField("patterns", 93),
    le16Field("orders", 94),
    combinedField("sample_names", disorderSampleNames),
    combinedField("sample_file_names", disorderSampleFileNames),
};

constexpr Field kFsmModule[] = {
    textField("name", 4, 32),
    le32Field("length", 39),
    le32Field("loop_start", 45),
    le32Field("loop_end", 49),
    computedField("bits_per_sample", fsmBitsPerSample),
    computedField("looped", byteBit<54, 3>),
};

constexpr Field kComposer669Module[] = {
    computedField("message", composer669Message),
    byteField("samples", 110),
    byteField("patterns", 111),
    byteField("loop_order", 112),
    combinedField("sample_names", composer669SampleNames),
    combinedField("expected_size", expectedSize<composer669LeastLength>),
    combinedField("truncated", truncatedFile<composer669LeastLength>),
};

constexpr Field kFastTrackerInstrument[] = {
    textField("name", 21, 22),
    textField("tracker_name", 44, 20),
    le16Field("format_version", 64),
};

constexpr Field kFastTrackerModule[] = {
    computedField("title", fastTrackerTitle),
    textField("tracker_name", 38, 20),
    le16Field("format_version", 58),
    le16Field("orders", 64),
    le16Field("restart_position", 66),
    le16Field("channels", 68),
    le16Field("patterns", 70),
    le16Field("instruments", 72),
    computedField("linear_frequencies", le16Bit<74, 0>),
    le16Field("initial_speed", 76),
    le16Field("initial_tempo", 78),
    combinedField("instrument_names", fastTrackerInstrumentNames),
    combinedField("sample_names", fastTrackerSampleNames),
    textField("tracker", 38, 20),
    combinedField("expected_size", expectedSize<fastTrackerLeastLength>),
    combinedField("truncated", truncatedFile<fastTrackerLeastLength>),
};

constexpr Field kOktalyzerModule[] = {
    fieldIn(oktalyzerModes, computedField("channels", oktalyzerChannels)),
    fieldIn(oktalyzerSampleList, computedField("samples", oktalyzerSamples)),
    fieldIn(oktalyzerSampleList, computedField("sample_names", oktalyzerSampleNames)),
    combinedField("expected_size", expectedSize<oktalyzerLeastLength>),
    combinedField("truncated", truncatedFile<oktalyzerLeastLength>),
};

constexpr Field kCreativeVoiceFile[] = {
    le16Field("format_version", 22),
    computedField("sample_rate", creativeVoiceRate),
    combinedField("channels", creativeVoiceChannels),
    combinedField("duration_seconds", creativeVoiceDuration),
};

constexpr Field kLiquidModule[] = {
    textField("title", 14, 30),
    textField("composer", 44, 20),
    textField("tracker_name", 65, 20),
    le16Field("format_version", 85),
    le16Field("initial_speed", 87),
    le16Field("initial_tempo", 89),
    le16Field("channels", 95),
    le16Field("patterns", 101),
    le16Field("instruments", 103),
    computedField("orders", liquidOrders),
};

constexpr Field kUltraTrackerModule[] = {
    computedField("format_version", ultraTrackerVersion),
    textField("title", 15, 32),
    combinedField("message", ultraTrackerMessage),
    combinedField("sample_names", ultraTrackerSampleNames),
    combinedField("sample_file_names", ultraTrackerSampleFileNames),
    computedField("tracker", ultraTrackerTracker),
};

constexpr Field kScreamTracker3Module[] = {
    textField("title", 0, 28),
    computedField("orders", screamTracker3Orders),
    le16Field("instruments", 34),
    le16Field("patterns", 36),
    le16Field("tracker_version", 40),
    byteField("global_volume", 48),
    byteField("initial_speed", 49),
    byteField("initial_tempo", 50),
    computedField("master_volume", byteMasked<51, 127>),
    computedField("stereo", screamTracker3Stereo),
    computedField("channels", screamTracker3Channels),
    combinedField("sample_names", screamTracker3SampleNames),
    combinedField("sample_file_names", screamTracker3SampleFileNames),
    computedField("tracker", screamTracker3Tracker),
    combinedField("expected_size", expectedSize<screamTracker3LeastLength>),
    combinedField("truncated", truncatedFile<screamTracker3LeastLength>),
};

// The kinds that only the scan names: each signature is tried on the bytes held, and the first
// that matches decides.

std::optional<SignatureFacts> matched(bool matches) {
    if (!matches) return std::nullopt;
    return SignatureFacts{};
}

// The tag at 1,080 names the channels.
std::optional<SignatureFacts> protrackerSignature(const HeldBytes& bytes, FileReader&) {
    const std::optional<std::string_view> tag = bytes.raw(1080, 4);
    const std::optional<int> channels = tag ? protrackerTagChannels(*tag) : std::nullopt;
    if (!channels) return std::nullopt;
    SignatureFacts facts;
    facts.channels = *channels;
    facts.pairedPatterns = *tag == "FLT8" || *tag == "EXO8";
    return facts;
}

constexpr Field kProtrackerModule[] = {
    textField("title", 0, 20),
    combinedField("channels", signatureChannels),
    computedField("samples", protrackerSamples),
    byteField("orders", 950),
    combinedField("patterns", protrackerPatterns),
    computedField("sample_names", protrackerSampleNames),
    combinedField("expected_size", expectedSize<protrackerLeastLength>),
    combinedField("truncated", truncatedFile<protrackerLeastLength>),
};

// "MTM", then a version byte and a channel count that a real file can have.
std::optional<SignatureFacts> multitrackerSignature(const HeldBytes& bytes, FileReader&) {
    const auto version = bytes.byte(3);
    const auto channels = bytes.byte(33);
    if (!bytes.startsWith(0, "MTM") || !version || *version >= 32 || !channels || *channels < 1 || *channels > 32) {
        return std::nullopt;
    }
    SignatureFacts facts;
    facts.channels = *channels;
    facts.version = *version;
    return facts;
}

constexpr Field kMultitrackerModule[] = {
    combinedField("format_version", signatureVersion),
    textField("title", 4, 20),
    computedField("patterns", bytePlusOne<26>),
    computedField("orders", bytePlusOne<27>),
    byteField("samples", 30),
    combinedField("channels", signatureChannels),
    combinedField("sample_names", multitrackerSampleNames),
    combinedField("message", multitrackerComment),
    computedField("tracker", multitrackerTracker),
    combinedField("expected_size", expectedSize<multitrackerLeastLength>),
    combinedField("truncated", truncatedFile<multitrackerLeastLength>),
};

// Scream Tracker 2 songs and modules, and the tools that wrote its format; a "SCRM" at 60 is a
// Scream Tracker Music Interface Kit file instead.
std::optional<SignatureFacts> screamTracker2Signature(const HeldBytes& bytes, FileReader&) {
    constexpr std::string_view kTrackers[] = {"!Scream!", "BMOD2STM", "WUZAMOD!", "SWavePro"};
    const bool tracker = std::any_of(std::begin(kTrackers), std::end(kTrackers),
                                     [&](std::string_view name) { return bytes.startsWith(20, name); });
    const auto type = bytes.byte(29);
    return matched(tracker && type && (*type == 1 || *type == 2) && !bytes.startsWith(60, "SCRM"));
}

constexpr Field kScreamTracker2Module[] = {
    textField("title", 0, 20),
    computedField("initial_speed", screamTracker2Speed),
    byteField("patterns", 33),
    byteField("global_volume", 34),
    computedField("sample_names", screamTracker2SampleNames),
    combinedField("expected_size", expectedSize<screamTracker2LeastLength>),
    combinedField("truncated", truncatedFile<screamTracker2LeastLength>),
};

// "MMD" and the version digit, 0 to 3.
std::optional<SignatureFacts> medSignature(const HeldBytes& bytes, FileReader&) {
    const auto digit = digitAt(bytes, 3);
    if (!bytes.startsWith(0, "MMD") || !digit || *digit > 3) return std::nullopt;
    SignatureFacts facts;
    facts.version = *digit;
    return facts;
}

constexpr Field kMedModule[] = {
    combinedField("format_version", signatureVersion),
    combinedField("title", medTitle),
    combinedField("instrument_names", medInstrumentNames),
    combinedField("message", medAnnotation),
    computedField("tracker", medTracker),
};

std::optional<SignatureFacts> aiffSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "FORM") && (bytes.startsWith(8, "AIFF") || bytes.startsWith(8, "AIFC")));
}

constexpr Field kAiffFile[] = {
    textField("riff_type", 8, 4),
    fieldIn(aiffCommon, be16Field("channels", 0)),
    fieldIn(aiffCommon, be32Field("frames", 2)),
    fieldIn(aiffCommon, be16Field("bits_per_sample", 6)),
    fieldIn(aiffCommon, computedField("sample_rate", aiffSampleRate)),
    fieldIn(aiffCommon, computedField("duration_seconds", aiffDuration)),
    combinedField("title", tagValue<aiffFileTags, &Tags::title>),
    combinedField("artist", tagValue<aiffFileTags, &Tags::artist>),
    combinedField("album", tagValue<aiffFileTags, &Tags::album>),
    combinedField("date", tagValue<aiffFileTags, &Tags::date>),
    combinedField("expected_size", expectedSize<iffLeastLength>),
    combinedField("truncated", iffChunkCut),
};

std::optional<SignatureFacts> svxSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "FORM") && bytes.startsWith(8, "8SVX"));
}

constexpr Field kSvxFile[] = {
    fieldIn(svxHeader, be16Field("sample_rate", 12)),
    combinedField("channels", svxChannels),
    fieldIn(svxHeader, computedField("duration_seconds", svxDuration)),
    combinedField("expected_size", expectedSize<iffLeastLength>),
    combinedField("truncated", iffChunkCut),
};

// Wave audio in the other containers: RIFF's numbers big-endian, RF64's 64-bit sizes, Wave64's
// GUIDs.
std::optional<SignatureFacts> rifxSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "RIFX") && bytes.startsWith(8, "WAVE"));
}

constexpr Field kRifxFile[] = {
    textField("riff_type", 8, 4),
    fieldIn(rifxFormat, be16Field("audio_format", 0)),
    fieldIn(rifxFormat, be16Field("channels", 2)),
    fieldIn(rifxFormat, be32Field("sample_rate", 4)),
    fieldIn(rifxFormat, be16Field("bits_per_sample", 14)),
    combinedField("duration_seconds", rifxDuration),
    combinedField("expected_size", expectedSize<iffLeastLength>),
    combinedField("truncated", iffChunkCut),
};

std::optional<SignatureFacts> rf64Signature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "RF64") && bytes.startsWith(8, "WAVE"));
}

constexpr Field kRf64File[] = {
    fieldIn(waveFormat, le16Field("audio_format", 0)),
    fieldIn(waveFormat, le16Field("channels", 2)),
    fieldIn(waveFormat, le32Field("sample_rate", 4)),
    fieldIn(waveFormat, le16Field("bits_per_sample", 14)),
    combinedField("duration_seconds", rf64Duration),
    combinedField("expected_size", expectedSize<rf64LeastLength>),
    combinedField("truncated", truncatedFile<rf64LeastLength>),
};

std::optional<SignatureFacts> wave64Signature(const HeldBytes& bytes, FileReader&) { return matched(isWave64(bytes)); }

constexpr Field kWave64File[] = {
    fieldIn(wave64Format, le16Field("audio_format", 0)),
    fieldIn(wave64Format, le16Field("channels", 2)),
    fieldIn(wave64Format, le32Field("sample_rate", 4)),
    fieldIn(wave64Format, le16Field("bits_per_sample", 14)),
    combinedField("duration_seconds", wave64Duration),
    combinedField("expected_size", expectedSize<wave64LeastLength>),
    combinedField("truncated", truncatedFile<wave64LeastLength>),
};

// MPEG-4 files: sound where the movie has a sound track and no video track.
std::optional<SignatureFacts> m4aSignature(const HeldBytes& bytes, FileReader& reader) {
    if (!bytes.startsWith(4, "ftyp")) return std::nullopt;
    const std::optional<Mp4Movie> movie = mp4Movie(reader);
    return matched(movie && movie->sound && !movie->video);
}

constexpr Field kM4aFile[] = {
    textField("brand", 8, 4),
    combinedField("codec", mp4Codec),
    combinedField("sample_rate", mp4SampleRate),
    combinedField("channels", mp4Channels),
    combinedField("duration_seconds", mp4Duration),
    combinedField("title", tagValue<mp4Tags, &Tags::title>),
    combinedField("artist", tagValue<mp4Tags, &Tags::artist>),
    combinedField("album", tagValue<mp4Tags, &Tags::album>),
    combinedField("date", tagValue<mp4Tags, &Tags::date>),
};

// Any other movie: a video, or a movie of no track the catalogue knows.
std::optional<SignatureFacts> mp4Signature(const HeldBytes& bytes, FileReader& reader) {
    return matched(bytes.startsWith(4, "ftyp") && mp4Movie(reader));
}

constexpr Field kMp4File[] = {
    textField("brand", 8, 4),
};

// Sound files may begin with an ID3v2 tag, whatever follows it: what follows decides the kind.
SignatureFacts afterTag(const HeldBytes& bytes) {
    SignatureFacts facts;
    if (const std::optional<Id3Tag> tag = id3Tag(bytes)) {
        facts.version = tag->majorVersion;
        facts.dataStart = tag->length;
    }
    return facts;
}

std::optional<SignatureFacts> flacSignature(const HeldBytes& bytes, FileReader& reader) {
    const SignatureFacts facts = afterTag(bytes);
    const std::optional<HeldBytes> marker = reader.bytes(facts.dataStart, 4);
    if (!marker || !marker->startsWith(0, "fLaC")) return std::nullopt;
    return facts;
}

constexpr Field kFlacFile[] = {
    fieldIn(flacStreamInfo, computedField("sample_rate", streamInfoRate)),
    fieldIn(flacStreamInfo, computedField("channels", streamInfoChannels)),
    fieldIn(flacStreamInfo, computedField("bits_per_sample", streamInfoBits)),
    fieldIn(flacStreamInfo, computedField("duration_seconds", streamInfoDuration)),
    combinedField("title", tagValue<flacFileTags, &Tags::title>),
    combinedField("artist", tagValue<flacFileTags, &Tags::artist>),
    combinedField("album", tagValue<flacFileTags, &Tags::album>),
    combinedField("date", tagValue<flacFileTags, &Tags::date>),
};

bool oggPage(const HeldBytes& bytes) {
    const auto version = bytes.byte(4);
    return bytes.startsWith(0, "OggS") && version && *version == 0;
}

// Ogg is sound where its first stream is: Vorbis, Opus, FLAC or Speex.
std::optional<SignatureFacts> oggAudioSignature(const HeldBytes& bytes, FileReader&) {
    return matched(oggPage(bytes) && oggHoldsAudio(bytes));
}

constexpr Field kOggAudioFile[] = {
    fieldIn(oggFirstPacket, computedField("codec", oggCodecName)),
    fieldIn(oggFirstPacket, computedField("channels", oggChannels)),
    fieldIn(oggFirstPacket, computedField("sample_rate", oggSampleRate)),
    fieldIn(oggFirstPacket, computedField("input_sample_rate", oggInputSampleRate)),
    combinedField("duration_seconds", oggDuration),
    combinedField("title", tagValue<oggFileTags, &Tags::title>),
    combinedField("artist", tagValue<oggFileTags, &Tags::artist>),
    combinedField("album", tagValue<oggFileTags, &Tags::album>),
    combinedField("date", tagValue<oggFileTags, &Tags::date>),
};

// Any other Ogg stream: a video, a text, a skeleton.
std::optional<SignatureFacts> oggSignature(const HeldBytes& bytes, FileReader&) { return matched(oggPage(bytes)); }

constexpr Field kOggFile[] = {
    fieldIn(oggFirstPacket, computedField("codec", oggCodecName)),
};

std::optional<SignatureFacts> mpegSignature(const HeldBytes& bytes, FileReader& reader) {
    const SignatureFacts facts = afterTag(bytes);
    if (!mpegAudioAt(reader, facts.dataStart)) return std::nullopt;
    return facts;
}

constexpr Field kMpegFile[] = {
    combinedField("id3_version", signatureVersion),
    fieldIn(mpegFirstFrame, computedField("layer", mpegLayer)),
    fieldIn(mpegFirstFrame, computedField("sample_rate", mpegSampleRate)),
    fieldIn(mpegFirstFrame, computedField("channels", mpegChannels)),
    combinedField("bitrate_kbps", mpegAverageBitrate),
    combinedField("vbr", mpegVbr),
    combinedField("duration_seconds", mpegDuration),
    combinedField("title", tagValue<mpegTags, &Tags::title>),
    combinedField("artist", tagValue<mpegTags, &Tags::artist>),
    combinedField("album", tagValue<mpegTags, &Tags::album>),
    combinedField("date", tagValue<mpegTags, &Tags::date>),
};

// AAC audio in ADTS frames, as encoders write it bare.
std::optional<SignatureFacts> aacSignature(const HeldBytes& bytes, FileReader& reader) {
    const SignatureFacts facts = afterTag(bytes);
    if (!adtsAudioAt(reader, facts.dataStart)) return std::nullopt;
    return facts;
}

constexpr Field kAacFile[] = {
    combinedField("id3_version", signatureVersion),
    fieldIn(adtsFirstFrame, computedField("profile", adtsProfile)),
    fieldIn(adtsFirstFrame, computedField("sample_rate", adtsSampleRate)),
    fieldIn(adtsFirstFrame, computedField("channels", adtsChannels)),
    combinedField("title", tagValue<mpegTags, &Tags::title>),
    combinedField("artist", tagValue<mpegTags, &Tags::artist>),
    combinedField("album", tagValue<mpegTags, &Tags::album>),
    combinedField("date", tagValue<mpegTags, &Tags::date>),
};

// The viewer tests its signatures in this order and the first that matches decides; every
// probe at offset 0 comes before Scream Tracker's at 44. The Fast Tracker instrument's row
// stands before the module's, which takes every other file that begins with "Extended".
constexpr KindDescriptor kKinds[] = {
    {"impulse-tracker-module", "Impulse Tracker", ModuleReport, {'A', "IMPM"}, {}, nullptr, kImpulseTrackerModule},
    {"impulse-tracker-sample", "Impulse Tracker Sample", SampleReport, {'A', "IMPS"}, {}, nullptr,
     kImpulseTrackerSample},
    {"impulse-tracker-instrument", "Impulse Tracker Instrument", InstrumentReport, {'A', "IMPI"}, {}, nullptr,
     kImpulseTrackerInstrument},
    {"farandole-module", "Farandole Composer Module", GenericReport, {'A', "FAR\xFE"}, {}, nullptr,
     kFarandoleModule, structures::farandole},
    {"creative-music-file", "CMF File", GenericReport, {'A', "CTMF"}, {}, nullptr,
     kCreativeMusicFile, structures::creativeMusic},
    {"delusion-digital-music-file", "Delusion Digital Music File", GenericReport, {'A', "DDMF"}, {}, nullptr,
     kDelusionDigitalMusicFile, structures::delusion},
    {"digitrakker-module", "Digitrakker II Module", GenericReport, {'A', "DMDL"}, {}, nullptr,
     kDigitrakkerModule, structures::digitrakker},
    {"wave-file", "Microsoft Wav File", GenericReport, {'A', "RIFF"}, {}, nullptr, kWaveFile, structures::wave},
    {"au-file", "AU File", GenericReport, {'A', ".snd"}, {}, nullptr, kAuFile, structures::au},
    {"midi-file", "Midi File", GenericReport, {'A', "MThd"}, {}, nullptr, kMidiFile, structures::midi},
    {"funk-tracker-module", "Funk Tracker Module", GenericReport, {'A', "Funk"}, {}, nullptr,
     kFunkTrackerModule, structures::funkTracker},
    {"disorder-tracker-module", "Disorder Tracker II Module", GenericReport, {'B', "PLM"}, {}, nullptr,
     kDisorderTrackerModule, structures::disorderTracker},
    {"fsm-module", "FSM Module", GenericReport, {'B', "FSM"}, {}, nullptr, kFsmModule, structures::fsm},
    {"composer-669-module", "669 Module", GenericReport, {'C', "if"}, {}, nullptr,
     kComposer669Module, structures::composer669},
    {"composer-669-extended-module", "669 Extended Module", GenericReport, {'C', "JN"}, {}, nullptr,
     kComposer669Module, structures::composer669},
    {"fast-tracker-instrument", "Fast Tracker Instrument", FastTrackerInstrument, {'D', "Extended"},
     {'E', "Extended Instrume"}, nullptr, kFastTrackerInstrument, structures::fastTrackerInstrument},
    {"fast-tracker-module", "Fast Tracker module", FastTrackerModule, {'D', "Extended"}, {}, nullptr,
     kFastTrackerModule, structures::fastTrackerModule},
    {"oktalyzer-module", "Oktalyzer Module", GenericReport, {'D', "OKTASONG"}, {}, nullptr, kOktalyzerModule},
    {"creative-voice-file", "Creative Voice File", GenericReport, {'D', "Creative"}, {}, nullptr,
     kCreativeVoiceFile, structures::creativeVoice},
    {"liquid-module", "Liquid Module", GenericReport, {'D', "Liquid M"}, {}, nullptr,
     kLiquidModule, structures::liquid},
    {"ultra-tracker-module", "Ultra Tracker Module", GenericReport, {'D', "MAS_UTra"}, {}, nullptr,
     kUltraTrackerModule, structures::ultraTracker},
    {"scream-tracker-3-module", "Scream Tracker III Module", GenericReport, {'F', "SCRM"}, {}, nullptr,
     kScreamTracker3Module, structures::screamTracker3},

    {"protracker-module", "ProTracker Module", GenericReport, {}, {}, protrackerSignature, kProtrackerModule},
    {"multitracker-module", "MultiTracker Module", GenericReport, {}, {}, multitrackerSignature, kMultitrackerModule},
    {"scream-tracker-2-module", "Scream Tracker 2 Module", GenericReport, {}, {}, screamTracker2Signature,
     kScreamTracker2Module},
    {"med-module", "MED Module", GenericReport, {}, {}, medSignature, kMedModule},
    {"aiff-file", "AIFF File", GenericReport, {}, {}, aiffSignature, kAiffFile},
    {"iff-8svx-file", "8SVX Sample", GenericReport, {}, {}, svxSignature, kSvxFile},
    {"rifx-wave-file", "RIFX Wav File", GenericReport, {}, {}, rifxSignature, kRifxFile},
    {"rf64-wave-file", "RF64 Wav File", GenericReport, {}, {}, rf64Signature, kRf64File},
    {"wave64-file", "Sony Wave64 File", GenericReport, {}, {}, wave64Signature, kWave64File},
    {"flac-file", "FLAC Audio", GenericReport, {}, {}, flacSignature, kFlacFile},
    {"ogg-audio-file", "Ogg Audio", GenericReport, {}, {}, oggAudioSignature, kOggAudioFile},
    {"ogg-file", "Ogg File", GenericReport, {}, {}, oggSignature, kOggFile},
    {"mpeg-audio-file", "MPEG Audio", GenericReport, {}, {}, mpegSignature, kMpegFile},
    {"aac-file", "AAC Audio", GenericReport, {}, {}, aacSignature, kAacFile},
    {"m4a-file", "MPEG-4 Audio", GenericReport, {}, {}, m4aSignature, kM4aFile},
    {"mp4-file", "MPEG-4 File", GenericReport, {}, {}, mp4Signature, kMp4File},
};

constexpr KindDescriptor kUnknown = {"unknown", "Unknown", UnknownReport};

struct FixedTag {
    std::string_view tag;
    int channels;
};

constexpr FixedTag kFixedTags[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"M&K!", 4}, {"N.T.", 4}, {"FEST", 4}, {"FLT4", 4}, {"EXO4", 4},
    {"FLT8", 8}, {"EXO8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"CD81", 8}, {"CD61", 6},
};

std::optional<std::uint32_t> digitOf(char c) { return digitValue(static_cast<unsigned char>(c)); }

}  // namespace

std::span<const KindDescriptor> kindTable() { return kKinds; }

const KindDescriptor& unknownKind() { return kUnknown; }

std::optional<int> protrackerTagChannels(std::string_view tag) {
    if (tag.size() != 4) return std::nullopt;
    for (const FixedTag& fixed : kFixedTags) {
        if (tag == fixed.tag) return fixed.channels;
    }
    const auto first = digitOf(tag[0]);
    const auto second = digitOf(tag[1]);
    const auto last = digitOf(tag[3]);
    if (first && *first > 0 && tag.substr(1) == "CHN") return *first;
    const std::string_view letters = tag.substr(2);
    if (first && *first > 0 && second && (letters == "CH" || letters == "CN")) return *first * 10 + *second;
    if (tag.substr(0, 3) == "TDZ" && last && *last >= 1 && *last <= 3) return *last;
    if (tag.substr(0, 3) == "FA0" && last && *last >= 4 && *last <= 8) return *last;
    return std::nullopt;
}

}  // namespace modpeek
