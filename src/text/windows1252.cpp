#include "text/windows1252.h"

#include "text/utf8.h"

namespace modpeek {
namespace {

// 0x80 to 0x9F, as the code page's published table assigns them; 0 where it assigns none.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

void appendWindows1252(std::string& utf8, std::uint8_t code) {
    char32_t c = code;
    if (code < 0x20 || code == 0x7F) c = 0xFFFD;
    if (code >= 0x80 && code < 0xA0) c = kHigh[code - 0x80] != 0 ? kHigh[code - 0x80] : 0xFFFD;
    appendUtf8(utf8, c);
}

}  // namespace modpeek
