/*
 * Runs the viewer over Impulse Tracker modules, samples and instruments built in memory and checks
 * what lands on the screen, cell by cell. Each of the three demo builders returns a complete
 * header; a test overwrites single bytes at their file offsets, passes the result to runWith
 * through captureOf, and reads the painted screen back by row and column, both counted from 1.
 * Some tests also compare the collection's record of the same bytes, so screen and record can't
 * drift apart. The last test covers control codes, whose effect depends on what had been painted
 * before them.
 */
#include <gtest/gtest.h>
#include <cstring>

#include "expected_screens.h"
#include "fixtures.h"
#include "format_fixtures.h"
#include "screen_text.h"

namespace modpeek {
namespace {

using testing::captureOf;
using testing::cellsText;
using testing::byteString;
using testing::headerBytes;
using testing::impulseModule;
using testing::linesOf;
using testing::rowText;
using testing::runWith;

// The module of the acceptance example: counts, volumes and one pan byte of every kind.
std::string demoModule() {
    // The ten count bytes start at offset 32 and are little-endian pairs: orders 11 (shown as 10),
    // instruments 2, samples 3, patterns 4, then the version 0x0214, of which the screen shows the
    // 2. The five bytes from offset 48 are global volume, mix volume, speed, tempo and separation,
    // and the sixteen pan bytes start at offset 64.
    return impulseModule({"Demo song", byteString({11, 0, 2, 0, 3, 0, 4, 0, 0x14, 0x02}),
                          byteString({128, 48, 6, 125, 128}),
                          byteString({0, 32, 64, 100, 16, 200, 80, 63, 1, 121, 128, 160, 99, 101, 120, 33})});
}

TEST(ModuleReportTest, PaintsTheWholeScreen) {
    const auto run = runWith("demo.it", captureOf(demoModule()));
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> expected = {
        testing::kReportTitle,
        "",
        "┌──────────────────────────────────────────────────────┐",
        "│ Format: Impulse Tracker 2                            │",
        "│ Title: Demo song                                     │",
        "├──────────────────────────────────────────────────────┤",
        "│ Number of orders: 10       Number of instruments: 2  │",
        "│ Number of samples: 3       Number of patterns: 4     │",
        "├──────────────────────────────────────────────────────┤",
        "│ Global volume: 128         Mix Volume: 48            │",
        "│ Initial Speed: 6           Initial Tempo: 125        │",
        "├──────────────────────────────────────────────────────┤",
        "│ Panning Separation between channels: 128             │",
        "└──────────────────────────────────────────────────────┘",
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│ Panning value for channels                                                   │",
        "│                                                                              │",
        "│ Ch01: Left          Ch02: Middle        Ch03: Right         Ch04: Surround   │",
        "│ Ch05: 16            Ch06: Disabled                          Ch08: 63         │",
        "│ Ch09: 1             Ch10: Disabled      Ch11: Disabled      Ch12: Disabled   │",
        "│                                                             Ch16: 33         │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
        testing::kWebPage,
    };
    // Blank lines and trailing box sides count here, so this comparison fixes the row numbers that
    // the other module tests rely on: title in row 5, counts in rows 7 and 8, pan grid in rows 18
    // to 21. Channels 7 and 13 to 15 stay blank for the bytes 80, 99, 101 and 120.
    EXPECT_EQ(linesOf(run.plain), expected);
    EXPECT_EQ(run.screen.cursorRow(), 24);
    EXPECT_EQ(run.screen.cursorColumn(), 1);
}

// A changed field and its two readings. The value is the raw bytes written at the offset; the
// cells are the text expected from row and column on, often with a blank on either side so that a
// longer number or a shifted column would fail.
struct FieldCase {
    const char* name;
    std::size_t offset;
    std::string value;
    int row, column;
    std::string cells;
    const char* key;  // the record's key for the same field, and its value there
    long long recorded;
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

// Screen and record may differ for one field: the version bytes 0x99 0x03 are recorded whole, 3 *
// 256 + 153 = 921, while the screen shows their high byte, 3. For the orders they agree: 0xE8 0x03
// is 1000, and both give 999.
class ModuleFieldTest : public ::testing::TestWithParam<FieldCase> {};

// The screen and the collection's record read the field in one place, and show it alike.
TEST_P(ModuleFieldTest, ShowsTheFieldUnchecked) {
    const FieldCase& c = GetParam();
    std::string module = demoModule();
    // The replaced range is as long as the new value, so the later fields keep their offsets. A
    // one-byte value on a two-byte field changes its low byte and leaves the high byte of the demo
    // module.
    module.replace(c.offset, c.value.size(), c.value);
    const auto run = runWith("song.it", captureOf(module));
    EXPECT_EQ(cellsText(run.screen, c.row, c.column, static_cast<int>(c.cells.size())), c.cells);
    EXPECT_EQ(testing::recordOf(module)[c.key], c.recorded);
}

// The four counts are whole little-endian 16-bit fields; the order count is one less than its
// field (the list's end marker), never below 0, on the screen and in the record.
INSTANTIATE_TEST_SUITE_P(
    Fields, ModuleFieldTest,
    ::testing::Values(
        FieldCase{"NoOrdersShowZero", 32, byteString({0, 0}), 7, 20, " 0 ", "orders", 0},
        FieldCase{"OneOrderShowsZero", 32, byteString({1, 0}), 7, 20, " 0 ", "orders", 0},
        FieldCase{"TwoOrdersShowOne", 32, byteString({2, 0}), 7, 20, " 1 ", "orders", 1},
        FieldCase{"Orders255Show254", 32, byteString({255, 0}), 7, 20, " 254 ", "orders", 254},
        FieldCase{"Orders256Show255", 32, byteString({0, 1}), 7, 20, " 255 ", "orders", 255},
        FieldCase{"Orders1000Show999", 32, byteString({0xE8, 0x03}), 7, 20, " 999 ", "orders", 999},
        FieldCase{"Orders65535Show65534", 32, byteString({0xFF, 0xFF}), 7, 20, " 65534 ", "orders", 65534},
        FieldCase{"Instruments300Show300", 34, byteString({44, 1}), 7, 52, " 300 ", "instruments", 300},
        FieldCase{"Instruments999Show999", 34, byteString({0xE7, 0x03}), 7, 52, " 999 ", "instruments", 999},
        FieldCase{"Samples4000Show4000", 36, byteString({0xA0, 0x0F}), 8, 21, " 4000 ", "samples", 4000},
        FieldCase{"Samples300Show300", 36, byteString({44, 1}), 8, 21, " 300 ", "samples", 300},
        FieldCase{"Patterns240Show240", 38, byteString({240, 0}), 8, 49, " 240   \xB3", "patterns", 240},
        FieldCase{"Patterns256Show256", 38, byteString({0, 1}), 8, 49, " 256   \xB3", "patterns", 256},
        // Five characters from column 52: the trailing blank covers the box's side.
        FieldCase{"HundredInstrumentsReachColumn56", 34, byteString({100, 0}), 7, 52, " 100 ", "instruments", 100},
        FieldCase{"FewInstrumentsLeaveTheSide", 34, byteString({44, 0}), 7, 52, " 44 \xB3", "instruments", 44},
        FieldCase{"GlobalVolumeOutOfRange", 48, byteString({200}), 10, 17, " 200 ", "global_volume", 200},
        FieldCase{"MinorVersionNotShown", 40, byteString({0x99, 0x03}), 4, 26, " 3 ", "tracker_version", 921},
        FieldCase{"PatternsFromColumn49", 38, byteString({255}), 8, 49, " 255   \xB3", "patterns", 255},
        FieldCase{"TempoFromColumn44", 51, byteString({255}), 11, 44, " 255 ", "initial_tempo", 255},
        FieldCase{"SeparationFromColumn39", 52, byteString({255}), 13, 39, " 255 ", "panning_separation", 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleReportTest, SongNameIsAll26BytesZerosIncluded) {
    std::string module = demoModule();
    // The name occupies offsets 4 to 29. "abc" is followed by 23 zero bytes, which replace what
    // was left of "Demo song".
    module.replace(4, 26, headerBytes(26, {{0, "abc"}}));
    const auto run = runWith("song.it", captureOf(module));
    EXPECT_EQ(cellsText(run.screen, 5, 1, 12), "\xB3 Title: abc");
    // The label ends in column 9, so the name covers columns 10 to 35: "abc" up to 12 and the 23
    // zeros from 13 on. The zeros are painted as characters of code 0, not skipped or turned into
    // blanks, and the padding begins at column 36.
    EXPECT_EQ(cellsText(run.screen, 5, 13, 23), std::string(23, '\0'));
    EXPECT_EQ(cellsText(run.screen, 5, 36, 21), std::string(20, ' ') + "\xB3");
}

TEST(ModuleReportTest, AFileOfJustTheSignatureGetsTheWholeReport) {
    const auto run = runWith("tiny.it", captureOf("IMPM"));
    EXPECT_EQ(run.status, 0);
    // With 4 bytes in the file the name lies wholly past its end. Its first cell shows 0x1A and
    // the next one 0, so the byte right behind the file's end is not read as zero.
    EXPECT_EQ(cellsText(run.screen, 5, 3, 9), "Title: \x1A" + std::string(1, '\0'));
    // The fields further on read as zero: an order count of 0 isn't lowered to -1, and pan bytes
    // of 0 show as Left. The layout doesn't shrink for a short file, so the web page is still in
    // row 23.
    EXPECT_EQ(cellsText(run.screen, 7, 1, 22), "\xB3 Number of orders: 0 ");
    EXPECT_EQ(rowText(run.screen, 18), "\xB3 Ch01: Left          Ch02: Left          Ch03: Left          Ch04: Left       \xB3");
    EXPECT_EQ(rowText(run.screen, 23), testing::kWebPage);
}

// The cell is a pattern: "nn" stands for the channel's two digits, and an empty string means that
// the channel leaves its cells blank.
struct PanCase {
    int value;
    std::string cell;  // what the 14 cells from the channel's column show
};

void PrintTo(const PanCase& c, std::ostream* out) { *out << "pan " << c.value; }

class PanningGridTest : public ::testing::TestWithParam<PanCase> {};

TEST_P(PanningGridTest, EveryChannelShowsItsByte) {
    const PanCase& c = GetParam();
    std::string module = demoModule();
    // One value in the sixteen pan bytes at once, so each grid position is tested with it. Values
    // above 127 must be read as unsigned: 160 and 255 show Disabled, as 121 and 128 do.
    module.replace(64, 16, std::string(16, static_cast<char>(c.value)));
    const auto run = runWith("song.it", captureOf(module));
    for (int channel = 1; channel <= 16; ++channel) {
        // The grid has four channels to a row, 20 columns apart. Channel 6 gives row 18 + 5 / 4 =
        // 19 and column 3 + 20 * 1 = 23; channel 16 gives row 21 and column 63.
        const int row = 18 + (channel - 1) / 4, column = 3 + 20 * ((channel - 1) % 4);
        std::string expected = c.cell;
        // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) of "0" + std::string.
        std::string number = channel < 10 ? "0" : "";
        number += std::to_string(channel);
        // Positions 2 and 3 hold the "nn". An empty pattern has no such positions, and replace
        // would throw std::out_of_range on it.
        if (!expected.empty()) expected.replace(2, 2, number);
        // 14 cells are the width of the longest entries, "Chnn: Surround" and "Chnn: Disabled".
        // Padding shorter ones with blanks also proves that nothing is left over behind them.
        expected.resize(14, ' ');
        EXPECT_EQ(cellsText(run.screen, row, column, 14), expected) << "channel " << channel;
    }
    EXPECT_EQ(rowText(run.screen, 16), "\xB3 Panning value for channels" + std::string(51, ' ') + "\xB3");
}

// The values sit on both sides of each border: 0 to 64 show a word or the number, 65 to 99
// nothing, 100 Surround, 101 to 120 nothing again, and 121 upwards Disabled.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PanningGridTest,
    ::testing::Values(PanCase{0, "Chnn: Left"}, PanCase{1, "Chnn: 1"}, PanCase{31, "Chnn: 31"},
                      PanCase{32, "Chnn: Middle"}, PanCase{33, "Chnn: 33"}, PanCase{63, "Chnn: 63"},
                      PanCase{64, "Chnn: Right"}, PanCase{65, ""}, PanCase{99, ""},
                      PanCase{100, "Chnn: Surround"}, PanCase{101, ""}, PanCase{120, ""},
                      PanCase{121, "Chnn: Disabled"}, PanCase{128, "Chnn: Disabled"},
                      PanCase{160, "Chnn: Disabled"}, PanCase{255, "Chnn: Disabled"}));

TEST(PanningGridTest, ChannelsReadTheirOwnOffsets) {
    std::string module = demoModule();
    module.replace(64, 16, std::string(16, '\x50'));  // 80: a blank cell
    // Channel n reads offset 63 + n, so 68 is channel 5 and 79 is channel 16. With the other
    // channels blank, a value read from a neighbour's offset would show up in the wrong place or
    // not at all.
    module[68] = 5;
    module[79] = 16;
    const auto run = runWith("song.it", captureOf(module));
    EXPECT_EQ(rowText(run.screen, 19), "\xB3 Ch05: 5" + std::string(70, ' ') + "\xB3");
    EXPECT_EQ(rowText(run.screen, 21), "\xB3" + std::string(61, ' ') + "Ch16: 16" + std::string(9, ' ') + "\xB3");
}

// A row of the 67-column boxes of the sample and instrument reports, closed by their side.
const std::string side = "\xB3";
// The text may have 66 bytes at most, one for each cell before the side in column 67. The
// subtraction is unsigned, so a longer text would ask for a huge string and throw instead of
// giving a wrong row.
std::string closed(const std::string& text) { return text + std::string(66 - text.size(), ' ') + side; }

std::string kickSample() {
    // Offset 17 holds the global volume 64 and offset 19 the default volume 48. The name starts at
    // 20, and from 76 on come vibrato speed 4, depth 8, rate 2 and the waveform code 2, which is
    // shown as "Square wave".
    return headerBytes(128, {{0, "IMPS"}, {17, byteString({64, 0, 48})}, {20, "Bass kick"}, {76, byteString({4, 8, 2, 2})}});
}

TEST(SampleReportTest, PaintsTheBoxTheFileNameAndTheWebPage) {
    const auto run = runWith("kick.its", captureOf(kickSample()));
    EXPECT_EQ(rowText(run.screen, 3), "\xDA" + std::string(65, '\xC4') + "\xBF");
    EXPECT_EQ(rowText(run.screen, 4), closed(side + " Format: Impulse Tracker Sample"));
    EXPECT_EQ(rowText(run.screen, 5), closed(side + " DosName: kick.its"));
    // The description is 26 characters wide, so the 9 of "Bass kick" are followed by 17 zeros
    // before the blanks begin.
    EXPECT_EQ(rowText(run.screen, 6), closed(side + " Description: Bass kick" + std::string(17, '\0')));
    EXPECT_EQ(rowText(run.screen, 7), "\xC3" + std::string(65, '\xC4') + "\xB4");
    EXPECT_EQ(rowText(run.screen, 8), closed(side + " Global volume: 64           Default volume: 48"));
    EXPECT_EQ(rowText(run.screen, 9), closed(side + " Vibrato speed: 4            Vibrato depth: 8"));
    EXPECT_EQ(rowText(run.screen, 10), side + " Vibrato rate: 2             Vibrato wave form type: Square wave " + side);
    EXPECT_EQ(rowText(run.screen, 11), "\xC0" + std::string(65, '\xC4') + "\xD9");
    EXPECT_EQ(rowText(run.screen, 12), "");
    EXPECT_EQ(run.screen.cell(12, 1).code, ' ');
    EXPECT_EQ(rowText(run.screen, 13), testing::kWebPage);
    EXPECT_EQ(run.screen.cursorRow(), 14);
}

struct CodeCase {
    int code;
    std::string text;
};

void PrintTo(const CodeCase& c, std::ostream* out) { *out << "code " << c.code; }

class WaveformTest : public ::testing::TestWithParam<CodeCase> {};

// Codes 0 to 3 have a text. Beyond them the byte itself is painted as one character, so 4 and 255
// must appear as the characters 0x04 and 0xFF, not as numbers. The label takes 25 cells from
// column 30 on, which is where the count of 25 comes from.
TEST_P(WaveformTest, ShowsItsTextOrItsCharacter) {
    std::string sample = kickSample();
    sample[79] = static_cast<char>(GetParam().code);
    const auto run = runWith("kick.its", captureOf(sample));
    const std::string& text = GetParam().text;
    EXPECT_EQ(cellsText(run.screen, 10, 30, 25 + static_cast<int>(text.size())),
              " Vibrato wave form type: " + text);
}

INSTANTIATE_TEST_SUITE_P(Codes, WaveformTest,
                         ::testing::Values(CodeCase{0, "Sine wave"}, CodeCase{1, "Ramp down"},
                                           CodeCase{2, "Square wave"}, CodeCase{3, "Random"},
                                           CodeCase{4, "\x04"}, CodeCase{255, "\xFF"}));

TEST(SampleReportTest, LongArgumentsRunIntoTheBoxOrMoveByTheFitRule) {
    // The side and the label fill 11 cells, so a name of 69 characters ends exactly in column 80.
    // The box's right side then replaces the character in column 67: 55 stay inside the box and 13
    // outside, 55 + 1 + 13 = 69.
    const std::string name69(69, 'n');
    const auto run69 = runWith(name69, captureOf(kickSample()));
    EXPECT_EQ(rowText(run69.screen, 5), "\xB3 DosName: " + std::string(55, 'n') + "\xB3" + std::string(13, 'n'));
    // One character more needs 81 cells and no longer fits the row. Row 5 is then left with its
    // right side alone, and the line appears a row lower, where later painting covers the part
    // inside the box. The Z tells the last character apart from the others.
    const std::string name70 = std::string(69, 'n') + "Z";
    const auto run70 = runWith(name70, captureOf(kickSample()));
    EXPECT_EQ(rowText(run70.screen, 5), std::string(66, ' ') + "\xB3");
    EXPECT_EQ(run70.screen.cell(7, 1).code, 0xC3);  // the separator covers the wrapped rest
    EXPECT_EQ(cellsText(run70.screen, 6, 68, 13), std::string(13, 'n'));  // beyond the box
}

std::string pianoInstrument() {
    // Offset 17 is the new note action, 3 for "Note fade", and 18 the duplicate check, 1 for
    // "Note". The bytes from 22 on are the separation, where 224 means 224 - 256 = -32, the centre
    // 60 and the global volume 128. The name starts at offset 32.
    return headerBytes(554, {{0, "IMPI"}, {17, byteString({3, 1})}, {22, byteString({224, 60, 128})}, {32, "Grand piano 1"}});
}

TEST(InstrumentReportTest, PaintsTheBoxAndTheWebPage) {
    const auto run = runWith("piano.iti", captureOf(pianoInstrument()));
    EXPECT_EQ(rowText(run.screen, 3), "\xDA" + std::string(65, '\xC4') + "\xBF");
    EXPECT_EQ(rowText(run.screen, 4), closed(side + " Format: Impulse Tracker Instrument"));
    EXPECT_EQ(rowText(run.screen, 5), closed(side + " Instrument Name: Grand piano 1" + std::string(13, '\0')));
    EXPECT_EQ(rowText(run.screen, 6), "\xC3" + std::string(65, '\xC4') + "\xB4");
    EXPECT_EQ(rowText(run.screen, 7), closed(side + " New Note Action: Note fade  Duplicate Check Type: Note"));
    EXPECT_EQ(rowText(run.screen, 8), closed(side + " Pitch-Pan Separation:-32    Pith-Pan Center: 60"));
    EXPECT_EQ(rowText(run.screen, 9), closed(side + " Global Volumen: 128"));
    EXPECT_EQ(rowText(run.screen, 10), "\xC0" + std::string(65, '\xC4') + "\xD9");
    EXPECT_EQ(rowText(run.screen, 11), "");
    EXPECT_EQ(rowText(run.screen, 12), testing::kWebPage);
    EXPECT_EQ(run.screen.cursorRow(), 13);
}

struct ActionCase {
    int newNoteAction, duplicateCheck;
    std::string row7;  // from column 20
};

void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.newNoteAction << "/" << c.duplicateCheck; }

class InstrumentCodeTest : public ::testing::TestWithParam<ActionCase> {};

// Both codes have texts for 0 to 3 and are painted as a single character beyond that, here 4 and
// 200. The second label stays in column 31 however short the first text is: "Cut" is followed by 8
// blanks, the lone character by 10.
TEST_P(InstrumentCodeTest, ShowsTextsOrCharacters) {
    std::string instrument = pianoInstrument();
    instrument[17] = static_cast<char>(GetParam().newNoteAction);
    instrument[18] = static_cast<char>(GetParam().duplicateCheck);
    const auto run = runWith("piano.iti", captureOf(instrument));
    const std::string& row7 = GetParam().row7;
    EXPECT_EQ(cellsText(run.screen, 7, 20, static_cast<int>(row7.size())), row7);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, InstrumentCodeTest,
    ::testing::Values(ActionCase{0, 0, "Cut        Duplicate Check Type: Off"},
                      ActionCase{1, 1, "Continue   Duplicate Check Type: Note"},
                      ActionCase{2, 2, "Note Off   Duplicate Check Type: Sample"},
                      ActionCase{3, 3, "Note fade  Duplicate Check Type: Instrument"},
                      ActionCase{4, 200, "\x04          Duplicate Check Type: \xC8"}));

// The separation is a signed byte; the centre and the volume are shown as stored, on the
// screen and in the record.
TEST(InstrumentReportTest, SeparationIsSignedTheOtherNumbersUnsigned) {
    struct Separation {
        int stored;
        const char* shown;
        int recorded;
    };
    // The values include both ends of the signed range, 0x80 for -128 and 0x7F for 127. A minus
    // sign takes the place of the blank before a positive number, so "-32 " and " 32 " both start
    // in column 24.
    const Separation separations[] = {{0xE0, "-32 ", -32}, {0xFF, "-1 ", -1},     {0x00, " 0 ", 0},
                                      {0x20, " 32 ", 32},  {0x80, "-128 ", -128}, {0x7F, " 127 ", 127}};
    for (const auto& [stored, shown, recorded] : separations) {
        std::string instrument = pianoInstrument();
        instrument[22] = static_cast<char>(stored);
        // 200 lies above 127, so the centre and the volume would turn into -56 if they were read
        // as signed like their neighbour.
        instrument[23] = static_cast<char>(200);
        instrument[24] = static_cast<char>(200);
        const auto run = runWith("piano.iti", captureOf(instrument));
        EXPECT_EQ(cellsText(run.screen, 8, 24, static_cast<int>(std::strlen(shown))), shown) << stored;
        EXPECT_EQ(cellsText(run.screen, 8, 47, 5), " 200 ");
        EXPECT_EQ(cellsText(run.screen, 9, 18, 5), " 200 ");
        const Record record = testing::recordOf(instrument);
        EXPECT_EQ(record["pitch_pan_separation"], recorded) << stored;
        EXPECT_EQ(record["pitch_pan_center"], 200);
        EXPECT_EQ(record["global_volume"], 200);
    }
}

TEST(InstrumentReportTest, ShortFileStillGetsEveryField) {
    const auto run = runWith("tiny.iti", captureOf("IMPI"));
    // The action byte lies past the end of this 4-byte file and reads as 0, which is the code for
    // "Cut". The name's first cells are zeros for the same reason.
    EXPECT_EQ(cellsText(run.screen, 7, 1, 22), "\xB3 New Note Action: Cut");
    EXPECT_EQ(cellsText(run.screen, 5, 20, 2), std::string(2, '\0'));
}

// A control code in a header's text acts on the screen as the report paints it: a carriage
// return ends the text's row, and a form feed clears all that was painted before it.
TEST(ReportTest, ControlCodesInATextActOnTheScreen) {
    // One stretch of the screen to compare. When the column is 0 the count isn't used.
    struct Cells {
        int row;
        int column;  // 0: the whole row, trailing blanks dropped
        int count;
        std::string text;
    };
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        std::vector<Cells> shown;
    };
    // Overwrites in place, so the header keeps its length and the fields behind the text their
    // offsets. The header is taken by value, which leaves the caller's own string as it was.
    const auto with = [](std::string bytes, std::size_t at, const std::string& text) {
        return bytes.replace(at, text.size(), text);
    };
    // What survives a form feed tells the painting order. In the sample report the bottom border
    // comes after the waveform and is still there, while in the instrument report it was painted
    // before the action code and is gone. The text after the code goes on from the top left: a
    // name of 26 bytes with the form feed as its third leaves 23 zeros in row 1.
    const Case cases[] = {
        {"CR in a song name", "song.it", with(demoModule(), 4, headerBytes(26, {{0, "ab\rcd"}})),
         {{5, 0, 0, "\xB3 Title: ab" + std::string(44, ' ') + "\xB3"}, {6, 0, 0, "\xC3" + std::string(54, '\xC4') + "\xB4"}}},
        {"FF in a song name", "song.it", with(demoModule(), 4, headerBytes(26, {{0, "ab\x0C"}})),
         {{1, 1, 23, std::string(23, '\0')},  // the name's rest
          {3, 0, 0, ""}, {4, 0, 0, ""},        // the top border went with the clear
          {5, 0, 0, "\xB3" + std::string(54, ' ') + "\xB3"}}},
        {"CR in a sample name", "kick.its", with(kickSample(), 20, headerBytes(26, {{0, "ab\rcd"}})),
         {{6, 1, 18, "\xB3 Description: ab "}, {7, 0, 0, "\xC3" + std::string(65, '\xC4') + "\xB4"}}},
        {"FF as a waveform", "kick.its", with(kickSample(), 79, "\x0C"),
         {{1, 0, 0, ""}, {3, 0, 0, ""}, {10, 0, 0, std::string(66, ' ') + "\xB3"},
          {11, 0, 0, "\xC0" + std::string(65, '\xC4') + "\xD9"}, {13, 0, 0, testing::kWebPage}}},
        {"FF as a new note action", "piano.iti", with(pianoInstrument(), 17, "\x0C"),
         {{1, 0, 0, ""}, {3, 0, 0, ""}, {10, 0, 0, ""},  // the frame's bottom went with the clear
          {7, 0, 0, std::string(29, ' ') + " Duplicate Check Type: Note"},
          {8, 1, 27, "\xB3 Pitch-Pan Separation:-32 "}, {12, 0, 0, testing::kWebPage}}},
    };
    for (const Case& c : cases) {
        const auto run = runWith(c.name, captureOf(c.bytes));
        for (const Cells& cells : c.shown) {
            const std::string text = cells.column == 0 ? rowText(run.screen, cells.row)
                                                       : cellsText(run.screen, cells.row, cells.column, cells.count);
            EXPECT_EQ(text, cells.text) << c.what << ", row " << cells.row;
        }
    }
}

}  // namespace
}  // namespace modpeek
