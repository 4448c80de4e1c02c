// A module player's reading of the same fixtures: openmpt123, which loads each format by its own
// rules, shows the title and the song message that the records hold. Where a module has no
// message, it shows the names that musicians write their words in instead: a Fast Tracker
// module's instrument names, a MOD's, Scream Tracker 3's, Farandole's, Digitrakker's or
// Disorder Tracker's sample names.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fixtures.h"
#include "format_fixtures.h"
#include "scan/record.h"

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

// The player names the program from the same fields, and sometimes adds what other traits of
// the file tell it: Scream Tracker 3's sound card, OpenMPT's compatible export. Where the
// field alone says too little for it, it goes by those traits and the two differ, so these are
// left out: an Impulse Tracker 2.14 ID without an edit history it takes for ModPlug Tracker,
// and a Fast Tracker name as stored, which other programs write too, it calls unknown.
TEST(OpenmptAgreementTest, ThePlayerNamesTheSameTrackerFromTheSameFields) {
    const TempDir dir;
    std::string schism = kindFixture("message.it").bytes;
    schism.replace(0x28, 2, "\x50\x10");
    std::string openmpt = schism;
    openmpt.replace(0x28, 2, "\x17\x51");
    const std::pair<const char*, std::string> cases[] = {
        {"schism.it", schism}, {"openmpt.it", openmpt}, {"song.s3m", kindFixture("song.s3m").bytes},
        {"named.mtm", kindFixture("named.mtm").bytes}, {"named.ult", kindFixture("named.ult").bytes},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string path = dir.write(name, bytes);
        const Record tracker = testing::recordOf(bytes, path)["tracker"];
        ASSERT_TRUE(tracker.is_string()) << name;
        EXPECT_EQ(playerInfo(path).tracker.rfind(tracker.get<std::string>(), 0), 0U)
            << name << ": the record says " << tracker << ", openmpt123 " << playerInfo(path).tracker;
    }
}

}  // namespace
}  // namespace modpeek
