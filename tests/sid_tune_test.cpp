// A SID tune's songs and their lengths: the SID player reads the songs and the tune's digests
// in a worker, and the High Voltage SID Collection's table of song lengths gives each song its
// length, from --sid-lengths or found in the collection scanned.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "fixtures.h"
#include "format_fixtures.h"
#include "scan/player/song_lengths.h"

namespace modpeek {
namespace {

using testing::kindFixture;
using testing::TempDir;

TEST(SongLengthsTest, EachTunesLengthsAsTheTableWritesThem) {
    const SongLengths table = SongLengths::parse(
        "[Database]\r\n"
        "; /MUSICIANS/H/Hubbard_Rob/Commando.sid\r\n"
        "0123456789ABCDEF0123456789abcdef=3:25 0:42.5 10:00.120 1:07(G) 0:99 2:5 x 1:00.1234\r\n"
        "; a digest one digit short, and a line with none\n"
        "0123456789abcdef0123456789abcde=1:00\n"
        "1:00\n"
        "fedcba9876543210fedcba9876543210=0:01");
    EXPECT_EQ(table.size(), 2u);
    const std::vector<std::optional<double>>* commando = table.find("0123456789abcdef0123456789ABCDEF");
    ASSERT_NE(commando, nullptr);
    const std::vector<std::optional<double>> expected = {205.0,        42.5,         600.12, 67.0,
                                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(*commando, expected);
    ASSERT_NE(table.find("fedcba9876543210fedcba9876543210"), nullptr);
    EXPECT_EQ(*table.find("fedcba9876543210fedcba9876543210"), std::vector<std::optional<double>>{1.0});
    EXPECT_EQ(table.find("0123456789abcdef0123456789abcde"), nullptr);
}

// The digest of the file's whole bytes, as the collection's table names the tune, by the
// system's md5sum(1).
std::string md5Of(const std::string& path) {
    const testing::Process sum = testing::runExecutable({path}, {.program = "md5sum", .native = true});
    EXPECT_EQ(sum.status, 0) << sum.errors;
    return sum.output.substr(0, 32);
}

// Writes the file, in the folders of its name made first.
std::string writeIn(const TempDir& dir, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir.path() + "/" + name).parent_path());
    return dir.write(name, bytes);
}

struct Scanned {
    int status;
    Record record;  // the tune's
    std::string errors;
};

Scanned scanTune(const TempDir& dir, const std::vector<std::string>& arguments) {
    testing::ProcessOptions options;
    options.program = testing::scanExecutablePath();
    options.directory = dir.path();
    const testing::Process run = testing::runExecutable(arguments, options);
    Scanned scanned{run.status, Record(), run.errors};
    for (const std::string& line : testing::linesOf(run.output)) {
        const Record record = Record::parse(line);
        if (record.value("kind", "") == "sid-tune") scanned.record = record;
    }
    return scanned;
}

// A tune of three songs that starts with the second, in a collection whose table lists it.
TEST(SidTuneTest, TheCollectionsTableGivesEachSongItsLength) {
    const TempDir dir;
    std::string tune = kindFixture("commando.sid").bytes;
    tune[17] = 2;  // the start song
    const std::string path = writeIn(dir, "C64Music/MUSICIANS/H/Hubbard_Rob/Commando.sid", tune);
    const std::string table = "[Database]\n; /MUSICIANS/H/Hubbard_Rob/Commando.sid\n" + md5Of(path) +
                              "=5:46 0:42.250 1:05\n";
    writeIn(dir, "C64Music/DOCUMENTS/Songlengths.md5", table);
    writeIn(dir, "elsewhere/Songlengths.md5", table);
    const Record lengths = Record::parse(R"([{"duration_seconds":346.0,"name":null},
        {"duration_seconds":42.25,"name":null},{"duration_seconds":65.0,"name":null}])");
    // Found from the collection's root, its folder C64Music, and a folder inside it; or given.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"."}, {"C64Music"}, {"C64Music/MUSICIANS/H"},
          {"--sid-lengths=elsewhere/Songlengths.md5", "C64Music/MUSICIANS"}}) {
        const Scanned scanned = scanTune(dir, arguments);
        EXPECT_EQ(scanned.status, 0) << arguments[0] << ": " << scanned.errors;
        EXPECT_EQ(scanned.record["duration_seconds"], 42.25) << arguments[0];
        EXPECT_EQ(scanned.record["subsongs"], lengths) << arguments[0];
        EXPECT_EQ(scanned.record["title"], "Commando") << arguments[0];
    }
}

// sidplayfp, the player of the same library, shows each song's length from the same table, and
// the tune's texts, as it writes the songs to WAV files; it plays from the start song on.
TEST(SidTuneTest, SidplayfpShowsTheSameLengthsAndTexts) {
    const TempDir dir;
    std::string tune = kindFixture("commando.sid").bytes;
    tune[17] = 2;  // the start song
    const std::string path = writeIn(dir, "tunes/Commando.sid", tune);
    writeIn(dir, "Songlengths.md5", "[Database]\n" + md5Of(path) + "=0:01 0:00.500 0:02\n");
    writeIn(dir, "home/.config/sidplayfp/sidplayfp.ini",
            "[SIDPlayfp]\nSonglength Database = " + dir.path() + "/Songlengths.md5\n");
    const testing::Process sidplayfp = testing::runExecutable(
        {"-w", "Commando.sid"},
        {.program = "sidplayfp", .native = true, .directory = dir.path() + "/tunes",
         .environment = {"HOME=" + dir.path() + "/home"}});
    ASSERT_EQ(sidplayfp.status, 0) << "sidplayfp is needed: " << sidplayfp.errors;
    const std::string shown = sidplayfp.output + sidplayfp.errors;
    const Scanned scanned = scanTune(dir, {"--sid-lengths=Songlengths.md5", "tunes"});
    const std::regex played(R"(\(tune (\d+)/(\d+)\[(\d+)\]\)[^\n]*\n[^\n]*Song Length *: (\d+):(\d+)\.(\d+))");
    int songs = 0;
    for (auto match = std::sregex_iterator(shown.begin(), shown.end(), played); match != std::sregex_iterator();
         ++match, ++songs) {
        const std::size_t song = std::stoul((*match)[1]);
        EXPECT_EQ(std::stoul((*match)[2]), scanned.record["subsongs"].size());
        EXPECT_EQ(std::stoi((*match)[3]), scanned.record["start_song"]);
        const double seconds = std::stoi((*match)[4]) * 60 + std::stoi((*match)[5]) + std::stoi((*match)[6]) / 1000.0;
        ASSERT_LE(song, scanned.record["subsongs"].size());
        EXPECT_DOUBLE_EQ(scanned.record["subsongs"][song - 1]["duration_seconds"].get<double>(), seconds) << song;
    }
    EXPECT_EQ(songs, 3) << shown;
    for (const auto& [label, key] : {std::pair{"Title", "title"}, {"Author", "artist"}, {"Released", "released"}}) {
        const std::regex line(std::string(label) + " +: " + scanned.record[key].get<std::string>() + "\n");
        EXPECT_TRUE(std::regex_search(shown, line)) << label << ": " << shown;
    }
}

TEST(SidTuneTest, ATuneNoTableListsHasItsSongsUntimed) {
    const TempDir dir;
    writeIn(dir, "tunes/Commando.sid", kindFixture("commando.sid").bytes);
    dir.write("table.md5", "[Database]\n0123456789abcdef0123456789abcdef=1:00\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"tunes"}, {"--sid-lengths=table.md5", "tunes"}}) {
        const Scanned scanned = scanTune(dir, arguments);
        EXPECT_EQ(scanned.status, 0) << scanned.errors;
        EXPECT_TRUE(scanned.record["duration_seconds"].is_null()) << scanned.record;
        EXPECT_EQ(scanned.record["subsongs"].size(), 3u) << scanned.record;
        EXPECT_FALSE(scanned.record.contains("player")) << scanned.record;
    }
    // The headers alone have no songs.
    const Scanned headers = scanTune(dir, {"--headers-only", "tunes"});
    EXPECT_FALSE(headers.record.contains("subsongs")) << headers.record;
}

TEST(SidTuneTest, ATableThatCannotBeReadEndsTheScanBeforeItBegins) {
    const TempDir dir;
    writeIn(dir, "tunes/Commando.sid", kindFixture("commando.sid").bytes);
    const Scanned scanned = scanTune(dir, {"--sid-lengths=missing.md5", "tunes"});
    EXPECT_EQ(scanned.status, 2);
    EXPECT_TRUE(scanned.record.is_null()) << scanned.record;
    EXPECT_EQ(scanned.errors, "modpeek-scan: missing.md5: No such file or directory (--sid-lengths)\n");
}

}  // namespace
}  // namespace modpeek
