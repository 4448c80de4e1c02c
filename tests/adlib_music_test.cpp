// AdLib music as the AdLib player (AdPlug) reads and plays it in a worker: the header's values,
// then the player's; the same format, texts and length as adplay, AdPlug's own player, which
// writes the song to a WAV file that ffprobe times (adplay writes it in blocks, and stops within
// one of the end); and nothing of the player's in a build without it.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "format_fixtures.h"
#include "scan/player/worker_pool.h"

namespace modpeek {
namespace {

using testing::kindFixture;
using testing::playedRecordOf;

bool withAdlibPlayer() {
    const std::optional<WorkerHello>& hello = testing::workers().hello();
    return hello && !hello->adlibPlayerVersion.empty();
}

// An HSC song, which no signature names: 128 instruments of 12 bytes (the first one set), an
// order list of 51 patterns (one, then the end), and one pattern of 64 rows of 9 channels, a
// note on its first.
std::string hscSong() {
    std::string song = testing::Bytes(128 * 12 + 51 + 1152)
                           .text(0, std::string("\x21\x21\x10\x00\xF0\xF0\x77\x77\x00\x00\x0A", 11))
                           .fill(128 * 12 + 1, 50, 0xFF)
                           .u8(128 * 12 + 51, 0x30)
                           .str();
    return song;
}

struct Played {
    std::string name;
    std::string bytes;
    const char* values;  // the player's, after the header's
};

std::vector<Played> playedFiles() {
    return {
        {"song.dro", kindFixture("song.dro").bytes,
         R"({"format_name":"DOSBox Raw OPL v2.0","title":null,"artist":null,"message":null,"instruments":0,
             "instrument_names":[],"duration_seconds":1.224,"subsongs":[{"duration_seconds":1.224,"name":null}]})"},
        // 64 rows of 6 ticks at 50 a second, less the ticks in which AdPlug's player tells the loop.
        {"tune.rad", kindFixture("tune.rad").bytes,
         R"json({"format_name":"Reality ADlib Tracker (version 1)","title":null,"artist":null,
             "message":"Rad tune\nby nobody","instruments":1,"instrument_names":[null],"duration_seconds":7.56,
             "subsongs":[{"duration_seconds":7.56,"name":null}]})json"},
        // 64 rows of 2 ticks at 18.2 a second, less the last.
        {"tune.hsc", hscSong(),
         R"({"format_name":"HSC Adlib Composer / HSC-Tracker","title":null,"artist":null,"message":null,
             "instruments":1,"instrument_names":[null],"duration_seconds":7.033,
             "subsongs":[{"duration_seconds":7.033,"name":null}]})"},
    };
}

TEST(AdlibMusicTest, ThePlayersValuesFollowTheHeadersOwn) {
    if (!withAdlibPlayer()) GTEST_SKIP() << "built without the AdLib player";
    for (const Played& played : playedFiles()) {
        const Record record = playedRecordOf(played.bytes, played.name);
        EXPECT_EQ(testing::valuesFrom(record, "format_name"), Record::parse(played.values)) << played.name;
    }
    // A song that no signature names is its kind by its name alone.
    EXPECT_EQ(playedRecordOf(hscSong(), "tune.hsc")["kind"], "hsc-song");
    EXPECT_EQ(playedRecordOf(hscSong(), "TUNE.HSC")["kind"], "hsc-song");
    EXPECT_EQ(playedRecordOf(hscSong(), "tune.bin")["kind"], "unknown");
    EXPECT_EQ(playedRecordOf(hscSong(), "tune.hsc.bin")["kind"], "unknown");
    // A kind whose header holds its texts gains the play time alone.
    const Record cmf = playedRecordOf(kindFixture("song.cmf").bytes);
    EXPECT_FALSE(cmf.contains("format_name")) << cmf;
    EXPECT_TRUE(cmf.contains("duration_seconds")) << cmf;
    EXPECT_EQ(cmf["title"], "Tune");
}

TEST(AdlibMusicTest, AdplayPlaysTheSameFormatTextsAndLength) {
    if (!withAdlibPlayer()) GTEST_SKIP() << "built without the AdLib player";
    const testing::TempDir dir;
    for (const Played& played : playedFiles()) {
        const std::string path = dir.write(played.name, played.bytes);
        const std::string wav = path + ".wav";
        const testing::Process adplay = testing::runExecutable({"-v", "-o", "-O", "disk", "-d", wav, path},
                                                               {.program = "adplay", .native = true});
        ASSERT_EQ(adplay.status, 0) << "adplay is needed: " << adplay.errors;
        const Record record = playedRecordOf(played.bytes, played.name);
        const std::string said = adplay.output + adplay.errors;
        EXPECT_NE(said.find("Type  : " + record["format_name"].get<std::string>() + "\n"), std::string::npos)
            << played.name << ": " << said;
        const testing::Process probe = testing::runExecutable(
            {"-v", "quiet", "-show_entries", "format=duration", "-of", "csv=p=0", wav},
            {.program = "ffprobe", .native = true});
        ASSERT_EQ(probe.status, 0) << probe.errors;
        // adplay writes 2,048 frames and more at a time, and leaves the last block unwritten.
        EXPECT_NEAR(std::stod(probe.output), record["duration_seconds"].get<double>(), 0.25) << played.name;
    }
}

TEST(AdlibMusicTest, AFileCutAnywhereHasTheWholeFilesLengthOrNull) {
    if (!withAdlibPlayer()) GTEST_SKIP() << "built without the AdLib player";
    for (const Played& played : playedFiles()) {
        const std::string& bytes = played.bytes;
        const Record whole = playedRecordOf(bytes, played.name);
        const std::size_t step = std::max<std::size_t>(1, bytes.size() / 64);
        for (std::size_t length = 8; length < bytes.size(); length += step) {
            const Record cut = playedRecordOf(bytes.substr(0, length), played.name);
            if (!cut.contains("duration_seconds")) continue;  // a kind no more
            EXPECT_TRUE(cut["duration_seconds"].is_null() || cut["duration_seconds"] == whole["duration_seconds"])
                << played.name << " cut to " << length << ": " << cut["duration_seconds"];
        }
    }
}

// A build without AdPlug keeps the kinds, by their signatures, with the player's values null.
TEST(AdlibMusicTest, ABuildWithoutThePlayerKeepsTheKindsWithNullValues) {
    if (withAdlibPlayer()) GTEST_SKIP() << "built with the AdLib player";
    const Record record = playedRecordOf(kindFixture("tune.rad").bytes);
    EXPECT_EQ(record["kind"], "rad-song");
    EXPECT_TRUE(record["duration_seconds"].is_null()) << record;
    EXPECT_FALSE(record.contains("player")) << record;
}

}  // namespace
}  // namespace modpeek
