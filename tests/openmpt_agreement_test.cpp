// A module player's reading of the same fixtures: openmpt123, which loads each format by its own
// rules, shows the title and the song message that the records hold. Where a module has no
// message, it shows the names that musicians write their words in instead: a Fast Tracker
// module's instrument names, a MOD's or Scream Tracker 3's sample names.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fixtures.h"
#include "format_fixtures.h"
#include "scan/record.h"

namespace modpeek {
namespace {

using testing::kindFixtures;
using testing::TempDir;

struct PlayerInfo {
    std::string title;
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

TEST(OpenmptAgreementTest, APlayerShowsTheSameTitleMessageAndNames) {
    const TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"message.it", "message"}, {"named.xm", "instrument_names"}, {"song.mod", "sample_names"},
        {"song.s3m", "sample_names"}, {"named.mtm", "message"}, {"named.ult", "message"},
        {"text.far", "message"},
    };
    for (const auto& [name, shownAsMessage] : cases) {
        const std::string fixtureName = name;
        const auto fixture = std::find_if(kindFixtures().begin(), kindFixtures().end(),
                                          [&](const auto& f) { return f.name == fixtureName; });
        ASSERT_NE(fixture, kindFixtures().end()) << name;
        const std::string path = dir.write(fixture->name, fixture->bytes);
        const testing::Process player =
            testing::runExecutable({"--info", "--message", path}, {.program = "openmpt123", .native = true});
        ASSERT_EQ(player.status, 0) << "openmpt123 is needed: " << player.errors;
        const PlayerInfo info = infoOf(player.output + player.errors);
        const Record record = testing::recordOf(fixture->bytes, path);
        EXPECT_EQ(info.title, record["title"]) << name;
        std::vector<std::string> ours = linesOfRecord(record[shownAsMessage]);
        // The player writes a name's control bytes as the file stores them, where the record
        // shows their glyphs in code page 437: here a byte 1, the face U+263A.
        if (fixtureName == "song.s3m") ours[2] = "Organ\x01";
        EXPECT_EQ(withoutTrailingEmptyLines(info.message), ours) << name << ": openmpt123 says " << player.output;
    }
}

}  // namespace
}  // namespace modpeek
