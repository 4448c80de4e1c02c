/*
 * Composes the screen's cursor, item and line-end calls into whole statements; the placed forms
 * move the cursor first, so a position the screen refuses throws before anything is printed.
 */
#include "screen/statement.h"

namespace modpeek {

std::string boxEdge(char left, char right, int width) {
    // The width must be at least 1, as front and back need a character; at 1 only `right` remains.
    std::string edge(static_cast<std::size_t>(width), box::kHorizontal);
    edge.front() = left;
    edge.back() = right;
    return edge;
}

void printLine(TextScreen& screen, std::string_view text) {
    screen.printText(text);
    screen.endLine();
}

void printLine(TextScreen& screen, std::string_view label, int number) {
    // After a 78-character label from column 1, the number 5 goes out as " 5 " on the next row.
    screen.printText(label);
    screen.printNumber(number);
    screen.endLine();
}

void printAt(TextScreen& screen, int row, int column, std::string_view text) {
    screen.moveCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
    printLine(screen, text);
}

void printAt(TextScreen& screen, int row, int column, std::string_view label, int number) {
    screen.moveCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
    printLine(screen, label, number);
}

std::string joined(std::string_view label, std::string_view value) {
    std::string text(label);
    text += value;
    return text;
}

}  // namespace modpeek
