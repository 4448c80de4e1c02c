// The music of consoles as the game music emulator reads it in a worker: each kind's header
// values, then the emulator's texts, tracks and the length the file states; the same lengths,
// track counts and texts as ffprobe, whose libgme demuxer reads the same files; and a file cut
// anywhere gives the whole file's values or null.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "format_fixtures.h"

namespace modpeek {
namespace {

using testing::kindFixture;
using testing::playedRecordOf;

struct Emulated {
    const char* fixture;
    const char* values;  // the emulator's, after the header's
    // ffprobe decodes a log that loops to find its end, which it never does.
    bool probed = true;
};

const Emulated kEmulated[] = {
    {"tune.nsf",
     R"({"system":"Nintendo NES","game":"Nes tune","title":null,"artist":"Nes Composer","copyright":"1990 Nes Co",
         "message":null,"dumper":null,"duration_seconds":null,
         "subsongs":[{"duration_seconds":null,"name":null},{"duration_seconds":null,"name":null}]})"},
    {"tune.gbs",
     R"({"system":"Game Boy","game":"Gb tune","title":null,"artist":"Gb Composer","copyright":"1998 Gb Co",
         "message":null,"dumper":null,"duration_seconds":null,
         "subsongs":[{"duration_seconds":null,"name":null},{"duration_seconds":null,"name":null}]})"},
    {"song.vgm",
     R"({"system":"Sega Master System","game":"Vgm game","title":"Vgm song","artist":"Vgm Composer",
         "copyright":"1987","message":null,"dumper":"Ripper","duration_seconds":2.0,
         "subsongs":[{"duration_seconds":2.0,"name":"Vgm song"}]})"},
    {"loop.vgm",
     R"({"system":"Sega SMS/Genesis","game":null,"title":null,"artist":null,"copyright":null,"message":null,
         "dumper":null,"duration_seconds":null,"subsongs":[{"duration_seconds":null,"name":null}]})",
     false},
    {"song.spc",
     R"({"system":"Super Nintendo","game":"Spc game","title":"Spc song","artist":"Spc Composer","copyright":null,
         "message":"Spc comment","dumper":"Spc dumper","duration_seconds":125.0,
         "subsongs":[{"duration_seconds":125.0,"name":"Spc song"}]})"},
    {"songs.nsfe",
     R"({"system":"Nintendo NES","game":"Nsfe game","title":"First","artist":"Nsfe artist","copyright":"2001 Nsfe Co",
         "message":null,"dumper":"Ripper","duration_seconds":65.0,
         "subsongs":[{"duration_seconds":65.0,"name":"First"},{"duration_seconds":30.5,"name":"Second"}]})"},
    {"tune.sap",
     R"({"system":"Atari XL","game":null,"title":null,"artist":"Sap Composer","copyright":null,"message":null,
         "dumper":null,"duration_seconds":null,"subsongs":[{"duration_seconds":null,"name":null}]})"},
    // Without INFO and DATA the emulator would read memory it never wrote: it is not handed the
    // file, and the values are the same however often it is read.
    {"tune.nsfe",
     R"({"system":null,"game":null,"title":null,"artist":null,"copyright":null,"message":null,"dumper":null,
         "duration_seconds":null,"subsongs":null})",
     false},
};

TEST(GameMusicTest, TheEmulatorsValuesFollowTheHeadersOwn) {
    for (const Emulated& emulated : kEmulated) {
        const testing::KindFixture& fixture = kindFixture(emulated.fixture);
        const Record played = playedRecordOf(fixture.bytes);
        EXPECT_EQ(played["kind"], fixture.kind) << emulated.fixture;
        EXPECT_EQ(testing::valuesFrom(played, "system"), Record::parse(emulated.values)) << emulated.fixture;
        // The header's own values stand before them, as without the emulator.
        const Record headers = testing::recordOf(fixture.bytes);
        for (const auto& [key, value] : headers.items()) {
            if (key != "made_by") {
                EXPECT_EQ(played[key], value) << emulated.fixture << " " << key;
            }
        }
        EXPECT_FALSE(headers.contains("system")) << emulated.fixture;
    }
}

TEST(GameMusicTest, AMediaToolReadsTheSameLengthsTracksAndTexts) {
    const testing::TempDir dir;
    for (const Emulated& emulated : kEmulated) {
        if (!emulated.probed) continue;
        const testing::KindFixture& fixture = kindFixture(emulated.fixture);
        const std::string path = dir.write(fixture.name, fixture.bytes);
        const testing::Process probe = testing::runExecutable(
            {"-v", "quiet", "-of", "json", "-show_entries", "format=duration:format_tags", path},
            {.program = "ffprobe", .native = true});
        ASSERT_EQ(probe.status, 0) << "ffprobe is needed: " << probe.errors;
        const Record format = Record::parse(probe.output)["format"];
        const Record tags = format.value("tags", Record::object());
        const Record played = playedRecordOf(fixture.bytes);
        // ffprobe times a track that states no length as the emulator's default of 150 seconds.
        if (played["duration_seconds"].is_null()) {
            EXPECT_TRUE(!format.contains("duration") || format["duration"] == "150.000000") << emulated.fixture;
        } else {
            EXPECT_DOUBLE_EQ(std::stod(format["duration"].get<std::string>()), played["duration_seconds"].get<double>())
                << emulated.fixture;
        }
        EXPECT_EQ(std::stoul(tags["tracks"].get<std::string>()), played["subsongs"].size()) << emulated.fixture;
        for (const auto& [tag, key] : {std::pair{"system", "system"}, {"game", "game"}, {"song", "title"},
                                       {"author", "artist"}, {"copyright", "copyright"}, {"dumper", "dumper"},
                                       {"comment", "message"}}) {
            const Record expected = tags.contains(tag) ? tags[tag] : Record();
            EXPECT_EQ(played[key], expected) << emulated.fixture << " " << key;
        }
    }
}

// A cut file may lose its tag, and with it the texts (the emulator then names the system by its
// family: "Sega SMS/Genesis"), but never gains a length or a track.
TEST(GameMusicTest, AFileCutAnywhereHasTheWholeFilesLengthsOrNull) {
    for (const Emulated& emulated : kEmulated) {
        const std::string& bytes = kindFixture(emulated.fixture).bytes;
        const Record whole = playedRecordOf(bytes);
        for (const std::size_t length : {std::size_t{8}, bytes.size() / 2, bytes.size() - 1}) {
            const Record cut = playedRecordOf(bytes.substr(0, length));
            if (!cut.contains("subsongs")) continue;  // a kind no more
            const auto told = [&] { return std::string(emulated.fixture) + " cut to " + std::to_string(length); };
            EXPECT_TRUE(cut["duration_seconds"].is_null() || cut["duration_seconds"] == whole["duration_seconds"])
                << told();
            if (cut["subsongs"].is_null()) continue;
            ASSERT_LE(cut["subsongs"].size(), whole["subsongs"].size()) << told();
            for (std::size_t song = 0; song < cut["subsongs"].size(); ++song) {
                const Record& seconds = cut["subsongs"][song]["duration_seconds"];
                EXPECT_TRUE(seconds.is_null() || seconds == whole["subsongs"][song]["duration_seconds"]) << told();
            }
        }
    }
}

}  // namespace
}  // namespace modpeek
