// The PC text console that every screen of the program is painted on: 25 rows of 80 cells of
// code page 437 characters, a cursor and a current attribute. It is a model only; a renderer
// puts it on a terminal or into a pipe once the program has painted it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace modpeek {

// Colours are those of the 16-colour PC text palette (0 black ... 7 light grey ... 15 white).
struct TextAttribute {
    std::uint8_t foreground = 7;  // 0 to 15
    std::uint8_t background = 0;  // 0 to 7
    bool blink = false;

    friend bool operator==(const TextAttribute&, const TextAttribute&) = default;
};

struct ScreenCell {
    std::uint8_t code = ' ';
    TextAttribute attribute;

    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

class TextScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;

    void clearScreen();
    void moveCursor(std::int16_t row, std::int16_t column);
    void setColour(std::int16_t foreground, std::int16_t background);
    void printText(std::string_view text);
    // Any value from -65535 to 65535: a whole 16-bit count, or a signed byte.
    void printNumber(std::int32_t value);
    void endLine();

    // Rows and columns are 1-based, as everywhere on this screen.
    const ScreenCell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    TextAttribute attribute() const { return attribute_; }
    // Whether a code 7 was printed: the renderer rings the bell once for all of them.
    bool bellRung() const { return bell_; }

private:
    void beginItem(std::size_t length);
    void writeCharacter(std::uint8_t code);
    void writeTab();
    void cursorRight();
    void cursorLeft();
    void newLine();
    void scroll();
    ScreenCell blank() const { return ScreenCell{' ', attribute_}; }

    using Row = std::array<ScreenCell, kColumns>;
    std::array<Row, kRows> cells_{};
    int row_ = 1;
    int column_ = 1;
    TextAttribute attribute_;
    bool bell_ = false;
};

}  // namespace modpeek
