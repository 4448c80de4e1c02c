#include "terminal_safety.h"

namespace modpeek::testing {
namespace {

std::string at(const char* fault, std::size_t pos) { return std::string(fault) + " at byte " + std::to_string(pos); }

// The length of a valid UTF-8 character at pos that is no C1 control, nor, unless they are data
// here, a bidirectional control, which reorders what a terminal shows after it; or 0. Written
// apart from the program's own decoder on purpose: the check must not share the faults it
// looks for.
std::size_t printableCharacter(std::string_view out, std::size_t pos, bool bidiAsData) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(out[pos + i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t cp;
    if (lead >= 0x20 && lead < 0x7F) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + length > out.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp >= 0x80 && cp <= 0x9F) return 0;
    const bool bidi = cp == 0x61C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                      (cp >= 0x2066 && cp <= 0x2069);
    if (bidi && !bidiAsData) return 0;
    return length;
}

// The length of one of the programs' own sequences at pos, or 0: cursor position and erase
// (CSI digits and semicolons, then H, J or K), colours (the same, then m), autowrap off and on.
std::size_t ownSequence(std::string_view out, std::size_t pos) {
    if (out.substr(pos, 5) == "\x1b[?7l" || out.substr(pos, 5) == "\x1b[?7h") return 5;
    if (out.substr(pos, 2) != "\x1b[") return 0;
    std::size_t end = pos + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end < out.size() && (out[end] == 'H' || out[end] == 'J' || out[end] == 'K' || out[end] == 'm')) {
        return end + 1 - pos;
    }
    return 0;
}

}  // namespace

std::string terminalOutputFault(std::string_view out, bool namesInAnyCode) {
    int bells = 0;
    for (std::size_t pos = 0; pos < out.size();) {
        const char c = out[pos];
        std::size_t length = 0;
        if (c == '\x1b') {
            length = ownSequence(out, pos);
            if (length == 0) return at("foreign escape sequence", pos);
        } else if (c == '\a') {
            if (++bells > 1) return at("second bell", pos);
            length = 1;
        } else if (c == '\r' || c == '\n') {
            length = 1;
        } else {
            length = printableCharacter(out, pos, false);
            if (length == 0 && namesInAnyCode && static_cast<unsigned char>(c) >= 0xA0) length = 1;
            if (length == 0) return at("control or invalid UTF-8", pos);
        }
        pos += length;
    }
    return {};
}

std::string plainOutputFault(std::string_view out) {
    for (std::size_t pos = 0; pos < out.size();) {
        if (out[pos] == '\n') {
            ++pos;
            continue;
        }
        const std::size_t length = printableCharacter(out, pos, true);
        if (length == 0) return at("control or invalid UTF-8", pos);
        pos += length;
    }
    return {};
}

}  // namespace modpeek::testing
