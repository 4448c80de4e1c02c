/*
 * Paints the report of an Impulse Tracker module from one fresh capture of its header. The slices
 * feed two parts of the screen: the box of counts, volumes and speeds on rows 3 to 14, and the
 * panning grid below it. Both work from the same laid header, so the file is captured once here.
 */
#include "impulse/module_report.h"

#include "driver/title.h"
#include "impulse/channel_panning.h"
#include "screen/frame.h"
#include "screen/statement.h"

namespace modpeek {
namespace {

// The module header's fields, in the order of its slice list.
enum ModuleField {
    // Each enumerator is an index into kModuleHeaderWidths, so the two lists must keep the same
    // order and length up to the pans.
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
    // Index 21; the channels after it have no names of their own and are reached by adding 0 to
    // 15, up to index 36, the last slice.
    kFirstChannelPan,  // channels 1 to 16, one byte each
};

constexpr int kModuleHeaderWidths[] = {
    4, 26, 2, 2, 2, 2, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 2, 4, 4,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

// Also the column of the right side, which the rows below give as a literal 56; a change of width
// has to reach them too.
constexpr int kBoxWidth = 56;

// Every row is placed by its own coordinates. Rows with two values start the second at column 30,
// and the right side is painted separately at column 56.
void paintBox(TextScreen& screen, const LaidHeader& header) {
    using box::kSide;
    const std::string separator = boxEdge(box::kLeftTee, box::kRightTee, kBoxWidth);
    printAt(screen, 3, 1, boxEdge(box::kTopLeft, box::kTopRight, kBoxWidth));
    printAt(screen, 4, 1, "\xB3 Format: Impulse Tracker", header.number(kMajorVersion));
    printAt(screen, 4, 56, kSide);
    // The seven characters of the label put the name at column 10, so its 26 bytes end at column
    // 35, well short of the side.
    printAt(screen, 5, 3, joined("Title: ", header.text(kSongName)));
    printAt(screen, 5, 56, kSide);
    printAt(screen, 5, 1, kSide);
    printAt(screen, 6, 1, separator);
    // The field holds the number of orders; the count shown is one less, -1 for none.
    printAt(screen, 7, 1, "\xB3 Number of orders:", header.number(kOrderCount) - 1);
    printAt(screen, 7, 56, kSide);
    printAt(screen, 7, 30, "Number of instruments:", header.number(kInstrumentCount));
    printAt(screen, 8, 1, "\xB3 Number of samples:", header.number(kSampleCount));
    printAt(screen, 8, 56, kSide);
    printAt(screen, 8, 30, "Number of patterns:", header.number(kPatternCount));
    printAt(screen, 9, 1, separator);
    printAt(screen, 10, 1, "\xB3 Global volume:", header.number(kGlobalVolume));
    printAt(screen, 10, 56, kSide);
    printAt(screen, 10, 30, "Mix Volume:", header.number(kMixVolume));
    printAt(screen, 11, 1, "\xB3 Initial Speed:", header.number(kInitialSpeed));
    printAt(screen, 11, 56, kSide);
    printAt(screen, 11, 30, "Initial Tempo:", header.number(kInitialTempo));
    printAt(screen, 12, 1, separator);
    printAt(screen, 13, 1, "\xB3 Panning Separation between channels:",
            header.number(kPanningSeparation));
    printAt(screen, 13, 56, kSide);
    printAt(screen, 14, 1, boxEdge(box::kBottomLeft, box::kBottomRight, kBoxWidth));
}

// Gathers the pan bytes unchanged, channel 1 at index 0; what a value means, such as 32 for the
// middle, is decided by showChannelPanning.
std::array<std::uint8_t, kPannedChannels> channelPan(const LaidHeader& header) {
    std::array<std::uint8_t, kPannedChannels> pan{};
    for (int channel = 0; channel < kPannedChannels; ++channel) {
        pan[channel] = static_cast<std::uint8_t>(header.number(kFirstChannelPan + channel));
    }
    return pan;
}

}  // namespace

void showModuleReport(TextScreen& screen, const ExaminedFile& file, const HeaderCapture& capture) {
    const LaidHeader header(capture(file.path), kModuleHeaderWidths);
    showTitle(screen);
    paintBox(screen, header);
    showChannelPanning(screen, channelPan(header));
    printAt(screen, 16, 1, "  Panning value for channels");
    // The frame takes rows 15 to 22 over the full 80 columns, around the heading on row 16 and the
    // grid on rows 18 to 21, which are already on the screen.
    drawFrame(screen, 15, 1, 22, 80, 7, 7, 0);
    printAt(screen, 23, 1, kWebPageLine);
}

}  // namespace modpeek
