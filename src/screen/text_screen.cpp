#include "screen/text_screen.h"

#include <string>

#include "capture/app_error.h"
#include "screen/keyboard_break.h"

namespace modpeek {
namespace {

constexpr int kBadCall = 5;  // an argument out of range for a screen operation
constexpr int kTabWidth = 8;
// The last row that scrolls; row 25 below it never moves.
constexpr int kScrollBottom = TextScreen::kRows - 1;

enum Control : std::uint8_t {
    kBell = 7,
    kTab = 9,
    kLineFeed = 10,
    kHome = 11,
    kFormFeed = 12,
    kCarriageReturn = 13,
    kCursorRight = 28,
    kCursorLeft = 29,
    kCursorUp = 30,
    kCursorDown = 31,
};

// A sign position, the digits and a trailing blank: 5 is " 5 ", -1 is "-1 ".
std::string numberText(int value) {
    std::string text(1, value < 0 ? '-' : ' ');
    text += std::to_string(value < 0 ? -value : value);
    text += ' ';
    return text;
}

}  // namespace

void TextScreen::clearScreen() {
    for (Row& row : cells_) row.fill(blank());
    row_ = 1;
    column_ = 1;
}

void TextScreen::moveCursor(std::int16_t row, std::int16_t column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) throw AppError(kBadCall);
    row_ = row;
    column_ = column;
}

void TextScreen::setColour(std::int16_t foreground, std::int16_t background) {
    // A bad background fails only after the foreground has taken effect.
    if (foreground < 0 || foreground > 31) throw AppError(kBadCall);
    attribute_.foreground = static_cast<std::uint8_t>(foreground % 16);
    attribute_.blink = foreground >= 16;
    if (background < 0 || background > 15) throw AppError(kBadCall);
    attribute_.background = static_cast<std::uint8_t>(background % 8);
}

void TextScreen::printText(std::string_view text) {
    beginItem(text.size());
    for (char c : text) writeCharacter(static_cast<std::uint8_t>(c));
}

void TextScreen::printNumber(std::int32_t value) {
    const std::string text = numberText(value);
    beginItem(text.size());
    for (char c : text) writeCharacter(static_cast<std::uint8_t>(c));
}

void TextScreen::endLine() { newLine(); }

// The fit rule: an item that would run past column 80 starts on a fresh row, even from
// column 1, so an item longer than a row never begins mid-row.
void TextScreen::beginItem(std::size_t length) {
    if (keyboardBreakRequested()) throw KeyboardBreak{};
    if (length == 0) return;
    if (static_cast<std::size_t>(column_ - 1) + length > kColumns) newLine();
}

void TextScreen::writeCharacter(std::uint8_t code) {
    switch (code) {
        case kBell: bell_ = true; return;
        case kTab: writeTab(); return;
        case kLineFeed:
        case kCarriageReturn: newLine(); return;
        case kHome: row_ = 1, column_ = 1; return;
        case kFormFeed: clearScreen(); return;
        case kCursorRight: cursorRight(); return;
        case kCursorLeft: cursorLeft(); return;
        case kCursorUp: row_ = row_ > 1 ? row_ - 1 : 1; return;
        case kCursorDown: row_ = row_ < kScrollBottom ? row_ + 1 : row_; return;
        default: break;
    }
    cells_[row_ - 1][column_ - 1] = ScreenCell{code, attribute_};
    // There is no pending wrap: a glyph in column 80 puts the cursor on the next row at once.
    if (column_ == kColumns) {
        newLine();
    } else {
        ++column_;
    }
}

void TextScreen::writeTab() {
    const int blanks = kTabWidth - (column_ - 1) % kTabWidth;
    for (int i = 0; i < blanks; ++i) writeCharacter(' ');
}

void TextScreen::cursorRight() {
    if (column_ < kColumns) {
        ++column_;
    } else if (row_ < kScrollBottom) {
        // From column 80 the cursor goes on to the next row, as a PC console's does; it never
        // scrolls, so on rows 24 and 25 it stays put.
        ++row_;
        column_ = 1;
    }
}

void TextScreen::cursorLeft() {
    if (column_ > 1) {
        --column_;
    } else if (row_ > 1) {
        --row_;
        column_ = kColumns;
    }
}

void TextScreen::newLine() {
    column_ = 1;
    if (row_ < kScrollBottom) {
        ++row_;
    } else {
        scroll();
        row_ = kScrollBottom;
    }
}

void TextScreen::scroll() {
    for (int r = 1; r < kScrollBottom; ++r) cells_[r - 1] = cells_[r];
    cells_[kScrollBottom - 1].fill(blank());
}

}  // namespace modpeek
