// What only playing a module tells, from modules laid out here from the trackers' formats: how
// long the first song plays through the effects that change the way through the order list,
// the songs an order list holds, the channels an Impulse Tracker song uses, the kinds that only
// the player reads and the modules packed in what it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include <libopenmpt/libopenmpt.h>

#include <set>
#include <thread>

#include "fixtures.h"
#include "formats/modules/played_kinds.h"
#include "format_fixtures.h"
#include "played_modules.h"
#include "workers/player.h"
#include "workers/service.h"

namespace modpeek {
namespace {

using testing::playedRecordOf;

std::vector<Record> recordsOf(const std::string& lines) {
    std::vector<Record> records;
    for (const std::string& line : testing::linesOf(lines)) records.push_back(Record::parse(line));
    return records;
}

class PlayTimeTest : public ::testing::TestWithParam<testing::PlayedModule> {};

TEST_P(PlayTimeTest, TheFirstSongsLengthAndEverySong) {
    const Record record = playedRecordOf(GetParam().bytes);
    ASSERT_EQ(record["kind"], GetParam().kind) << record.dump();
    ASSERT_TRUE(record.contains("duration_seconds")) << record.dump();
    ASSERT_TRUE(record["duration_seconds"].is_number()) << record.dump();
    EXPECT_NEAR(record["duration_seconds"].get<double>(), GetParam().songs.front(), 0.0005);
    ASSERT_TRUE(record["subsongs"].is_array()) << record.dump();
    ASSERT_EQ(record["subsongs"].size(), GetParam().songs.size()) << record.dump();
    for (std::size_t i = 0; i < GetParam().songs.size(); ++i) {
        EXPECT_NEAR(record["subsongs"][i]["duration_seconds"].get<double>(), GetParam().songs[i], 0.0005) << i;
        if (i == 0 && !GetParam().songName.empty()) {
            EXPECT_EQ(record["subsongs"][i]["name"], GetParam().songName);
        } else {
            EXPECT_TRUE(record["subsongs"][i]["name"].is_null()) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, PlayTimeTest, ::testing::ValuesIn(testing::playedModules()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// The library names each format it plays by its extension: each one is a kind, but for the
// containers that a module of another kind is packed in.
TEST(PlayerTest, EveryFormatThePlayerPlaysIsAKind) {
    const std::set<std::string> containers = {"umx", "xpk", "ppm", "mmcmp"};
    const char* list = openmpt_get_supported_extensions();
    const std::string extensions = list;
    openmpt_free_string(list);
    std::size_t kinds = 0;
    for (std::size_t at = 0; at < extensions.size();) {
        const std::size_t end = std::min(extensions.find(';', at), extensions.size());
        const std::string extension = extensions.substr(at, end - at);
        at = end + 1;
        if (containers.count(extension) != 0) continue;
        EXPECT_NE(kindOfPlayerType(extension, ""), nullptr) << extension << " is no kind";
        ++kinds;
    }
    EXPECT_GE(kinds, 40u) << extensions;
}

TEST(PlayerTest, AnImpulseTrackerSongCountsTheChannelsItUsesAndKeepsItsHeadersValues) {
    // A note on the fifth channel; the header's 64 channel settings are all in use.
    const Record record = playedRecordOf(testing::impulseTrackerSong("Five", {0}, 1, {{0, 0, 4, 0, 0, 61}}));
    EXPECT_EQ(record["kind"], "impulse-tracker-module");
    EXPECT_EQ(record["format"], "Impulse Tracker 2");
    EXPECT_EQ(record["title"], "Five");
    EXPECT_EQ(record["initial_speed"], 6);
    EXPECT_EQ(record["channels"], 5);
    EXPECT_EQ(record["duration_seconds"], 7.68);
    // Without the player the same file has none of the play-time keys.
    const Record headersOnly = testing::recordOf(testing::impulseTrackerSong("Five", {0}, 1, {{0, 0, 4, 0, 0, 61}}));
    EXPECT_FALSE(headersOnly.contains("channels"));
    EXPECT_FALSE(headersOnly.contains("duration_seconds"));
    EXPECT_FALSE(headersOnly.contains("subsongs"));
}

TEST(PlayerTest, AModuleThePlayerCannotLoadKeepsItsValuesWithNoPlayTime) {
    // The header of a Scream Tracker 3 module, the rest cut off.
    const Record record = playedRecordOf(testing::screamTracker3Song("Cut", {0}, 1, {}).substr(0, 96));
    EXPECT_EQ(record["kind"], "scream-tracker-3-module");
    EXPECT_EQ(record["title"], "Cut");
    EXPECT_EQ(record["channels"], 4);
    EXPECT_TRUE(record["duration_seconds"].is_null());
    EXPECT_TRUE(record["subsongs"].is_null());
}

TEST(PlayerTest, AKindOnlyThePlayerReadsHasThePlayersValues) {
    const Record record = playedRecordOf(testing::soundtrackerSong("Fifteen", {0, 1}, 2, {}));
    EXPECT_EQ(record["kind"], "soundtracker-module");
    EXPECT_EQ(record["format"], "Soundtracker Module");
    EXPECT_EQ(record["title"], "Fifteen");
    EXPECT_EQ(record["sample_names"][0], "Bass");
    EXPECT_TRUE(record["sample_names"][1].is_null());
    EXPECT_EQ(record["samples"], 15);
    EXPECT_EQ(record["orders"], 2);
    EXPECT_EQ(record["patterns"], 2);
    EXPECT_EQ(record["channels"], 4);
    EXPECT_EQ(record["duration_seconds"], 15.36);
    EXPECT_TRUE(record["packing"].is_null());
    // Without the player no signature of ours names it.
    EXPECT_EQ(testing::recordOf(testing::soundtrackerSong("Fifteen", {0, 1}, 2, {}))["kind"], "unknown");
}

TEST(PlayerTest, APackedModuleIsTheKindInsideWithItsPacking) {
    const std::string packed =
        testing::mmcmpPacked(testing::impulseTrackerSong("Packed", {0}, 1, {{0, 0, 2, 0, 0, 61}}));
    const Record record = playedRecordOf(packed);
    EXPECT_EQ(record["kind"], "impulse-tracker-module");
    EXPECT_EQ(record["format"], "Impulse Tracker");
    EXPECT_EQ(record["title"], "Packed");
    EXPECT_EQ(record["channels"], 3);
    EXPECT_EQ(record["duration_seconds"], 7.68);
    EXPECT_EQ(record["packing"], "mmcmp");
}

// Each packing's header with what follows it cut off, and an MMCMP and a J2B file cut at every
// seventh length: the player turns them down, and the record is the unknown kind's.
TEST(PlayerTest, APackedFileCutShortIsUnknown) {
    const std::string packed = testing::mmcmpPacked(testing::impulseTrackerSong("Packed", {0}, 1, {}));
    const std::string deflated = testing::j2bPacked(testing::galaxySoundSystemSong("Deflated", {0}, 1));
    std::vector<std::string> cut = {
        std::string("PP20\x09\x0A\x0A\x0A\x0A\x00\x00\x00", 12),
        std::string("XPKF\x00\x00\x01\x00SQSH\x00\x00\x01\x00", 16),
        std::string("\xC1\x83\x2A\x9E\x45\x00\x00\x00\x01\x00\x00\x00", 12),  // an Unreal package
    };
    for (const std::string* whole : {&packed, &deflated}) {
        for (std::size_t length = 0; length < whole->size(); length += 7) cut.push_back(whole->substr(0, length));
    }
    for (const std::string& bytes : cut) {
        const Record record = playedRecordOf(bytes);
        EXPECT_EQ(record["kind"], "unknown") << bytes.size() << " bytes";
        EXPECT_FALSE(record.contains("duration_seconds")) << bytes.size() << " bytes";
    }
}

// J2B and MMCMP files state how large their module unpacks to, and the player sets that much
// aside first: one that states more than the player is given of a file is not handed to it.
TEST(PlayerTest, APackedFileThatStatesAHugeModuleIsNotLoaded) {
    const std::string mmcmp = testing::mmcmpPacked(testing::impulseTrackerSong("Packed", {0}, 1, {}));
    const std::string j2b = testing::j2bPacked(testing::galaxySoundSystemSong("Deflated", {0}, 1));
    constexpr std::uint32_t kTooLarge = kMostPlayedBytes + 1;
    for (const auto& [packed, sizeAt] : {std::pair{&mmcmp, 14}, std::pair{&j2b, 20}}) {
        const auto mayLoad = [](const std::string& bytes) {
            return playerMayLoad({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, bytes.size());
        };
        EXPECT_TRUE(mayLoad(*packed));
        std::string huge = *packed;
        for (int i = 0; i < 4; ++i) {
            huge[static_cast<std::size_t>(sizeAt + i)] = static_cast<char>(kTooLarge >> (8 * i));
        }
        EXPECT_FALSE(mayLoad(huge)) << sizeAt;
        const Record record = playedRecordOf(huge);
        EXPECT_EQ(record["kind"], "unknown");
        EXPECT_FALSE(record.contains("duration_seconds"));
    }
}

// DigiBooster Pro counts its samples in 16 bits, and the player makes every sample's name
// afresh for each name asked for: 3,999 empty samples cost millions of names, a tenth of a
// second's work, which a worker's bounds leave it: the module keeps its kind and its length.
TEST(PlayerTest, AModuleStatingThousandsOfSamplesIsStillRead) {
    std::string module = testing::digiboosterProSong("Booster", "Theme", {0, 1}, 2);
    // The INFO chunk after the NAME chunk: its instrument count, then its sample count.
    ASSERT_EQ(module.substr(60, 4), "INFO");
    module[70] = static_cast<char>(3999 >> 8);
    module[71] = static_cast<char>(3999 & 0xFF);
    const Record record = playedRecordOf(module);
    EXPECT_EQ(record["kind"], "digibooster-pro-module") << record.dump();
    EXPECT_EQ(record["samples"], 3999) << record.dump();
    EXPECT_TRUE(record["duration_seconds"].is_number()) << record.dump();
    EXPECT_FALSE(record.contains("player")) << record.dump();
}

// A file's bytes in memory that count what is read of them.
class CountedFile final : public ByteSource {
public:
    explicit CountedFile(const std::string& bytes)
        : file_({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) {}
    std::optional<std::size_t> readAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) override {
        const std::optional<std::size_t> count = file_.readAt(offset, into, size);
        if (count) read += *count;
        return count;
    }
    std::uint64_t read = 0;

private:
    MemoryFile file_;
};

// The player's probe looks at the first 2 KiB of a file that no kind names; the worker reads
// one it turns down, as it does most such files, no further.
TEST(PlayerTest, OnlyWhatTheProbeTakesForAModuleIsReadWhole) {
    const std::string text(1 << 20, 'x');
    const std::string module = testing::soundtrackerSong("Fifteen", {0, 1, 0, 1}, 2, {}) + std::string(1 << 20, '\0');
    for (const auto& [bytes, readWhole] : {std::pair{&text, false}, std::pair{&module, true}}) {
        CountedFile file(*bytes);
        const PlayAnswer answer = playFile(file, bytes->size(), PlayerValues::All, 5);
        EXPECT_EQ(answer.outcome, readWhole ? PlayOutcome::Loaded : PlayOutcome::NotAModule);
        EXPECT_EQ(file.read, readWhole ? playerProbeSize() + bytes->size() : playerProbeSize());
    }
}

TEST(PlayerTest, TheProgramPlaysUnlessToldHeadersOnlyAndThePlayerSaysNothing) {
    const testing::TempDir dir;
    dir.write("fifteen.mod", testing::soundtrackerSong("Fifteen", {0}, 1, {}));
    dir.write("five.it", testing::impulseTrackerSong("Five", {0}, 1, {{0, 0, 4, 0, 0, 61}}));
    // A module whose order list names patterns it does not hold, and one the player cannot load,
    // which it would complain of.
    dir.write("missing.it", testing::impulseTrackerSong("Missing", {0, 7, 9}, 1, {}));
    const std::string packed = testing::mmcmpPacked(testing::impulseTrackerSong("Packed", {0}, 1, {}));
    dir.write("z-cut.mmcmp", packed.substr(0, packed.size() - 20));
    const auto scan = [&](std::vector<std::string> options) {
        options.push_back(dir.path());
        return testing::runExecutable(options, {.program = testing::scanExecutablePath()});
    };
    const testing::Process played = scan({});
    EXPECT_EQ(played.status, 0);
    EXPECT_EQ(played.errors, "");
    const std::vector<Record> records = recordsOf(played.output);
    ASSERT_EQ(records.size(), 4u) << played.output;
    EXPECT_EQ(records[0]["kind"], "soundtracker-module");
    EXPECT_EQ(records[1]["channels"], 5);
    EXPECT_TRUE(records[2]["duration_seconds"].is_number()) << records[2].dump();
    EXPECT_EQ(records[3]["kind"], "unknown") << records[3].dump();

    const testing::Process headersOnly = scan({"--headers-only", "-j", "2"});
    EXPECT_EQ(headersOnly.status, 0);
    const std::vector<Record> plain = recordsOf(headersOnly.output);
    ASSERT_EQ(plain.size(), 4u) << headersOnly.output;
    EXPECT_EQ(plain[0]["kind"], "unknown");
    EXPECT_FALSE(plain[1].contains("duration_seconds"));
    EXPECT_FALSE(plain[1].contains("channels"));
}

}  // namespace
}  // namespace modpeek
