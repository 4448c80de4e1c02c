// Reading a painted screen back as text, for the tests.
#pragma once

#include <string>

#include "screen/text_screen.h"

namespace modpeek::testing {

// The codes of one row, trailing blanks removed.
inline std::string rowText(const TextScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
        text += static_cast<char>(screen.cell(row, column).code);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The codes of a run of cells on one row.
inline std::string cellsText(const TextScreen& screen, int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(screen.cell(row, column + i).code);
    return text;
}

struct Cursor {
    int row;
    int column;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

inline Cursor cursorOf(const TextScreen& screen) {
    return Cursor{screen.cursorRow(), screen.cursorColumn()};
}

inline std::ostream& operator<<(std::ostream& out, const Cursor& cursor) {
    return out << "(" << cursor.row << ", " << cursor.column << ")";
}

}  // namespace modpeek::testing
