#include "played_modules.h"

#include "format_fixtures.h"

namespace modpeek::testing {
namespace {

constexpr std::size_t kRows = 64;

std::string protrackerPatterns(int patterns, const std::vector<Cell>& cells, std::size_t channels) {
    std::string data(static_cast<std::size_t>(patterns) * kRows * channels * 4, '\0');
    for (const Cell& cell : cells) {
        const std::size_t at = ((static_cast<std::size_t>(cell.pattern) * kRows + static_cast<std::size_t>(cell.row)) *
                                    channels + static_cast<std::size_t>(cell.channel)) * 4;
        data[at + 2] = static_cast<char>(cell.effect & 0x0F);
        data[at + 3] = static_cast<char>(cell.parameter);
    }
    return data;
}

// Title, sample headers (each with a one-word loop, as empty samples are saved), song length,
// and the order list of 128.
std::string protrackerHeader(std::string_view title, const std::vector<std::uint8_t>& orders, int samples) {
    Bytes header(20 + 30 * static_cast<std::size_t>(samples) + 2 + 128);
    header.text(0, title);
    for (int i = 0; i < samples; ++i) header.be16(20 + 30 * static_cast<std::size_t>(i) + 28, 1);
    const std::size_t songAt = 20 + 30 * static_cast<std::size_t>(samples);
    header.u8(songAt, static_cast<std::uint32_t>(orders.size())).u8(songAt + 1, 127);
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(songAt + 2 + i, orders[i]);
    return header.str();
}

// Scream Tracker 3 and Impulse Tracker pack a row's cells: a byte naming the channel and what
// follows, then the values; a zero ends the row.
std::string packedRows(int pattern, const std::vector<Cell>& cells, bool impulse) {
    std::string rows;
    for (int row = 0; row < static_cast<int>(kRows); ++row) {
        for (const Cell& cell : cells) {
            if (cell.pattern != pattern || cell.row != row) continue;
            const bool note = cell.note != 0;
            const bool effect = cell.effect != 0;
            if (impulse) {
                rows += static_cast<char>((cell.channel + 1) | 0x80);
                rows += static_cast<char>((note ? 0x01 : 0) | (effect ? 0x08 : 0));
            } else {
                rows += static_cast<char>(cell.channel | (note ? 0x20 : 0) | (effect ? 0x80 : 0));
            }
            if (note) {
                rows += static_cast<char>(impulse ? cell.note - 1 : cell.note);
                if (!impulse) rows += '\0';  // no instrument
            }
            if (effect) {
                rows += static_cast<char>(cell.effect);
                rows += static_cast<char>(cell.parameter);
            }
        }
        rows += '\0';
    }
    return rows;
}

std::string withPadding(std::string bytes, std::size_t alignment) {
    bytes.resize((bytes.size() + alignment - 1) / alignment * alignment, '\0');
    return bytes;
}

}  // namespace

std::string protrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                           const std::vector<Cell>& cells) {
    return protrackerHeader(title, orders, 31) + "M.K." + protrackerPatterns(patterns, cells, 4);
}

std::string soundtrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                             const std::vector<Cell>& cells) {
    // With no signature, a file is taken for one only where it looks like one throughout: its
    // first sample named, of some length, at full volume, and the old default tempo, 120, where
    // ProTracker keeps its restart position.
    std::string header = protrackerHeader(title, orders, 15);
    header.replace(20, 22, std::string("Bass").append(18, '\0'));
    header.replace(20 + 22, 4, std::string("\x00\x02\x00\x40", 4));
    header[20 + 30 * 15 + 1] = 120;
    return header + protrackerPatterns(patterns, cells, 4) + std::string("\x00\x00\x40\xC0", 4);
}

std::string screamTracker3Song(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                               const std::vector<Cell>& cells) {
    // The order count is even, as the tracker saves it.
    std::vector<std::uint8_t> list = orders;
    if (list.size() % 2 != 0) list.push_back(255);
    Bytes header(96 + list.size() + 2 * static_cast<std::size_t>(patterns));
    header.text(0, title).u8(28, 0x1A).u8(29, 16).le16(32, static_cast<std::uint32_t>(list.size()));
    header.le16(36, static_cast<std::uint32_t>(patterns)).le16(40, 0x1320).le16(42, 2).text(44, "SCRM");
    header.u8(48, 64).u8(49, 6).u8(50, 125).u8(51, 0xB0);
    header.fill(64, 32, 255);
    for (std::uint32_t channel = 0; channel < 4; ++channel) {
        header.u8(64 + channel, channel % 2 == 0 ? channel : channel + 8);
    }
    for (std::size_t i = 0; i < list.size(); ++i) header.u8(96 + i, list[i]);
    std::string file = withPadding(header.str(), 16);
    std::string withPointers = header.str();
    for (int pattern = 0; pattern < patterns; ++pattern) {
        const std::string rows = packedRows(pattern, cells, false);
        const std::size_t pointerAt = 96 + list.size() + 2 * static_cast<std::size_t>(pattern);
        const auto paragraph = static_cast<std::uint32_t>(file.size() / 16);
        file[pointerAt] = static_cast<char>(paragraph & 0xFF);
        file[pointerAt + 1] = static_cast<char>(paragraph >> 8);
        file += withPadding(Bytes(2).le16(0, static_cast<std::uint32_t>(rows.size() + 2)).str() + rows, 16);
    }
    return file;
}

std::string impulseTrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                               const std::vector<Cell>& cells) {
    std::vector<std::uint8_t> list = orders;
    list.push_back(255);
    Bytes header(192 + list.size() + 4 * static_cast<std::size_t>(patterns));
    header.text(0, "IMPM").text(4, title).le16(0x1E, 0x1004);
    header.le16(0x20, static_cast<std::uint32_t>(list.size())).le16(0x26, static_cast<std::uint32_t>(patterns));
    header.le16(0x28, 0x0214).le16(0x2A, 0x0214).le16(0x2C, 0x09);
    header.u8(0x30, 128).u8(0x31, 48).u8(0x32, 6).u8(0x33, 125).u8(0x34, 128);
    header.fill(0x40, 64, 32).fill(0x80, 64, 64);
    for (std::size_t i = 0; i < list.size(); ++i) header.u8(192 + i, list[i]);
    std::string file = header.str();
    for (int pattern = 0; pattern < patterns; ++pattern) {
        const std::string rows = packedRows(pattern, cells, true);
        const std::size_t offsetAt = 192 + list.size() + 4 * static_cast<std::size_t>(pattern);
        const std::string offset = Bytes(4).le32(0, static_cast<std::uint32_t>(file.size())).str();
        file.replace(offsetAt, 4, offset);
        file += Bytes(8).le16(0, static_cast<std::uint32_t>(rows.size())).le16(2, kRows).str() + rows;
    }
    return file;
}

std::string polytrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                            const std::vector<Cell>& cells) {
    // The header of 608 bytes (title, end of text, version 2.03, counts, "PTMF", channel pans,
    // 256 orders, 128 pattern offsets in paragraphs), then a sample header of 80 ("PTMS").
    Bytes header(608 + 80);
    header.text(0, title).u8(28, 0x1A).u8(29, 0x03).u8(30, 0x02);
    header.le16(32, static_cast<std::uint32_t>(orders.size())).le16(34, 1);
    header.le16(36, static_cast<std::uint32_t>(patterns));
    header.le16(38, 4).text(44, "PTMF");
    for (std::uint32_t channel = 0; channel < 4; ++channel) header.u8(64 + channel, channel % 2 == 0 ? 3 : 12);
    header.fill(96, 256, 255);
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(96 + i, orders[i]);
    header.text(608 + 48, "Empty").text(608 + 76, "PTMS");
    std::string file = withPadding(header.str(), 16);
    for (int pattern = 0; pattern < patterns; ++pattern) {
        const auto paragraph = static_cast<std::uint32_t>(file.size() / 16);
        file.replace(352 + 2 * static_cast<std::size_t>(pattern), 2, Bytes(2).le16(0, paragraph).str());
        file += withPadding(packedRows(pattern, cells, false), 16);
    }
    return file;
}

std::string mmcmpPacked(const std::string& module) {
    // The file header ("ziRCONia", its size 14, version, block count, unpacked size, the
    // block table's offset), the table of one offset, then the block: its unpacked and packed
    // sizes, its checksum (unused without compression), one sub-block, its flags (none), no
    // bit counts, and the sub-block's place and length in the unpacked file.
    const auto size = static_cast<std::uint32_t>(module.size());
    Bytes head(24 + 4 + 20 + 8);
    head.text(0, "ziRCONia").le16(8, 14).le16(10, 0x1310).le16(12, 1).le32(14, size).le32(18, 24).le16(22, 0);
    head.le32(24, 28);
    head.le32(28, size).le32(32, size).le32(36, 0).le16(40, 1).le16(42, 0).le16(44, 0).le16(46, 0);
    head.le32(48, 0).le32(52, size);
    return head.str() + module;
}

const std::vector<PlayedModule>& playedModules() {
    // ProTracker's effects: B jumps to an order, D breaks to the next, E6 loops, EE delays, F
    // sets the speed below 32; Scream Tracker 3's A sets the speed.
    constexpr std::uint8_t kJump = 0xB, kBreak = 0xD, kExtended = 0xE, kSpeed = 0xF, kScreamSpeed = 1;
    const std::string mod = "protracker-module", s3m = "scream-tracker-3-module", it = "impulse-tracker-module";
    static const std::vector<PlayedModule> modules = {
        {"TwoPatterns.mod", protrackerSong("Plain", {0, 1}, 2, {}), mod, {15.36}},
        {"SpeedChangedMidSong.mod", protrackerSong("Tempo", {0}, 1, {{0, 32, 0, kSpeed, 3}}), mod, {5.76}},
        {"PatternBreak.mod", protrackerSong("Break", {0, 1}, 2, {{0, 15, 0, kBreak, 0}}), mod, {9.6}},
        // The first order jumps back to itself for ever; the second order is a song of its own.
        {"LoopsForEver.mod", protrackerSong("Forever", {0, 1}, 2, {{0, 63, 0, kJump, 0}}), mod, {7.68, 7.68}},
        // Orders 0, 2, 1 and back to 0: one row, one row, a pattern, and the song has ended.
        {"JumpsBackAndForth.mod",
         protrackerSong("Back", {0, 1, 2}, 3, {{0, 0, 0, kJump, 2}, {2, 0, 0, kJump, 1}, {1, 63, 0, kJump, 0}}), mod,
         {7.92}},
        // Rows 0 to 7 three times over, then the rest.
        {"PatternLoop.mod", protrackerSong("Loop", {0}, 1, {{0, 0, 0, kExtended, 0x60}, {0, 7, 0, kExtended, 0x62}}),
         mod, {9.6}},
        // The first row lasts three rows.
        {"PatternDelay.mod", protrackerSong("Delay", {0}, 1, {{0, 0, 0, kExtended, 0xE2}}), mod, {7.92}},
        // The end-of-song order separates two songs; the second plays at twice the speed.
        {"SecondSongAfterTheEnd.s3m", screamTracker3Song("Songs", {0, 255, 1}, 2, {{1, 0, 0, kScreamSpeed, 3}}), s3m,
         {7.68, 3.84}},
        // A skip order is passed over: one song of both patterns.
        {"SkipOrder.s3m", screamTracker3Song("Skip", {0, 254, 1}, 2, {{1, 0, 0, kScreamSpeed, 3}}), s3m, {11.52}},
        {"SecondSongAfterTheEnd.it", impulseTrackerSong("Songs", {0, 255, 1}, 2, {{1, 0, 0, kScreamSpeed, 3}}), it,
         {7.68, 3.84}},
        {"Fifteen.mod", soundtrackerSong("Fifteen", {0, 1}, 2, {}), "soundtracker-module", {15.36}},
        {"Poly.ptm", polytrackerSong("Poly", {0, 1}, 2, {}), "polytracker-module", {15.36}},
        {"Packed.it", mmcmpPacked(impulseTrackerSong("Packed", {0}, 1, {{0, 0, 2, 0, 0, 61}})), it, {7.68}},
    };
    return modules;
}

}  // namespace modpeek::testing
