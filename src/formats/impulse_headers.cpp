/*
 * Lays the fields of three kinds of header over a header record, each from a list of field widths
 * that is turned into slices at compile time. The constructors only bind a record to its slices;
 * the accessors then read single fields by enum name and adjust the stored number where it is not
 * yet the value wanted.
 */
#include "formats/impulse_headers.h"

#include <algorithm>
#include <array>

namespace modpeek {
namespace {

// Each list of widths has exactly one entry for each field of its header's enum.
constexpr auto kModuleHeaderWidths = std::to_array({
    4, 26, 2, 2, 2, 2, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2, 4, 4,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 48,
});
// The assert compares counts alone, so the order of the widths must be kept in step with the enum
// by hand. These add up to 128 bytes.
static_assert(kModuleHeaderWidths.size() == ModuleHeader::kLaterChannelPans + 1);
constexpr auto kModuleHeaderSlices = laidSlices(kModuleHeaderWidths);

constexpr auto kSampleHeaderWidths = std::to_array({4, 12, 1, 1, 1, 1, 26, 1, 1, 4,
                                                    4, 4,  4, 4, 4, 4, 1,  1, 1, 1});
static_assert(kSampleHeaderWidths.size() == SampleHeader::kVibratoWaveform + 1);
constexpr auto kSampleHeaderSlices = laidSlices(kSampleHeaderWidths);

constexpr auto kInstrumentHeaderWidths = std::to_array({4, 12, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                        1, 26, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
// The enum names only the first keyboard byte; the others follow it as fields of one byte each.
static_assert(kInstrumentHeaderWidths.size() ==
              InstrumentHeader::kFirstKeyboardByte + InstrumentHeader::kKeyboardBytes);
constexpr auto kInstrumentHeaderSlices = laidSlices(kInstrumentHeaderWidths);

}  // namespace

ModuleHeader::ModuleHeader(const HeaderRecord& record) : laid_(record, kModuleHeaderSlices) {}

// The stored count is one more than the count returned: 33 gives 32, and a stored 0 is held at 0
// instead of becoming -1.
int ModuleHeader::orderCount() const { return std::max(0, laid_.word(kOrderCount) - 1); }

std::array<std::uint8_t, kPannedChannels> ModuleHeader::channelPans() const {
    std::array<std::uint8_t, kPannedChannels> pan{};
    for (int channel = 1; channel <= kPannedChannels; ++channel) {
        // Channels count from 1 and the array from 0, so channel 1 fills pan[0].
        pan[channel - 1] = static_cast<std::uint8_t>(channelPan(channel));
    }
    return pan;
}

bool ModuleHeader::anyChannelPanIs(std::uint8_t pan) const {
    const auto pans = channelPans();
    // The later channels' pans are one wide field, searched as characters, hence the cast of the
    // pan to char.
    return std::find(pans.begin(), pans.end(), pan) != pans.end() ||
           laid_.text(kLaterChannelPans).find(static_cast<char>(pan)) != std::string::npos;
}

SampleHeader::SampleHeader(const HeaderRecord& record) : laid_(record, kSampleHeaderSlices) {}

InstrumentHeader::InstrumentHeader(const HeaderRecord& record)
    : laid_(record, kInstrumentHeaderSlices) {}

int InstrumentHeader::pitchPanSeparation() const {
    // The byte is signed: a stored 0xE0 is read as -32, not 224.
    return static_cast<std::int8_t>(laid_.number(kPitchPanSeparation));
}

}  // namespace modpeek
