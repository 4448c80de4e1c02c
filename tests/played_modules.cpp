#include "played_modules.h"

#include <zlib.h>

#include <stdexcept>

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

std::string trackedSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns,
                        TrackedTag tag) {
    // The title, 31 sample headers, the song length and track count at 950, each order's four
    // track numbers from 952, and the tag; then the tracks, 64 rows of one channel's cells.
    constexpr std::size_t kTracksAt = 1468;
    const std::string samples = protrackerHeader(title, {}, 31).substr(0, 950);
    Bytes rest(kTracksAt - 950);
    rest.u8(0, static_cast<std::uint32_t>(orders.size())).u8(1, 4 * static_cast<std::uint32_t>(patterns));
    for (std::size_t order = 0; order < orders.size(); ++order) {
        for (std::uint32_t channel = 0; channel < 4; ++channel) {
            rest.u8(2 + 4 * order + channel, 4 * orders[order] + channel);
        }
    }
    rest.text(1464 - 950, tag == TrackedTag::Soundtracker26 ? std::string_view("MTN\0", 4) : "IT10");
    return samples + rest.str() + protrackerPatterns(4 * patterns, {}, 1);
}

std::string asylumSong(const std::vector<std::uint8_t>& orders, int patterns) {
    // The signature padded to 32, speed, tempo, the sample, pattern and order counts, the
    // restart order, 256 orders and 64 sample headers of 37 bytes (name, finetune, volume,
    // transpose, length, loop start and length); then the patterns, 64 rows of eight cells.
    constexpr std::size_t kSamplesAt = 38 + 256;
    Bytes header(kSamplesAt + 64 * 37);
    header.text(0, std::string_view("ASYLUM Music Format V1.0\0", 25));
    header.u8(32, 6).u8(33, 125).u8(34, 1).u8(35, static_cast<std::uint32_t>(patterns));
    header.u8(36, static_cast<std::uint32_t>(orders.size()));
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(38 + i, orders[i]);
    header.text(kSamplesAt, "Empty").u8(kSamplesAt + 23, 64);
    return header.str() + protrackerPatterns(patterns, {}, 8);
}

std::string generalDigitalMusicSong(std::string_view title, const std::vector<std::uint8_t>& orders,
                                    int patterns) {
    // The header of 157 bytes: signatures, title, musician, version 1.0, the pan of 32
    // channels (255: none), volume, speed, tempo, the format converted from (1, MOD), then the
    // places of the orders, patterns and samples with the counts less one. Each pattern is its
    // length, then a zero for each empty row; a sample header is 62 bytes.
    constexpr std::size_t kHeader = 157, kSampleHeader = 62;
    const std::size_t patternsAt = kHeader + orders.size();
    const std::size_t samplesAt = patternsAt + static_cast<std::size_t>(patterns) * (2 + kRows);
    Bytes header(kHeader);
    header.text(0, "GDM\xFE").text(4, title).text(36, "Modpeek").text(68, "\r\n\x1A").text(71, "GMFS");
    header.u8(75, 1).u8(79, 1).fill(81, 32, 255);
    for (std::uint32_t channel = 0; channel < 4; ++channel) header.u8(81 + channel, channel % 2 == 0 ? 3 : 12);
    header.u8(113, 64).u8(114, 6).u8(115, 125).le16(116, 1);
    header.le32(118, static_cast<std::uint32_t>(kHeader)).u8(122, static_cast<std::uint32_t>(orders.size() - 1));
    header.le32(123, static_cast<std::uint32_t>(patternsAt)).u8(127, static_cast<std::uint32_t>(patterns - 1));
    header.le32(128, static_cast<std::uint32_t>(samplesAt));
    header.le32(132, static_cast<std::uint32_t>(samplesAt + kSampleHeader));
    std::string file = header.str() + std::string(orders.begin(), orders.end());
    for (int pattern = 0; pattern < patterns; ++pattern) {
        file += Bytes(2).le16(0, 2 + kRows).str() + std::string(kRows, '\0');
    }
    return file + Bytes(kSampleHeader).text(0, "Empty").le16(57, 8363).u8(59, 64).u8(60, 255).str();
}

std::string imagoOrpheusSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // The title, order, pattern and instrument counts, flags, speed, tempo, volumes, "IM10" at
    // 60, 32 channel headers of 16 (the pan, then 0 on, 2 off), 256 orders (255 unused); then
    // each pattern's size, rows and a zero for each empty row.
    Bytes header(576 + 256);
    header.text(0, title).le16(32, static_cast<std::uint32_t>(orders.size()));
    header.le16(34, static_cast<std::uint32_t>(patterns)).le16(38, 1);
    header.u8(48, 6).u8(49, 125).u8(50, 64).u8(51, 48).text(60, "IM10");
    for (std::size_t channel = 0; channel < 32; ++channel) {
        const std::size_t at = 64 + 16 * channel;
        header.u8(at + 14, channel % 2 == 0 ? 0x40 : 0xC0).u8(at + 15, channel < 4 ? 0 : 2);
    }
    header.fill(576, 256, 255);
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(576 + i, orders[i]);
    std::string file = header.str();
    for (int pattern = 0; pattern < patterns; ++pattern) {
        file += Bytes(4).le16(0, 4 + kRows).le16(2, kRows).str() + std::string(kRows, '\0');
    }
    return file;
}

namespace {

// The sample lengths, the tag, the tick's delay (14,222 plays at 125 beats a minute), then the
// sample headers of 30 (name, length, volume, loop start and length), the song length and 128
// orders; with 31 samples, four bytes more. The patterns are ProTracker's.
std::string soundfxLayout(const std::vector<std::uint8_t>& orders, int patterns, std::size_t samples,
                          std::string_view tag) {
    const std::size_t headersAt = 4 * samples + 20, songAt = headersAt + 30 * samples;
    Bytes header(songAt + 130 + (samples == 31 ? 4 : 0));
    header.text(4 * samples, tag).be16(4 * samples + 4, 14222);
    for (std::size_t i = 0; i < samples; ++i) header.be16(headersAt + 30 * i + 28, 1);
    header.text(headersAt, "Empty").be16(headersAt + 24, 64).u8(songAt, static_cast<std::uint32_t>(orders.size()));
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(songAt + 2 + i, orders[i]);
    return header.str() + protrackerPatterns(patterns, {}, 4);
}

}  // namespace

std::string soundfxSong(const std::vector<std::uint8_t>& orders, int patterns) {
    return soundfxLayout(orders, patterns, 15, "SONG");
}

std::string multimediaSoundSong(const std::vector<std::uint8_t>& orders, int patterns) {
    return soundfxLayout(orders, patterns, 31, "SO31");
}

namespace {

// A chunk: its name, its length in the format's byte order, its bytes.
enum class LengthOrder { Little, Big };
std::string chunk(std::string_view id, const std::string& data, LengthOrder order) {
    const auto length = static_cast<std::uint32_t>(data.size());
    Bytes bytes(4);
    if (order == LengthOrder::Big) {
        bytes.be32(0, length);
    } else {
        bytes.le32(0, length);
    }
    return std::string(id) + bytes.str() + data;
}

std::string bigEndianChunk(std::string_view id, const std::string& data) { return chunk(id, data, LengthOrder::Big); }
std::string riffChunk(std::string_view id, const std::string& data) { return chunk(id, data, LengthOrder::Little); }

}  // namespace

std::string digitalTrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // "D.T." and the header's length, then the header: the type, stereo mode, sample depth,
    // speed, tempo, no forced rate, the title ended by a zero. Then the song's length, restart
    // and 128 orders; the channels, patterns and pattern layout; no instruments; and each
    // pattern's number, rows and cells, four bytes each.
    const std::string header = Bytes(14).u8(2, 0xFF).u8(3, 8).be16(6, 6).be16(8, 125).str() + std::string(title) + '\0';
    Bytes song(8 + 128);
    song.be16(0, static_cast<std::uint32_t>(orders.size()));
    for (std::size_t i = 0; i < orders.size(); ++i) song.u8(8 + i, orders[i]);
    std::string file = bigEndianChunk("D.T.", header) + bigEndianChunk("S.Q.", song.str()) +
                       bigEndianChunk("PATT", Bytes(4).be16(0, 4).be16(2, static_cast<std::uint32_t>(patterns)).str() +
                                                  "2.04") +
                       bigEndianChunk("INST", std::string(2, '\0'));
    for (int pattern = 0; pattern < patterns; ++pattern) {
        const std::string cells(kRows * 4 * 4, '\0');
        Bytes numbered(8);
        numbered.be32(0, 0xFFFFFFFF).be16(4, static_cast<std::uint32_t>(pattern)).be16(6, kRows);
        file += bigEndianChunk("DAPT", numbered.str() + cells);
    }
    return file;
}

std::string digiboosterSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // The signature, the version ("V1.7", 0x17), the channels, no packing; the last pattern's
    // and the last order's numbers, 128 orders; each of 31 samples' length, loop start and
    // loop length (big-endian), volume and finetune in tables; the title; the sample names.
    // The patterns follow unpacked, ProTracker's cells.
    Bytes header(1572);
    header.text(0, std::string_view("DIGI Booster module\0", 20)).text(20, "V1.7").u8(24, 0x17).u8(25, 4);
    header.u8(46, static_cast<std::uint32_t>(patterns - 1)).u8(47, static_cast<std::uint32_t>(orders.size() - 1));
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(48 + i, orders[i]);
    header.fill(548, 31, 64).text(610, title);
    return header.str() + protrackerPatterns(patterns, {}, 4);
}

std::string dsikSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // A RIFF form "DSMF" of little-endian chunks. "SONG": the title, version, flags, order
    // position, restart, the order, sample, pattern and channel counts, the volumes, speed,
    // tempo, 16 channels' pans and 128 orders (255 unused). A "PATT" for each pattern: its
    // length, then a zero for each empty row.
    Bytes song(192);
    song.text(0, title).le16(28, 0x0100).le16(36, static_cast<std::uint32_t>(orders.size()));
    song.le16(40, static_cast<std::uint32_t>(patterns)).le16(42, 4).u8(44, 64).u8(45, 0x80 | 64).u8(46, 6).u8(47, 125);
    for (std::size_t channel = 0; channel < 16; ++channel) song.u8(48 + channel, channel % 2 == 0 ? 0x20 : 0x60);
    song.fill(64, 128, 255);
    for (std::size_t i = 0; i < orders.size(); ++i) song.u8(64 + i, orders[i]);
    std::string form = "DSMF" + riffChunk("SONG", song.str());
    for (int pattern = 0; pattern < patterns; ++pattern) {
        form += riffChunk("PATT", Bytes(2).le16(0, 2 + kRows).str() + std::string(kRows, '\0'));
    }
    return riffChunk("RIFF", form);
}

std::string soundtrackerPro2Song(const std::vector<std::uint8_t>& orders, int patterns) {
    // "STP3" and version 0, big-endian: the order count, the pattern length, 128 orders, the
    // speed and its fraction, the CIA timer count (3,546 is 125 beats a minute), flags, four
    // reserved bytes, 50 MIDI bytes after their count, and no samples. Then the pattern count
    // and each pattern's rows of four channels, four bytes a channel.
    Bytes header(204);
    header.text(0, "STP3").be16(4, 0).u8(6, static_cast<std::uint32_t>(orders.size())).u8(7, kRows);
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(8 + i, orders[i]);
    header.be16(136, 6).be16(140, 3546).be16(148, 50);
    return header.str() + Bytes(2).be16(0, static_cast<std::uint32_t>(patterns)).str() +
           std::string(static_cast<std::size_t>(patterns) * kRows * 4 * 4, '\0');
}

std::string madtracker2Song(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // "MT20", little-endian: a user id, version 2.03, the tracker's and the song's names, the
    // order, restart, pattern and channel counts, 882 samples a tick (at 44,100 Hz, six ticks
    // and four lines a beat, 125 beats a minute), the ticks a line and lines a beat, flags, no
    // instruments or samples; 256 orders; no drums and no extra data; then each pattern's row
    // count, byte count and its rows of seven bytes a channel.
    constexpr std::size_t kChannels = 4;
    Bytes header(126 + 256 + 6);
    header.text(0, "MT20").le16(8, 0x0203).text(10, "MadTracker 2.0").text(42, title);
    header.le16(106, static_cast<std::uint32_t>(orders.size())).le16(110, static_cast<std::uint32_t>(patterns));
    header.le16(112, kChannels).le16(114, 882).u8(116, 6).u8(117, 4);
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(126 + i, orders[i]);
    std::string module = header.str();
    for (int pattern = 0; pattern < patterns; ++pattern) {
        module += Bytes(6).le16(0, kRows).le32(2, kRows * kChannels * 7).str() + std::string(kRows * kChannels * 7, '\0');
    }
    return module;
}

std::string composer670Song(const std::vector<std::uint8_t>& orders) {
    // CDFM Composer 670: the speed and restart order; 32 sample names, headers and FM instrument
    // names, 32 FM instruments of 11 bytes (the first with one register set, as a song must
    // sound), 256 orders (255 ends them); then the offsets and lengths of all 128 patterns,
    // little-endian, past byte 2,978. Every pattern is the one empty one: a wait of 64 rows and
    // its end.
    Bytes header(1954 + 1024);
    header.u8(0, 6).u8(1, 0).u8(2 + 32 * 13 + 32 * 16 + 32 * 13 + 1, 1);
    header.fill(1698, 256, 255);
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(1698 + i, orders[i]);
    for (std::size_t pattern = 0; pattern < 128; ++pattern) header.le32(1954 + 512 + 4 * pattern, 3);
    return header.str() + std::string("\x40\x40\x60", 3);
}

std::string fmTrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // "FMTracker" and version 1.1, the tracker's and the song's names, eight channels' names and
    // FM settings, the last row, order and pattern; then the orders, each order's delay (its
    // ticks a row, here two), the patterns' numbers, and for each pattern and channel a skip
    // of all 64 rows.
    Bytes header(218);
    header.text(0, "FMTracker\x01\x01").text(11, "FM Tracker").text(31, title);
    header.u8(215, kRows - 1).u8(216, static_cast<std::uint32_t>(orders.size() - 1));
    header.u8(217, static_cast<std::uint32_t>(patterns - 1));
    std::string module = header.str() + std::string(orders.begin(), orders.end()) + std::string(orders.size(), '\2');
    for (int pattern = 0; pattern < patterns; ++pattern) module += static_cast<char>(pattern);
    return module + std::string(static_cast<std::size_t>(patterns) * 8, static_cast<char>(0x80 | (kRows - 1)));
}

std::string karlMortonSong(std::string_view songName) {
    // Little-endian chunks whose length counts their own eight bytes. "SONG": the song's name,
    // 31 sample references (a name, finetune and volume), a zero, the channels, the restart
    // position and the music's length; then the music, each channel's row a note, instrument,
    // command and value, or 128 plus how often the last one repeats: here a first row, then
    // 127 more, two patterns of 64. "SMPL": an empty sample.
    std::string music(16, '\0');
    music += std::string(4, static_cast<char>(0x80 | 126));
    Bytes song(1100);
    song.text(0, songName).le32(1088, 4).le32(1096, static_cast<std::uint32_t>(music.size()));
    const std::string sample = Bytes(40).str();
    return "SONG" + Bytes(4).le32(0, static_cast<std::uint32_t>(8 + 1100 + music.size())).str() + song.str() + music +
           "SMPL" + Bytes(4).le32(0, 8 + 40).str() + sample;
}

std::string protracker36Wrapped(std::string_view title, const std::string& module) {
    // "FORM" "MODL" and big-endian chunks whose lengths count their own eight bytes, the first
    // one's also the four of "MODL": the version, the information (a name, the sample, order and
    // pattern counts, volume, tempo, flags and a date), and the module itself.
    const auto chunkOf = [](std::string_view id, const std::string& data, std::uint32_t more) {
        return std::string(id) + Bytes(4).be32(0, static_cast<std::uint32_t>(8 + data.size()) + more).str() + data;
    };
    Bytes info(64);
    info.text(0, title).be16(34, 2).be16(36, 2).be16(38, 64).be16(40, 125).be16(44, 1).be16(46, 1).be16(48, 90);
    const std::string body = "MODL" + chunkOf("VERS", std::string(4, '\0') + "PT3.61", 4) +
                             chunkOf("INFO", info.str(), 0) + chunkOf("PTDT", module, 0);
    return "FORM" + Bytes(4).be32(0, static_cast<std::uint32_t>(body.size())).str() + body;
}

std::string dsmiSong(std::string_view title, int patterns) {
    // "AMF" version 14, little-endian: the title, the sample, order, track and channel counts,
    // 32 channels' pans, the tempo and speed; for each order (each plays its own pattern) its
    // length in rows and a track for each channel, none here; a sample header of 65 bytes, an
    // empty sample; the track map, and the one track, empty.
    constexpr std::size_t kChannels = 4;
    Bytes header(41 + 32 + 2);
    header.text(0, "AMF").u8(3, 14).text(4, title).u8(36, 1).u8(37, static_cast<std::uint32_t>(patterns));
    header.le16(38, 1).u8(40, kChannels).u8(73, 125).u8(74, 6);
    std::string module = header.str();
    for (int pattern = 0; pattern < patterns; ++pattern) module += Bytes(2 + 2 * kChannels).le16(0, kRows).str();
    return module + Bytes(65).str() + Bytes(2).le16(0, 1).str() + Bytes(3).str();
}

std::string stmikSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // STMIK's header, little-endian: the title, the tracker's name, the patterns' size, the
    // paragraphs (16 bytes) of the pattern, sample and channel tables, the global volume, the
    // speed 6 in the tempo byte's high half (Scream Tracker 2's 125 beats a minute, as near as
    // its timer comes), a 1, the pattern, sample and order counts, and "SCRM" at 60. The
    // pattern table at byte 64; the channel table at 80, the orders 32 bytes on, five bytes
    // each; the patterns from byte 128, five paragraphs each: their size, and a zero to end
    // each of their 64 rows.
    constexpr std::uint32_t kPatternSize = 2 + kRows;
    Bytes header(128);
    header.text(0, title).text(20, "!Scream!").le16(28, kPatternSize).le16(32, 4).le16(34, 5).le16(36, 5);
    header.u8(42, 64).u8(43, 0x60).le32(44, 1).le16(48, static_cast<std::uint32_t>(patterns));
    header.le16(52, static_cast<std::uint32_t>(orders.size())).text(60, "SCRM");
    for (int pattern = 0; pattern < patterns; ++pattern) header.le16(64 + 2 * pattern, 8 + 5 * pattern);
    for (std::size_t i = 0; i < orders.size(); ++i) header.u8(112 + 5 * i, orders[i]);
    std::string module = header.str();
    for (int pattern = 0; pattern < patterns; ++pattern) module += Bytes(80).le16(0, kPatternSize).str();
    return module;
}

std::string digitalSymphonySong(std::string_view title, int orders) {
    // Digital Symphony's eight-byte signature, version 1, the channels, the order and track
    // counts (little-endian) and no information text; 63 samples, each a name length with its
    // top bit set for a sample of no data; the song's name after its length; the commands
    // allowed (none); then the order list and the one track, each a packing byte of 0 (stored
    // as it is) and its bytes: a track number for each channel of each order, 64 rows of
    // four bytes.
    constexpr std::size_t kChannels = 4;
    Bytes header(17);
    header.text(0, "\x02\x01\x13\x13\x14\x12\x01\x0B").u8(8, 1).u8(9, kChannels);
    header.le16(10, static_cast<std::uint32_t>(orders)).le16(12, 1);
    return header.str() + std::string(63, static_cast<char>(0x80)) + static_cast<char>(title.size()) +
           std::string(title) + std::string(8, '\0') + '\0' +
           std::string(static_cast<std::size_t>(orders) * kChannels * 2, '\0') + '\0' + std::string(kRows * 4, '\0');
}

std::string extremesTrackerSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // "Extreme", version 1.30, the channels less one, one sample, the pattern and order counts
    // (little-endian), no MIDI channels and no extra bytes; the sample's 17 bytes (its lengths,
    // panning, rate, volume and flags); the title, the sample's, the channels' and the patterns'
    // names, each after its length; no message; the orders of 16 bits; then each pattern's
    // length and its rows, each 0xFF for a row with nothing in it.
    constexpr std::size_t kChannels = 4;
    Bytes header(18);
    header.text(0, "Extreme").u8(7, 0x30).u8(8, 1).u8(9, kChannels - 1).u8(10, 1);
    header.le16(11, static_cast<std::uint32_t>(patterns)).le16(13, static_cast<std::uint32_t>(orders.size()));
    const std::string sample = Bytes(17).le16(13, 8363).u8(15, 127).str();
    const std::string names = std::string(1, '\0') + std::string(kChannels, '\0') +
                              std::string(static_cast<std::size_t>(patterns), '\0');
    Bytes orderList(2 + 2 * orders.size());  // after the message's length, 0
    for (std::size_t i = 0; i < orders.size(); ++i) orderList.le16(2 + 2 * i, orders[i]);
    std::string patternData;
    for (int pattern = 0; pattern < patterns; ++pattern) {
        patternData += Bytes(4).le32(0, kRows).str() + std::string(kRows, static_cast<char>(0xFF));
    }
    return header.str() + sample + static_cast<char>(title.size()) + std::string(title) + names +
           orderList.str() + patternData;
}

std::string epicPsmSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // The old form's header of 146 bytes: "PSM" and 0xFE, the title, Ctrl+Z, the song type, the
    // format version 0x10, pattern version 0, speed 6, tempo 125, master volume; the song's length
    // and orders, the pattern, sample and channel counts (little-endian); where the orders and the
    // patterns begin, each after a tag of four, and the patterns' size. Each pattern is its size,
    // rows and channels, a zero ending each empty row, padded to 16 bytes.
    const std::size_t ordersAt = 146 + 4, patternsAt = ordersAt + orders.size() + 4;
    constexpr std::size_t kPatternSize = 4 + kRows, kPaddedSize = (kPatternSize + 15) / 16 * 16;
    Bytes header(146);
    header.text(0, "PSM\xFE").text(4, title).u8(63, 0x1A).u8(65, 0x10).u8(67, 6).u8(68, 125).u8(69, 48);
    header.le16(70, static_cast<std::uint32_t>(orders.size())).le16(72, static_cast<std::uint32_t>(orders.size()));
    header.le16(74, static_cast<std::uint32_t>(patterns)).le16(78, 4).le16(80, 4);
    header.le32(82, static_cast<std::uint32_t>(ordersAt)).le32(90, static_cast<std::uint32_t>(patternsAt));
    header.le32(102, static_cast<std::uint32_t>(kPaddedSize * static_cast<std::size_t>(patterns)));
    const std::string pattern = Bytes(kPaddedSize).le16(0, kPatternSize).u8(2, kRows).u8(3, 4).str();
    std::string patternData;
    for (int i = 0; i < patterns; ++i) patternData += pattern;
    return header.str() + "PORD" + std::string(orders.begin(), orders.end()) + "PPAT" + patternData;
}

std::string galaxySoundSystemSong(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // RIFF "AM  ": an INIT chunk (the title in 64 bytes, flags, channels, speed 6, tempo 125,
    // the periods, global volume, then each channel's panning), the orders after their count
    // less one, and a PATT chunk a pattern: its number, its length, its rows less one and a zero
    // ending each empty row. Every chunk is padded to an even length.
    constexpr std::size_t kChannels = 4;
    const auto padded = [](std::string bytes) { return bytes.size() % 2 == 0 ? bytes : bytes + '\0'; };
    const std::string init = Bytes(73).text(0, title).u8(65, kChannels).u8(66, 6).u8(67, 125).u8(72, 64).str() +
                             std::string(kChannels, ' ');
    std::string body = "AM  " + padded(riffChunk("INIT", init)) +
                       padded(riffChunk("ORDR", static_cast<char>(orders.size() - 1) +
                                                    std::string(orders.begin(), orders.end())));
    for (int pattern = 0; pattern < patterns; ++pattern) {
        const std::string rows = static_cast<char>(kRows - 1) + std::string(kRows, '\0');
        const std::string length = Bytes(4).le32(0, static_cast<std::uint32_t>(rows.size())).str();
        body += padded(riffChunk("PATT", static_cast<char>(pattern) + length + rows));
    }
    return riffChunk("RIFF", body);
}

std::string j2bPacked(const std::string& module) {
    // "MUSE", the magic number of RIFF AM, the file's length, the CRC-32 of the packed bytes,
    // their length and the module's, then the module deflated in a zlib stream.
    uLongf packedLength = compressBound(static_cast<uLong>(module.size()));
    std::string packed(packedLength, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedLength, reinterpret_cast<const Bytef*>(module.data()),
                 static_cast<uLong>(module.size())) != Z_OK) {
        throw std::runtime_error("zlib could not deflate the module");
    }
    packed.resize(packedLength);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uInt>(packed.size()));
    Bytes header(24);
    header.text(0, "MUSE").le32(4, 0xAFBEADDE).le32(8, static_cast<std::uint32_t>(24 + packed.size()));
    header.le32(12, static_cast<std::uint32_t>(crc)).le32(16, static_cast<std::uint32_t>(packed.size()));
    header.le32(20, static_cast<std::uint32_t>(module.size()));
    return header.str() + packed;
}

std::string symphonieSong(int positions) {
    // "SymM", version 1, then values and arrays, each after its type, a negative number (big-
    // endian): the channels, the track's rows, the event's size and the tempo, which plays at
    // 1.24 times its value; the positions of 32 bytes (the times each plays, its pattern, first
    // row, rows and speed), the patterns' events of four bytes, one instrument of 256 and the
    // sequences of 16 (the positions each plays), the last -1. An array is its length, then
    // its bytes.
    constexpr std::size_t kChannels = 4;
    const auto value = [](std::int32_t type, std::uint32_t number) {
        return Bytes(8).be32(0, static_cast<std::uint32_t>(type)).be32(4, number).str();
    };
    const auto array = [&value](std::int32_t type, const std::string& bytes) {
        return value(type, static_cast<std::uint32_t>(bytes.size())) + bytes;
    };
    std::string positionList;
    for (int position = 0; position < positions; ++position) {
        Bytes entry(32);
        entry.be16(4, 1).be16(8, static_cast<std::uint32_t>(position)).be16(12, kRows).be16(14, 6);
        positionList += entry.str();
    }
    const std::string sequences = Bytes(16).be16(2, static_cast<std::uint32_t>(positions)).str() +
                                  Bytes(16).be16(6, 0xFFFF).str();
    return "SymM" + Bytes(4).be32(0, 1).str() + value(-1, kChannels) + value(-2, kRows) + value(-5, 4) +
           value(-6, 100) + array(-10, positionList) +
           array(-13, std::string(kChannels * kRows * 4 * static_cast<std::size_t>(positions), '\0')) +
           array(-14, Bytes(256).text(0, "Empty").str()) + array(-15, sequences);
}

std::string mo3Song(std::string_view title, const std::vector<std::uint8_t>& orders, int patterns) {
    // The music data: the title and the message, each ended by a zero; a header of 422 bytes
    // (channels; order, restart, pattern, track, instrument and sample counts, little-endian;
    // speed, tempo, flags, here a ProTracker module's, global volume, then each channel's volume
    // and panning); the orders; each pattern's track for each channel; each pattern's rows;
    // each track's length and bytes, one empty track here.
    constexpr std::size_t kChannels = 4;
    constexpr std::uint32_t kProtrackerFlags = 0x80 | 0x20000;
    Bytes header(422);
    header.u8(0, kChannels).le16(1, static_cast<std::uint32_t>(orders.size()));
    header.le16(5, static_cast<std::uint32_t>(patterns)).le16(7, 1).u8(13, 6).u8(14, 125);
    header.le32(15, kProtrackerFlags).u8(19, 64);
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
        header.u8(22 + channel, 64).u8(86 + channel, channel == 0 || channel == 3 ? 0 : 255);
    }
    Bytes rows(2 * static_cast<std::size_t>(patterns));
    for (int pattern = 0; pattern < patterns; ++pattern) rows.le16(2 * static_cast<std::size_t>(pattern), kRows);
    const std::string music = std::string(title) + '\0' + '\0' + header.str() +
                              std::string(orders.begin(), orders.end()) +
                              std::string(2 * kChannels * static_cast<std::size_t>(patterns), '\0') + rows.str() +
                              Bytes(4).le32(0, 1).str() + '\0';
    // "MO3", version 3, the music data's length, then the data packed as MO3 packs it, here
    // with no string repeated: the first byte, then a control byte of eight zero bits, each
    // saying that a byte follows as it is, before each eight bytes.
    std::string packed = Bytes(8).text(0, "MO3").u8(3, 3).le32(4, static_cast<std::uint32_t>(music.size())).str() +
                         music.substr(0, 1);
    for (std::size_t at = 1; at < music.size(); at += 8) packed += '\0' + music.substr(at, 8);
    return packed;
}

std::string digiboosterProSong(std::string_view title, std::string_view songName,
                               const std::vector<std::uint8_t>& orders, int patterns) {
    // "DBM0" and the tracker's version, then chunks: the module's name; its instrument, sample,
    // song, pattern and channel counts; the song's name and orders; an instrument of 50 bytes
    // (name, sample, volume, rate, loop, pan, flags); each pattern's rows, packed size and a
    // zero for each empty row; an empty sample.
    Bytes counts(10);
    counts.be16(0, 1).be16(2, 1).be16(4, 1).be16(6, static_cast<std::uint32_t>(patterns)).be16(8, 4);
    Bytes song(44 + 2 + 2 * orders.size());
    song.text(0, songName).be16(44, static_cast<std::uint32_t>(orders.size()));
    for (std::size_t i = 0; i < orders.size(); ++i) song.be16(46 + 2 * i, orders[i]);
    const std::string instrument = Bytes(50).text(0, "Empty").be16(30, 1).be16(32, 64).be32(34, 8363).str();
    std::string patternData;
    for (int pattern = 0; pattern < patterns; ++pattern) {
        patternData += Bytes(6).be16(0, kRows).be32(2, kRows).str() + std::string(kRows, '\0');
    }
    return "DBM0" + Bytes(4).u8(0, 2).u8(1, 0x15).str() + bigEndianChunk("NAME", Bytes(44).text(0, title).str()) +
           bigEndianChunk("INFO", counts.str()) + bigEndianChunk("SONG", song.str()) +
           bigEndianChunk("INST", instrument) + bigEndianChunk("PATT", patternData) +
           bigEndianChunk("SMPL", Bytes(8).be32(0, 1).str());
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
        {"Tracks.st26", trackedSong("Tracks", {0, 1}, 2, TrackedTag::Soundtracker26), "soundtracker-26-module",
         {15.36}},
        {"Ice.ice", trackedSong("Ice", {0, 1}, 2, TrackedTag::IceTracker), "ice-tracker-module", {15.36}},
        {"Asylum.amf", asylumSong({0, 1}, 2), "asylum-amf-module", {15.36}},
        {"General.gdm", generalDigitalMusicSong("General", {0, 1}, 2), "general-digital-music-module", {15.36}},
        {"Orpheus.imf", imagoOrpheusSong("Orpheus", {0, 1}, 2), "imago-orpheus-module", {15.36}},
        {"Effects.sfx", soundfxSong({0, 1}, 2), "soundfx-module", {15.36}},
        {"Digital.dtm", digitalTrackerSong("Digital", {0, 1}, 2), "digital-tracker-module", {15.36}},
        {"Digi.digi", digiboosterSong("Digi", {0, 1}, 2), "digibooster-module", {15.36}},
        {"Dsik.dsm", dsikSong("Dsik", {0, 1}, 2), "dsm-module", {15.36}},
        {"Pro.stp", soundtrackerPro2Song({0, 1}, 2), "soundtracker-pro-2-module", {15.36}},
        {"Mad.mt2", madtracker2Song("Mad", {0, 1}, 2), "madtracker-2-module", {15.36}},
        // Its tempo is always 143: 128 rows of six ticks.
        {"Cdfm.c67", composer670Song({0, 1}), "cdfm-composer-670-module", {13.424}},
        // Its timer ticks 18.2 times a second: 128 rows of two ticks.
        {"Fm.fmt", fmTrackerSong("Fm", {0, 1}, 2), "fm-tracker-module", {14.064}},
        {"Morton.mus", karlMortonSong("Morton"), "karl-morton-module", {15.36}, "Morton"},
        {"Dsmi.amf", dsmiSong("Dsmi", 2), "dsmi-amf-module", {15.36}},
        {"Stmik.stx", stmikSong("Stmik", {0, 1}, 2), "stmik-module", {15.344}},
        {"Symphony.dsym", digitalSymphonySong("Symphony", 2), "digital-symphony-module", {15.36}},
        // The player of this machine names ProTracker 3.6's form by the module inside it.
        {"Wrapped.pt36", protracker36Wrapped("Wrapped", protrackerSong("Inside", {0, 1}, 2, {})), mod, {15.36}},
        {"Booster.dbm", digiboosterProSong("Booster", "Theme", {0, 1}, 2), "digibooster-pro-module", {15.36},
         "Theme"},
        {"Extreme.ams", extremesTrackerSong("Extreme", {0, 1}, 2), "ams-module", {15.36}},
        {"Epic.psm", epicPsmSong("Epic", {0, 1}, 2), "epic-megagames-psm-module", {15.36}},
        {"Galaxy.am", galaxySoundSystemSong("Galaxy", {0, 1}, 2), "galaxy-sound-system-module", {15.36}},
        {"Galaxy.j2b", j2bPacked(galaxySoundSystemSong("Galaxy", {0, 1}, 2)), "galaxy-sound-system-module", {15.36}},
        // The player names this layout SoundFX 2.0 too: the two are one format.
        {"Multimedia.mms", multimediaSoundSong({0, 1}, 2), "soundfx-module", {15.36}},
        // 1.24 times 100 is 124 beats a minute; the player counts a tick in whole samples at
        // 48 kHz, 967 of them: 128 rows of six ticks.
        {"Symphonie.symmod", symphonieSong(2), "symphonie-module", {15.472}},
        {"Un4seen.mo3", mo3Song("Un4seen", {0, 1}, 2), "mo3-module", {15.36}},
        {"Packed.it", mmcmpPacked(impulseTrackerSong("Packed", {0}, 1, {{0, 0, 2, 0, 0, 61}})), it, {7.68}},
    };
    return modules;
}

std::string slowToPlay(int subsongs, int ordersEach) {
    constexpr int kRows = 1024;
    const auto le = [](std::uint32_t value, int width) {
        std::string bytes;
        for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
        return bytes;
    };
    std::string orders;
    for (int song = 0; song < subsongs; ++song) orders += std::string(static_cast<std::size_t>(ordersEach), '\0') + '\xFF';
    std::string header = "IMPM" + std::string("slow to play").append(26 - 12, '\0') + le(0, 2);
    header += le(static_cast<std::uint32_t>(orders.size()), 2) + le(0, 2) + le(0, 2) + le(1, 2);  // counts
    header += le(0x214, 2) + le(0x214, 2) + le(9, 2) + le(0, 2);  // versions, stereo, linear slides
    header += std::string("\x80\x30\x06\x7D\x80\x00", 6) + le(0, 2) + le(0, 4) + le(0, 4);
    header += std::string(64, '\x20') + std::string(64, '\x40');  // pans and volumes
    const auto patternAt = static_cast<std::uint32_t>(header.size() + orders.size() + 4);
    // A pattern's packed length, rows and four reserved bytes, then each row's end.
    const std::string pattern = le(kRows, 2) + le(kRows, 2) + le(0, 4) + std::string(kRows, '\0');
    return header + orders + le(patternAt, 4) + pattern;
}

}  // namespace modpeek::testing
