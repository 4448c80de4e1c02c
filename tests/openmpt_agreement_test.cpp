// A module player's reading of the same fixtures: openmpt123, which loads each format by its own
// rules, shows the title and the song message that the records hold. Where a module has no
// message, it shows the names that musicians write their words in instead: a Fast Tracker
// module's instrument names, a MOD's, Scream Tracker 3's, Farandole's, Digitrakker's or
// Disorder Tracker's sample names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "fixtures.h"
#include "format_fixtures.h"
#include "scan/examine/record.h"

namespace modpeek {
namespace {

using testing::KindFixture;
using testing::kindFixture;
using testing::TempDir;

struct PlayerInfo {
    std::string title;
    std::string tracker;
    std::vector<std::string> message;  // its lines
};

// openmpt123's lines are a label padded with dots to 11 characters, ": ", then the value; a
// value of more lines goes on under a label of blanks.
PlayerInfo infoOf(const std::string& output) {
    PlayerInfo info;
    std::istringstream lines(output);
    bool inMessage = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 13 || line.compare(11, 2, ": ") != 0) continue;
        const std::string label = line.substr(0, 11);
        const std::string value = line.substr(13);
        if (label == "Title......") info.title = value;
        if (label == "Tracker....") info.tracker = value;
        if (label == "Message....") inMessage = true;
        else if (label != std::string(11, ' ')) inMessage = false;
        if (inMessage) info.message.push_back(value);
    }
    return info;
}

// The player keeps a line's padding, blanks or zeros, which every text of a record is without.
std::vector<std::string> withoutTrailingEmptyLines(std::vector<std::string> lines) {
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> linesOfRecord(const Record& value) {
    std::vector<std::string> lines;
    if (value.is_string()) {
        std::istringstream text(value.get<std::string>());
        for (std::string line; std::getline(text, line);) lines.push_back(line);
    } else {
        for (const Record& name : value) lines.push_back(name.is_null() ? "" : name.get<std::string>());
    }
    return withoutTrailingEmptyLines(lines);
}

PlayerInfo playerInfo(const std::string& path) {
    const testing::Process player =
        testing::runExecutable({"--info", "--message", path}, {.program = "openmpt123", .native = true});
    EXPECT_EQ(player.status, 0) << "openmpt123 is needed: " << player.errors;
    return infoOf(player.output + player.errors);
}

TEST(OpenmptAgreementTest, APlayerShowsTheSameTitleMessageAndNames) {
    const TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"message.it", "message"}, {"named.xm", "instrument_names"}, {"song.mod", "sample_names"},
        {"song.s3m", "sample_names"}, {"named.mtm", "message"}, {"named.ult", "message"},
        {"text.far", "message"}, {"named.far", "sample_names"}, {"song.mdl", "message"},
        {"named.mdl", "sample_names"}, {"named.dmf", "message"}, {"named.plm", "sample_names"},
        {"named.med", "message"},
    };
    for (const auto& [name, shownAsMessage] : cases) {
        const std::string fixtureName = name;
        const KindFixture* fixture = &kindFixture(name);
        const std::string path = dir.write(fixture->name, fixture->bytes);
        const PlayerInfo info = playerInfo(path);
        const Record record = testing::recordOf(fixture->bytes, path);
        EXPECT_EQ(info.title, record["title"]) << name;
        std::vector<std::string> ours = linesOfRecord(record[shownAsMessage]);
        // The player writes a name's control bytes as the file stores them, where the record
        // shows their glyphs in code page 437: here a byte 1, the face U+263A.
        if (fixtureName == "song.s3m") ours[2] = "Organ\x01";
        EXPECT_EQ(withoutTrailingEmptyLines(info.message), ours) << name;
    }
}

// Whether the player names the program that a record's tracker names: the player may add what
// other traits tell it (Scream Tracker 3's sound card, the format version of a MED module), and
// a record that cannot tell two programs apart names both ("MED or OctaMED").
bool namesTheSameProgram(const std::string& player, const std::string& ours) {
    for (std::size_t from = 0; from < ours.size();) {
        const std::size_t to = std::min(ours.find(" or ", from), ours.size());
        if (player.rfind(ours.substr(from, to - from), 0) == 0) return true;
        from = to + 4;
    }
    return false;
}

// Every module fixture whose record names a tracker, and headers that other programs saved
// under Impulse Tracker's and Scream Tracker 3's IDs. The player names nothing for a few: it
// cannot load a fixture of headers alone, and it calls a Fast Tracker module whose patterns
// and instruments are missing unknown, where the record gives the name the file stores.
TEST(OpenmptAgreementTest, ThePlayerNamesTheSameProgramAsEveryModulesTracker) {
    const TempDir dir;
    const std::string& impulse = kindFixture("message.it").bytes;
    const std::string& scream = kindFixture("song.s3m").bytes;
    const auto with = [](std::string bytes, std::size_t at, const std::string& field) {
        return bytes.replace(at, field.size(), field);
    };
    std::vector<std::pair<std::string, std::string>> modules;
    for (const KindFixture& fixture : testing::kindFixtures()) {
        if (testing::recordOf(fixture.bytes)["tracker"].is_string()) modules.emplace_back(fixture.name, fixture.bytes);
    }
    modules.insert(modules.end(), {
        {"schism.it", with(impulse, 0x28, "\x50\x10")},
        {"openmpt.it", with(impulse, 0x28, "\x17\x51")},
        {"it214.it", with(impulse, 0x3C, "IT")},  // Impulse Tracker fills the reserved field
        {"it214p3.it", with(with(impulse, 0x28, "\x17\x02"), 0x3C, "IT")},
        {"it215.it", with(impulse, 0x2A, "\x15\x02")},
        {"openmpt117.it", with(impulse, 0x28, "\x17\x02")},
        {"modplug116.it", with(with(impulse, 0x28, "\x17\x02"), 0x50, std::string(48, '\xFF'))},
        {"modplugb33.it", with(impulse, 0x2A, "\x02\x02")},
        {"modplug.s3m", with(with(scream, 0x20, std::string("\x10\x00", 2)), 0x33, std::string("\xB0\x00", 2))},
        {"modplug-alpha.s3m", with(with(scream, 0x20, std::string("\x10\x00", 2)), 0x33, std::string("\x30\x00", 2))},
    });
    const std::set<std::string> namedByNoneOfThePlayers = {"song.med", "song.mtm", "song.ult", "named.xm", "song.xm"};
    for (const auto& [name, bytes] : modules) {
        const std::string path = dir.write(name, bytes);
        const std::string ours = testing::recordOf(bytes, path)["tracker"].get<std::string>();
        const std::string player = playerInfo(path).tracker;
        if (namedByNoneOfThePlayers.count(name) != 0) {
            EXPECT_TRUE(player.empty() || player == "Unknown") << name << ": openmpt123 now says " << player;
            continue;
        }
        EXPECT_TRUE(namesTheSameProgram(player, ours))
            << name << ": the record says " << ours << ", openmpt123 " << player;
    }
}

}  // namespace
}  // namespace modpeek
