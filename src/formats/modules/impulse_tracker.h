// Impulse Tracker's kinds, and the three headers laid on a capture. Every value that a report
// screen or a collection record shows is read here, so the two always agree.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "capture/header_record.h"
#include "formats/kinds.h"

namespace modpeek {

namespace kinds {
extern const KindDescriptor impulseTrackerModule;
extern const KindDescriptor impulseTrackerSample;
extern const KindDescriptor impulseTrackerInstrument;
}  // namespace kinds

inline constexpr int kPannedChannels = 16;

class ModuleHeader {
public:
    // The fields in the order of the slice list.
    enum Field {
        kSignature,
        kSongName,
        kHighlight,
        kOrderCount,
        kInstrumentCount,
        kSampleCount,
        kPatternCount,
        kMinorVersion,
        kMajorVersion,
        kCompatibleVersion,
        kFlags,
        kSpecialFlags,
        kGlobalVolume,
        kMixVolume,
        kInitialSpeed,
        kInitialTempo,
        kPanningSeparation,
        kPitchWheelDepth,
        kMessageLength,
        kMessageOffset,
        kReserved,
        kFirstChannelPan,  // channels 1 to 16, one byte each
        kLaterChannelPans = kFirstChannelPan + kPannedChannels,  // channels 17 to 64, all in one
    };

    explicit ModuleHeader(const HeaderRecord& record);

    // All 26 bytes of the song name, zeros included.
    std::string songName() const { return laid_.text(kSongName); }
    int majorVersion() const { return laid_.number(kMajorVersion); }
    // The order list ends with a marker that is no order: one less than the field, never
    // below none.
    int orderCount() const;
    // The entries of the order list as stored, its end marker counted: the offset tables
    // follow them.
    int storedOrderCount() const { return laid_.word(kOrderCount); }
    int instrumentCount() const { return laid_.word(kInstrumentCount); }
    int sampleCount() const { return laid_.word(kSampleCount); }
    int patternCount() const { return laid_.word(kPatternCount); }
    // The version of the tracker that wrote the file, 0x0214 for 2.14, from its two bytes.
    int trackerVersion() const { return laid_.word(kMinorVersion); }
    int compatibleVersion() const { return laid_.word(kCompatibleVersion); }
    // Bit 0 says a song message is stored, of this length at this offset.
    bool hasMessage() const { return (laid_.word(kSpecialFlags) & 1) != 0; }
    int messageLength() const { return laid_.word(kMessageLength); }
    std::uint32_t messageOffset() const { return laid_.longWord(kMessageOffset); }
    int globalVolume() const { return laid_.number(kGlobalVolume); }
    int mixVolume() const { return laid_.number(kMixVolume); }
    int initialSpeed() const { return laid_.number(kInitialSpeed); }
    int initialTempo() const { return laid_.number(kInitialTempo); }
    int panningSeparation() const { return laid_.number(kPanningSeparation); }
    int channelPan(int channel) const { return laid_.number(kFirstChannelPan + channel - 1); }
    std::array<std::uint8_t, kPannedChannels> channelPans() const;
    // The four bytes after the message offset: Impulse Tracker fills them, ModPlug Tracker left
    // them zero.
    std::uint32_t reserved() const { return laid_.longWord(kReserved); }
    // Whether any of the 64 channels has this pan.
    bool anyChannelPanIs(std::uint8_t pan) const;

    bool holdsThrough(int field) const { return laid_.holdsThrough(field); }

private:
    LaidHeader laid_;
};

class SampleHeader {
public:
    enum Field {
        kSignature,
        kDosName,
        kReserved,
        kGlobalVolume,
        kFlags,
        kDefaultVolume,
        kSampleName,
        kConvertFlags,
        kDefaultPan,
        kLength,
        kLoopBegin,
        kLoopEnd,
        kC5Speed,
        kSustainLoopBegin,
        kSustainLoopEnd,
        kSampleOffset,
        kVibratoSpeed,
        kVibratoDepth,
        kVibratoRate,
        kVibratoWaveform,
    };

    explicit SampleHeader(const HeaderRecord& record);

    std::string dosName() const { return laid_.text(kDosName); }
    std::string sampleName() const { return laid_.text(kSampleName); }
    int globalVolume() const { return laid_.number(kGlobalVolume); }
    int defaultVolume() const { return laid_.number(kDefaultVolume); }
    int vibratoSpeed() const { return laid_.number(kVibratoSpeed); }
    int vibratoDepth() const { return laid_.number(kVibratoDepth); }
    int vibratoRate() const { return laid_.number(kVibratoRate); }
    int vibratoWaveform() const { return laid_.number(kVibratoWaveform); }

    bool holdsThrough(int field) const { return laid_.holdsThrough(field); }

private:
    LaidHeader laid_;
};

// The layout with new note actions, duplicate checks and pitch-pan settings, applied to every
// instrument file whatever tracker version wrote it.
class InstrumentHeader {
public:
    enum Field {
        kSignature,
        kDosName,
        kReserved,
        kNewNoteAction,
        kDuplicateCheckType,
        kDuplicateCheckAction,
        kFadeOut,
        kPitchPanSeparation,
        kPitchPanCentre,
        kGlobalVolume,
        kDefaultPan,
        kRandomVolume,
        kRandomPanning,
        kTrackerVersionLow,
        kTrackerVersionHigh,
        kSampleCount,
        kReservedToo,
        kInstrumentName,
        kInitialFilter,
        kMidiChannel,
        kMidiProgram,
        kMidiBank,
        kFirstKeyboardByte,  // the first ten bytes of the note-to-sample table
    };
    static constexpr int kKeyboardBytes = 10;

    explicit InstrumentHeader(const HeaderRecord& record);

    std::string instrumentName() const { return laid_.text(kInstrumentName); }
    int newNoteAction() const { return laid_.number(kNewNoteAction); }
    int duplicateCheckType() const { return laid_.number(kDuplicateCheckType); }
    // A signed byte, -32 to +32 in the format.
    int pitchPanSeparation() const;
    int pitchPanCentre() const { return laid_.number(kPitchPanCentre); }
    int globalVolume() const { return laid_.number(kGlobalVolume); }

    bool holdsThrough(int field) const { return laid_.holdsThrough(field); }

private:
    LaidHeader laid_;
};

}  // namespace modpeek
