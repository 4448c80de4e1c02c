#include "reports/channel_panning.h"

#include <string>
#include <string_view>

#include "screen/statement.h"

namespace modpeek {
namespace {

// In the format a pan byte of 0 is full left, 32 the centre, 64 full right and 100 surround;
// a disabled channel has 128 added. A pass writes its text over every cell whose byte lies in
// its range; the words are longer than a label and number, so a later word covers the number.
struct PanPass {
    int lowest;
    int highest;
    std::string_view word;  // empty: the byte as a number
};

constexpr PanPass kPanPasses[] = {
    {0, 63, {}},
    {32, 32, " Middle"},
    {0, 0, " Left"},
    {64, 64, " Right"},
    {100, 100, " Surround"},
    {121, 255, " Disabled"},
};

// "Ch01:" to "Ch16:".
std::string cellLabel(int channel) {
    std::string label = "Ch00:";
    label[2] = static_cast<char>('0' + channel / 10);
    label[3] = static_cast<char>('0' + channel % 10);
    return label;
}

}  // namespace

void showChannelPanning(TextScreen& screen, const std::array<std::uint8_t, kPannedChannels>& pan) {
    for (const PanPass& pass : kPanPasses) {
        for (int channel = 1; channel <= kPannedChannels; ++channel) {
            const int value = pan[channel - 1];
            if (value < pass.lowest || value > pass.highest) continue;
            const int row = 18 + (channel - 1) / 4;
            const int column = 3 + 20 * ((channel - 1) % 4);
            if (pass.word.empty()) {
                printAt(screen, row, column, cellLabel(channel), value);
            } else {
                printAt(screen, row, column, joined(cellLabel(channel), pass.word));
            }
        }
    }
}

}  // namespace modpeek
