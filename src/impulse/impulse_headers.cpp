/*
 * Lays the module, sample and instrument headers of Impulse Tracker over a captured record. Each
 * constructor pairs the record with a list of slice widths, and the accessors read fields by their
 * place in that list.
 */
#include "impulse/impulse_headers.h"

#include <algorithm>

namespace modpeek {
namespace {

// Each slice starts where the one before it ends, so a wrong width shifts every later field. The
// first 21 take 64 bytes, which puts the sixteen pan bytes at offsets 64 to 79.
constexpr int kModuleHeaderWidths[] = {
    4, 26, 2, 2, 2, 2, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2, 4, 4,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

constexpr int kSampleHeaderWidths[] = {4, 12, 1, 1, 1, 1, 26, 1, 1, 4,
                                       4, 4,  4, 4, 4, 4, 1,  1, 1, 1};

constexpr int kInstrumentHeaderWidths[] = {4, 12, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                           1, 26, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

}  // namespace

ModuleHeader::ModuleHeader(const HeaderRecord& record) : laid_(record, kModuleHeaderWidths) {}

// One less than the stored number, held at zero: 5 gives 4, and both 1 and 0 give 0.
int ModuleHeader::orderCount() const { return std::max(0, laid_.word(kOrderCount) - 1); }

std::array<std::uint8_t, kPannedChannels> ModuleHeader::channelPans() const {
    std::array<std::uint8_t, kPannedChannels> pan{};
    for (int channel = 1; channel <= kPannedChannels; ++channel) {
        pan[channel - 1] = static_cast<std::uint8_t>(channelPan(channel));
    }
    return pan;
}

SampleHeader::SampleHeader(const HeaderRecord& record) : laid_(record, kSampleHeaderWidths) {}

InstrumentHeader::InstrumentHeader(const HeaderRecord& record)
    : laid_(record, kInstrumentHeaderWidths) {}

int InstrumentHeader::pitchPanSeparation() const {
    // Read as two's complement: 224 gives -32, and 16 stays 16.
    return static_cast<std::int8_t>(laid_.number(kPitchPanSeparation));
}

}  // namespace modpeek
