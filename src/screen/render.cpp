#include "screen/render.h"

#include <algorithm>
#include <optional>

#include "text/cp437.h"

namespace modpeek {
namespace {

constexpr char kEscape[] = "\x1b[";

// The PC palette orders blue before red; the terminal's eight colours order red first.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool looksBlank(std::uint8_t code) { return code == 0 || code == ' '; }

// A cell the terminal's clear already shows: a blank in the colours drawn as its defaults.
bool isEmpty(const ScreenCell& cell) {
    return looksBlank(cell.code) && cell.attribute == TextAttribute{};
}

// The last column up to `columns` whose cell passes `shown`, or 0.
template <typename Shown>
int lastShownColumn(const TextScreen& screen, int row, int columns, Shown shown) {
    for (int column = columns; column >= 1; --column) {
        if (shown(screen.cell(row, column))) return column;
    }
    return 0;
}

// The last column up to `columns` that the terminal must draw, or 0.
int lastDrawnColumn(const TextScreen& screen, int row, int columns) {
    return lastShownColumn(screen, row, columns, [](const ScreenCell& cell) { return !isEmpty(cell); });
}

void appendCell(std::string& out, std::uint8_t code, RenderStyle style) {
    if (style.ascii) {
        out += asciiStandIn(code);
    } else {
        appendGlyph(out, code);
    }
}

void appendPosition(std::string& out, int row, int column) {
    out += kEscape + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

// Light grey on black is the terminal's own default colours; anything else is spelt out, and
// so is it where the output is shown among other things (a preview pane) in colours of theirs.
void appendAttribute(std::string& out, const TextAttribute& attribute, bool spellDefault = false) {
    out += kEscape;
    out += '0';
    if (spellDefault || attribute != TextAttribute{}) {
        const int fg = attribute.foreground;
        out += ';' + std::to_string((fg < 8 ? 30 : 90) + kAnsiColour[fg % 8]);
        out += ';' + std::to_string(40 + kAnsiColour[attribute.background % 8]);
        if (attribute.blink) out += ";5";
    }
    out += 'm';
}

// Where the shell's prompt may start: at the screen's cursor, unless the rest of that row shows
// something, which the prompt would cover; then at the start of the next row.
void appendFinalCursor(std::string& out, const TextScreen& screen, TerminalSize size) {
    const int columns = std::min(size.columns, TextScreen::kColumns);
    int row = screen.cursorRow();
    int column = std::min(screen.cursorColumn(), columns);
    const bool restShown = lastDrawnColumn(screen, row, columns) >= column;
    if (row <= size.rows && restShown) row += 1, column = 1;
    if (row <= size.rows) {
        appendPosition(out, row, column);
    } else {
        // Below the terminal's last row: a line feed there scrolls a fresh row into view.
        appendPosition(out, size.rows, 1);
        out += "\r\n";
    }
}

}  // namespace

std::string renderPlain(const TextScreen& screen, RenderStyle style) {
    std::string rows[TextScreen::kRows];
    int lastNonEmpty = 0;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        const int last = style.colour ? lastDrawnColumn(screen, row, TextScreen::kColumns)
                                      : lastShownColumn(screen, row, TextScreen::kColumns, [](const ScreenCell& cell) {
                                            return !looksBlank(cell.code);
                                        });
        std::optional<TextAttribute> current;
        for (int column = 1; column <= last; ++column) {
            const ScreenCell& cell = screen.cell(row, column);
            if (style.colour && cell.attribute != current) {
                appendAttribute(rows[row - 1], cell.attribute, true);
                current = cell.attribute;
            }
            appendCell(rows[row - 1], cell.code, style);
        }
        if (current) rows[row - 1] += "\x1b[0m";
        if (last > 0) lastNonEmpty = row;
    }
    std::string out;
    for (int row = 1; row <= lastNonEmpty; ++row) out += rows[row - 1] + '\n';
    return out;
}

std::string renderTerminal(const TextScreen& screen, TerminalSize size, RenderStyle style) {
    size.rows = std::max(size.rows, 1);
    size.columns = std::max(size.columns, 1);
    const int rows = std::min(size.rows, TextScreen::kRows);
    const int columns = std::min(size.columns, TextScreen::kColumns);

    std::string out;
    out.reserve(4096);
    // Autowrap off, so that a cell in the last column never moves the terminal's cursor on.
    out += "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";
    TextAttribute current;
    for (int row = 1; row <= rows; ++row) {
        const int last = lastDrawnColumn(screen, row, columns);
        if (last == 0) continue;
        appendPosition(out, row, 1);
        for (int column = 1; column <= last; ++column) {
            const ScreenCell& cell = screen.cell(row, column);
            if (style.colour && cell.attribute != current) {
                appendAttribute(out, cell.attribute);
                current = cell.attribute;
            }
            appendCell(out, cell.code, style);
        }
    }
    out += "\x1b[0m\x1b[?7h";
    appendFinalCursor(out, screen, size);
    if (screen.bellRung()) out += '\a';
    return out;
}

}  // namespace modpeek
