// The hash of a module's music alone: the same song under another title or other sample names
// keeps it, one cell changed changes it, and a file that does not hold its music whole has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "formats/modules/fast_tracker.h"
#include "formats/modules/impulse_tracker.h"
#include "played_modules.h"
#include "scan/examine/content_hash.h"
#include "scan/examine/record.h"

namespace modpeek {
namespace kinds {
extern const KindDescriptor screamTracker3Module;
extern const KindDescriptor protrackerModule;
}  // namespace kinds
namespace {

using testing::Cell;

std::span<const std::uint8_t> bytes(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

std::string le16(std::uint32_t value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
std::string le32(std::uint32_t value) { return le16(value & 0xFFFF) + le16(value >> 16); }
std::string padded(std::string_view text, std::size_t width) {
    std::string field(text);
    field.resize(width, '\0');
    return field;
}

// A Fast Tracker module of four channels, one pattern of 64 rows with one note, and one
// instrument of one sample of four bytes.
std::string fastTrackerSong(std::string_view title, std::string_view sampleName, std::uint8_t note) {
    std::string file = "Extended Module: " + padded(title, 20) + '\x1A' + padded("FastTracker v2.00", 20) +
                       le16(0x0104) + le32(276);
    file += le16(1) + le16(0) + le16(4) + le16(1) + le16(1) + le16(1) + le16(6) + le16(125);
    file += std::string(256, '\0');
    std::string cells(4 * 64, '\x80');
    cells.replace(0, 1, std::string{'\x81', static_cast<char>(note)});
    file += le32(9) + '\0' + le16(64) + le16(static_cast<std::uint32_t>(cells.size())) + cells;
    std::string instrument = padded("Lead", 22) + '\0' + le16(1) + le32(40) + std::string(96 + 48 + 48 + 14, '\0') +
                             le16(0) + le16(0);
    file += le32(static_cast<std::uint32_t>(4 + instrument.size())) + instrument;
    file += le32(4) + le32(0) + le32(0) + '\x40' + '\0' + '\0' + '\x80' + '\0' + '\0' + padded(sampleName, 22);
    return file + std::string("\x10\x20\x30\x40", 4);
}

// A ProTracker module whose first sample is named and holds four bytes.
std::string protrackerSong(std::string_view title, std::string_view sampleName, std::uint8_t speed) {
    std::string file = testing::protrackerSong(title, {0}, 1, {{0, 0, 0, 0xF, speed}});
    file.replace(20, 22, padded(sampleName, 22));
    file.replace(42, 2, std::string("\x00\x02", 2));
    return file + std::string("\x01\x02\x03\x04", 4);
}

struct Family {
    const char* name;
    const KindDescriptor& kind;
    std::string song;
    std::string renamed;      // another title, and other sample names where it has samples
    std::string otherMusic;  // one cell changed
};

std::vector<Family> families() {
    return {
        {"Impulse Tracker", kinds::impulseTrackerModule,
         testing::impulseTrackerSong("Song", {0}, 1, {{0, 0, 0, 0, 0, 60}}),
         testing::impulseTrackerSong("Another title", {0}, 1, {{0, 0, 0, 0, 0, 60}}),
         testing::impulseTrackerSong("Song", {0}, 1, {{0, 0, 0, 0, 0, 61}})},
        {"Scream Tracker 3", kinds::screamTracker3Module,
         testing::screamTracker3Song("Song", {0}, 1, {{0, 4, 1, 1, 3}}),
         testing::screamTracker3Song("Another title", {0}, 1, {{0, 4, 1, 1, 3}}),
         testing::screamTracker3Song("Song", {0}, 1, {{0, 4, 1, 1, 4}})},
        {"Fast Tracker", kinds::fastTrackerModule, fastTrackerSong("Song", "Kick", 49),
         fastTrackerSong("Another title", "Snare", 49), fastTrackerSong("Song", "Kick", 50)},
        {"ProTracker", kinds::protrackerModule, protrackerSong("Song", "Kick", 3),
         protrackerSong("Another title", "Snare", 3), protrackerSong("Song", "Kick", 4)},
    };
}

TEST(MusicHashTest, ANewTitleOrNamesKeepItAndOneCellChangesIt) {
    for (const Family& family : families()) {
        ASSERT_NE(family.kind.music, nullptr) << family.name;
        const std::optional<std::string> song = musicHashOf(family.kind.music, bytes(family.song));
        ASSERT_TRUE(song) << family.name;
        EXPECT_NE(family.song, family.renamed) << family.name;
        EXPECT_EQ(musicHashOf(family.kind.music, bytes(family.renamed)), song) << family.name;
        EXPECT_NE(musicHashOf(family.kind.music, bytes(family.otherMusic)), song) << family.name;
        // Cut inside its last part (past the padding that some formats end in), the file no
        // longer holds its music.
        const std::string cut = family.song.substr(0, family.song.size() - 20);
        EXPECT_EQ(musicHashOf(family.kind.music, bytes(cut)), std::nullopt) << family.name;
    }
}

// Every sample of a module may name one packed sample of 4 Gi samples in blocks of no bytes:
// 65,535 walks of 262,144 blocks each without a bound on the work, none with it.
// A whole ProTracker module of two patterns under each kind of tag, and one sample of four
// bytes. Startrekker's eight-channel tags store a pattern as two of four channels, which the
// order list numbers apart: orders 0 and 2 name the file's two patterns.
std::string taggedProtracker(std::string_view tag, int channels, bool paired) {
    std::string file = testing::protrackerSong("Tagged", {0, static_cast<std::uint8_t>(paired ? 2 : 1)}, 0, {});
    file.resize(1084);
    file.replace(42, 2, std::string("\x00\x02", 2));
    file.replace(1080, 4, tag);
    file += std::string(2 * 64 * 4 * static_cast<std::size_t>(channels), '\0');
    return file + std::string("\x01\x02\x03\x04", 4);
}

TEST(MusicHashTest, AWholeProtrackerModuleHasItUnderEveryTag) {
    struct Case {
        const char* tag;
        int channels;
        bool paired;
    };
    const Case cases[] = {{"M.K.", 4, false}, {"M!K!", 4, false}, {"FLT4", 4, false}, {"FLT8", 8, true},
                          {"EXO8", 8, true},  {"6CHN", 6, false}, {"8CHN", 8, false}, {"12CH", 12, false}};
    for (const Case& c : cases) {
        const std::string file = taggedProtracker(c.tag, c.channels, c.paired);
        const std::span<const std::uint8_t> whole = bytes(file);
        const Record record = fileRecord("song.mod", whole, file.size());
        EXPECT_EQ(record["kind"], "protracker-module") << c.tag;
        EXPECT_EQ(record["patterns"], 2) << c.tag;
        EXPECT_EQ(record["truncated"], false) << c.tag << ": " << record.dump();
        EXPECT_EQ(record["expected_size"], file.size()) << c.tag;
        EXPECT_TRUE(musicHashOf(kinds::protrackerModule.music, whole).has_value()) << c.tag;
        EXPECT_EQ(musicHashOf(kinds::protrackerModule.music, whole.first(file.size() - 1)), std::nullopt) << c.tag;
    }
}

TEST(MusicHashTest, PartsThatNameTheSameBytesOverAndOverEndTheReading) {
    constexpr std::uint32_t kSamples = 65535;
    std::string file = testing::impulseTrackerSong("Song", {}, 0, {});
    file.replace(0x24, 2, le16(kSamples));
    const auto header = static_cast<std::uint32_t>(file.size() + 4 * kSamples);
    for (std::uint32_t i = 0; i < kSamples; ++i) file += le32(header);
    std::string sample(80, '\0');
    sample.replace(0, 4, "IMPS");
    sample[0x12] = 1 | 8;  // a sample, packed
    sample.replace(0x30, 4, le32(0xFFFFFFFF));
    sample.replace(0x48, 4, le32(header + 80));
    file += sample + std::string(1 << 20, '\0');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    EXPECT_EQ(musicHashOf(kinds::impulseTrackerModule.music, std::span(bytes, file.size())), std::nullopt);
}

// In the scan's records: after xxh128, which tells the files apart, music_hash, which does not.
TEST(MusicHashTest, TheRecordsOfOneSongUnderTwoTitlesShareIt) {
    const testing::TempDir dir;
    const Family family = families()[0];
    dir.write("song.it", family.song);
    dir.write("renamed.it", family.renamed);
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--hash"}, {"--hash", "--headers-only"}}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"song.it", "renamed.it"});
        const testing::Process run = testing::runExecutable(
            arguments, {.program = testing::scanExecutablePath(), .directory = dir.path(), .timeoutSeconds = 120});
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::vector<std::string> lines = testing::linesOf(run.output);
        ASSERT_EQ(lines.size(), 2u);
        const Record song = Record::parse(lines[0]);
        const Record renamed = Record::parse(lines[1]);
        EXPECT_EQ(std::next(song.find("xxh128")).key(), "music_hash");
        EXPECT_NE(song["xxh128"], renamed["xxh128"]);
        ASSERT_TRUE(song["music_hash"].is_string()) << lines[0];
        EXPECT_EQ(song["music_hash"], renamed["music_hash"]);
    }
}

}  // namespace
}  // namespace modpeek
