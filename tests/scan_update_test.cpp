// The scan's --update: an earlier catalogue's records copied for files unchanged since, and the
// whole catalogue the same, byte for byte, as a fresh scan's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "fixtures.h"
#include "played_modules.h"

namespace modpeek {
namespace {

testing::Process scan(const std::vector<std::string>& arguments, const testing::TempDir& dir) {
    return testing::runExecutable(arguments, {.program = testing::scanExecutablePath(), .directory = dir.path(),
                                              .timeoutSeconds = 120});
}

// The scan's catalogue of the folder `songs`, kept as the file `name`.
std::string catalogue(const testing::TempDir& dir, const std::string& name, std::vector<std::string> options = {}) {
    options.push_back("songs");
    const testing::Process fresh = scan(options, dir);
    EXPECT_EQ(fresh.status, 0) << fresh.errors;
    dir.write(name, fresh.output);
    return fresh.output;
}

// A whole module the player plays, told from the others by its title.
std::string song(const std::string& title, std::uint8_t order = 0) {
    return testing::impulseTrackerSong(title, {order}, 1, {});
}

void setTime(const std::string& path, std::int64_t seconds, long nanoseconds) {
    const timespec time{static_cast<time_t>(seconds), nanoseconds};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// How the summary counts the records: reused, examined and dropped, one blank between label
// and count.
std::string countsOf(const std::string& summary) {
    const std::size_t reused = summary.find("Reused");
    if (reused == std::string::npos) return summary;
    return std::regex_replace(summary.substr(reused), std::regex(" +"), " ");
}

std::string counts(long reused, long examined, long dropped) {
    return "Reused " + std::to_string(reused) + "\nExamined " + std::to_string(examined) + "\nDropped " +
           std::to_string(dropped) + '\n';
}

struct Planted {
    std::string a, b, c, d;
};

// Four songs of the same size, each with its own time.
Planted plantFour(const testing::TempDir& dir) {
    ::mkdir((dir.path() + "/songs").c_str(), 0755);
    Planted songs{dir.write("songs/a.it", song("Alpha")), dir.write("songs/b.it", song("Bravo")),
                  dir.write("songs/c.it", song("Charlie")), dir.write("songs/d.it", song("Delta"))};
    setTime(songs.a, 1'700'000'000, 123'456'789);
    setTime(songs.b, 1'700'000'100, 5);
    setTime(songs.c, 1'700'000'200, 0);
    setTime(songs.d, 1'700'000'300, 999'999'999);
    return songs;
}

TEST(ScanUpdateTest, AnUpdatedCatalogueIsAFreshScansByteForByte) {
    const testing::TempDir dir;
    const Planted songs = plantFour(dir);
    catalogue(dir, "before.jsonl");
    // One added, one changed (same size, new time), one removed and one renamed.
    dir.write("songs/e.it", song("Echo"));
    dir.write("songs/b.it", song("Brava"));
    setTime(songs.b, 1'700'000'101, 5);
    ASSERT_EQ(std::remove(songs.c.c_str()), 0);
    ASSERT_EQ(std::rename(songs.d.c_str(), (dir.path() + "/songs/z.it").c_str()), 0);

    const std::string fresh = scan({"songs"}, dir).output;
    const testing::Process updated = scan({"--update", "before.jsonl", "songs"}, dir);
    EXPECT_EQ(updated.status, 0) << updated.errors;
    EXPECT_EQ(updated.errors, "");
    EXPECT_EQ(updated.output, fresh);
    EXPECT_NE(fresh.find("\"Brava\""), std::string::npos) << fresh;
    EXPECT_EQ(testing::linesOf(fresh).size(), 4u);
    // a.it is copied, and z.it as d.it was; b.it and e.it are examined; b.it's and c.it's records
    // dropped.
    const testing::Process summary = scan({"--update", "before.jsonl", "--summary", "songs"}, dir);
    EXPECT_EQ(countsOf(summary.output), counts(2, 2, 2));
}

// The record is copied where size, time to the nanosecond, inode and device all agree, and only
// there: a file whose bytes changed behind a kept time keeps its old record, as rsync's quick
// check would, and one that differs in any of them is examined again.
TEST(ScanUpdateTest, ARecordIsCopiedOnlyWhereSizeTimeInodeAndDeviceAgree) {
    struct Case {
        const char* name;
        void (*change)(const testing::TempDir& dir, const std::string& path);
        bool copied;
    };
    const Case cases[] = {
        {"bytes behind a kept time",
         [](const testing::TempDir& dir, const std::string& path) {
             dir.write("songs/a.it", song("Alpha", 1));
             setTime(path, 1'700'000'000, 123'456'789);
         },
         true},
        {"a nanosecond later",
         [](const testing::TempDir&, const std::string& path) { setTime(path, 1'700'000'000, 123'456'790); }, false},
        {"one byte longer",
         [](const testing::TempDir& dir, const std::string& path) {
             dir.write("songs/a.it", song("Alpha") + '\0');
             setTime(path, 1'700'000'000, 123'456'789);
         },
         false},
        {"another file of the same size and time",
         [](const testing::TempDir& dir, const std::string& path) {
             const std::string other = dir.write("songs/new.it", song("Alpha", 1));
             setTime(other, 1'700'000'000, 123'456'789);
             ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        const testing::TempDir dir;
        const Planted songs = plantFour(dir);
        const std::string before = catalogue(dir, "before.jsonl");
        c.change(dir, songs.a);
        const testing::Process updated = scan({"--update", "before.jsonl", "songs"}, dir);
        EXPECT_EQ(updated.status, 0) << c.name << ": " << updated.errors;
        if (c.copied) {
            EXPECT_EQ(updated.output, before) << c.name;
        } else {
            EXPECT_EQ(updated.output, scan({"songs"}, dir).output) << c.name;
            EXPECT_NE(updated.output, before) << c.name;
        }
    }
}

// Records made with other options, or by another version, are never copied: each tells what
// made it.
TEST(ScanUpdateTest, RecordsMadeOtherwiseAreExaminedAgain) {
    const testing::TempDir dir;
    plantFour(dir);
    struct Case {
        std::vector<std::string> made;
        std::vector<std::string> updating;
    };
    const Case cases[] = {
        {{"--headers-only"}, {}},
        {{}, {"--headers-only"}},
        {{}, {"--hash"}},
        {{"--hash"}, {}},
        {{}, {"-z"}},
        {{"--hash", "-z"}, {"-z", "--hash"}},
    };
    for (const Case& c : cases) {
        std::string before = catalogue(dir, "before.jsonl", c.made);
        std::vector<std::string> arguments = c.updating;
        arguments.insert(arguments.end(), {"--update", "before.jsonl", "--summary", "songs"});
        const bool same = c.made.size() == 2;
        EXPECT_EQ(countsOf(scan(arguments, dir).output), same ? counts(4, 0, 0) : counts(0, 4, 4)) << before;
        // Another version's records, word for word but for their maker, are not copied either.
        std::size_t at = 0;
        while ((at = before.find("\"made_by\":\"modpeek-scan ", at)) != std::string::npos) {
            at += std::string("\"made_by\":\"modpeek-scan ").size();
            before.replace(at, 1, "9");
        }
        dir.write("other.jsonl", before);
        arguments[arguments.size() - 3] = "other.jsonl";
        EXPECT_EQ(countsOf(scan(arguments, dir).output), counts(0, 4, 4)) << before;
    }
}

// An update that copies nothing says why: the catalogue names other paths (it was made from
// another folder), or every record was made otherwise; one that copies a record says nothing.
TEST(ScanUpdateTest, AnUpdateThatCopiesNothingSaysWhy) {
    const testing::TempDir dir;
    plantFour(dir);
    catalogue(dir, "made.jsonl");
    catalogue(dir, "headers.jsonl", {"--headers-only"});
    struct Case {
        std::vector<std::string> arguments;
        std::string told;  // empty: nothing
    };
    // Copies of the files, with their times: other inodes.
    ASSERT_EQ(std::system(("cp -pr " + testing::shellQuoted(dir.path() + "/songs") + " " +
                           testing::shellQuoted(dir.path() + "/copied"))
                              .c_str()),
              0);
    const Case cases[] = {
        {{"--update", "made.jsonl", "songs"}, ""},
        {{"--update", "made.jsonl", "./songs"}, ""},
        {{"--update", "made.jsonl", "copied"}, "none is of a file of this scan, by its path or by its inode and device"},
        {{"--update", "headers.jsonl", "songs"}, "each was made by another version or with other options"},
    };
    for (const Case& c : cases) {
        const testing::Process run = scan(c.arguments, dir);
        EXPECT_EQ(run.status, 0) << run.errors;
        if (c.told.empty()) {
            EXPECT_EQ(run.errors, "") << c.arguments[1];
        } else {
            // One line, naming the catalogue.
            EXPECT_EQ(run.errors.rfind("modpeek-scan: " + c.arguments[1] + ": no record was copied: ", 0), 0u)
                << run.errors;
            EXPECT_NE(run.errors.find(c.told), std::string::npos) << run.errors;
            EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        }
    }
}

// A file the catalogue names by another path keeps its record under the path it has now, with
// its members' with -z: one renamed or moved into another folder, one whose new name is not
// UTF-8, and every file of an update run inside the collection whose catalogue was made naming
// it from outside. Where two records name the file's inode and device, hard links, neither is
// taken. The output is a fresh scan's, byte for byte. (Six records: four songs, a second name
// of one of them, and a zip of one song, its member's record after it with -z.)
TEST(ScanUpdateTest, AFileUnderAnotherPathKeepsItsRecord) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        void (*change)(const testing::TempDir& dir);
        const char* runIn;  // the update's folder, within the test's
        std::string counts;
    };
    const auto moved = [](const testing::TempDir& dir, const char* from, const std::string& to) {
        ::mkdir((dir.path() + "/songs/sub").c_str(), 0755);
        ASSERT_EQ(std::rename((dir.path() + "/songs/" + from).c_str(), (dir.path() + "/songs/" + to).c_str()), 0);
    };
    static decltype(moved) move = moved;
    const Case cases[] = {
        {"renamed and moved", {}, [](const testing::TempDir& dir) { move(dir, "d.it", "sub/z.it"); }, "",
         counts(6, 0, 0)},
        {"renamed to a name not UTF-8", {}, [](const testing::TempDir& dir) { move(dir, "a.it", "\xFF\xFE.it"); }, "",
         counts(6, 0, 0)},
        {"an archive moved", {"-z"}, [](const testing::TempDir& dir) { move(dir, "two.zip", "sub/pair.zip"); }, "",
         counts(7, 0, 0)},
        // b.it and b2.it, one file under two names, are examined.
        {"updated from inside", {}, [](const testing::TempDir&) {}, "/songs", counts(4, 2, 2)},
        {"a third name of hard links",
         {},
         [](const testing::TempDir& dir) {
             ASSERT_EQ(::link((dir.path() + "/songs/b.it").c_str(), (dir.path() + "/songs/b3.it").c_str()), 0);
             ASSERT_EQ(std::remove((dir.path() + "/songs/b.it").c_str()), 0);
         },
         "", counts(5, 1, 1)},
    };
    for (const Case& c : cases) {
        const testing::TempDir dir;
        plantFour(dir);
        dir.write("songs/e.it", song("Echo"));
        ASSERT_EQ(::link((dir.path() + "/songs/b.it").c_str(), (dir.path() + "/songs/b2.it").c_str()), 0);
        ASSERT_EQ(std::system(("cd " + testing::shellQuoted(dir.path() + "/songs") + " && zip -q -X two.zip e.it")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::remove((dir.path() + "/songs/e.it").c_str()), 0);
        // Made naming the folder from outside, by its whole path.
        std::vector<std::string> made = c.options;
        made.push_back(dir.path() + "/songs");
        const testing::Process before = scan(made, dir);
        ASSERT_EQ(before.status, 0) << before.errors;
        dir.write("before.jsonl", before.output);
        c.change(dir);
        const auto inFolder = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), c.options.begin(), c.options.end());
            if (*c.runIn == '\0') arguments.push_back(dir.path() + "/songs");
            return testing::runExecutable(arguments, {.program = testing::scanExecutablePath(),
                                                      .directory = dir.path() + c.runIn, .timeoutSeconds = 120});
        };
        const testing::Process updated = inFolder({"--update", dir.path() + "/before.jsonl"});
        EXPECT_EQ(updated.status, 0) << c.name << ": " << updated.errors;
        EXPECT_EQ(updated.errors, "") << c.name;
        EXPECT_EQ(updated.output, inFolder({}).output) << c.name;
        EXPECT_EQ(countsOf(inFolder({"--update", dir.path() + "/before.jsonl", "--summary"}).output), c.counts)
            << c.name;
    }
}

// A catalogue cut short, with lines that are no records, and with records of another tree: what
// matches is copied, the rest examined, nothing lost, and the first line that is no record told
// once, with its line number.
TEST(ScanUpdateTest, ADamagedCatalogueLosesNothing) {
    const testing::TempDir dir;
    plantFour(dir);
    const std::string before = catalogue(dir, "before.jsonl");
    const std::vector<std::string> lines = testing::linesOf(before);
    ASSERT_EQ(lines.size(), 4u);
    const std::string other =
        R"({"path":"elsewhere/x.it","format":"Impulse Tracker 2","kind":"impulse-tracker-module"})";
    struct Case {
        const char* name;
        std::string catalogue;
        long reused;
        std::string told;
    };
    const Case cases[] = {
        {"cut inside its last line", before.substr(0, before.size() - 20), 3, "line 4 is not a record"},
        {"not JSON", lines[0] + "\nnot json\n" + lines[1] + "\n[1,2]\n\n" + lines[3] + '\n', 3,
         "line 2 is not a record (nor are 2 more lines)"},
        {"another tree's records", other + '\n' + lines[2] + '\n', 1, ""},
        {"nothing at all", "", 0, ""},
        {"its lines in another order", lines[3] + '\n' + lines[1] + '\n' + lines[0] + '\n' + lines[2] + '\n', 4, ""},
        {"bytes that are no text", std::string("\xFF\x00\x01{\n", 5), 0, "line 1 is not a record"},
        // A line is a record only as the scan writes it, with no byte before or after the object.
        {"saved with CR LF", lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n", 0,
         "line 1 is not a record (nor are 3 more lines)"},
        {"a NUL after a record", lines[0] + std::string(1, '\0') + '\n' + lines[1] + '\n' + lines[2] + '\n' + lines[3] + '\n',
         3, "line 1 is not a record"},
        {"a blank before a record", lines[0] + '\n' + ' ' + lines[1] + '\n' + lines[2] + '\n' + lines[3] + '\n', 3,
         "line 2 is not a record"},
    };
    const std::string fresh = scan({"songs"}, dir).output;
    for (const Case& c : cases) {
        dir.write("damaged.jsonl", c.catalogue);
        const testing::Process updated = scan({"--update", "damaged.jsonl", "songs"}, dir);
        EXPECT_EQ(updated.status, 0) << c.name;
        EXPECT_EQ(updated.output, fresh) << c.name;
        EXPECT_EQ(updated.errors, c.told.empty() ? "" : "modpeek-scan: damaged.jsonl: " + c.told + '\n') << c.name;
        const testing::Process summary = scan({"--update", "damaged.jsonl", "--summary", "songs"}, dir);
        const std::string told = countsOf(summary.output);
        EXPECT_EQ(told.substr(0, told.find('\n')), "Reused " + std::to_string(c.reused)) << c.name;
    }
}

// An archive's record is copied with its members' after it; where the catalogue may have lost
// some of them, the archive is examined again.
TEST(ScanUpdateTest, AnArchiveIsCopiedWithItsMembersOrExaminedAgain) {
    const testing::TempDir dir;
    ::mkdir((dir.path() + "/songs").c_str(), 0755);
    dir.write("songs/a.it", song("Alpha"));
    dir.write("songs/b.it", song("Bravo"));
    const std::string zip =
        "cd " + testing::shellQuoted(dir.path() + "/songs") + " && zip -q -X two.zip a.it b.it && rm a.it b.it";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    dir.write("songs/z.it", song("Zulu"));
    const std::string before = catalogue(dir, "before.jsonl", {"-z"});
    const std::vector<std::string> lines = testing::linesOf(before);
    ASSERT_EQ(lines.size(), 4u) << before;
    const std::string fresh = scan({"-z", "songs"}, dir).output;
    struct Case {
        const char* name;
        std::string catalogue;
        std::string counts;
    };
    const Case cases[] = {
        {"whole", before, counts(4, 0, 0)},
        {"one member lost", lines[0] + '\n' + lines[1] + '\n' + lines[3] + '\n', counts(1, 3, 2)},
        {"cut after a member", lines[0] + '\n' + lines[1] + '\n', counts(0, 4, 2)},
    };
    for (const Case& c : cases) {
        dir.write("part.jsonl", c.catalogue);
        const testing::Process updated = scan({"-z", "--update", "part.jsonl", "songs"}, dir);
        EXPECT_EQ(updated.output, fresh) << c.name;
        EXPECT_EQ(countsOf(scan({"-z", "--update", "part.jsonl", "--summary", "songs"}, dir).output), c.counts)
            << c.name;
    }
}

TEST(ScanUpdateTest, TheCatalogueMustBeAFileThatCanBeRead) {
    const testing::TempDir dir;
    plantFour(dir);
    const testing::Process input = scan({"--update", "-", "songs"}, dir);
    EXPECT_EQ(input.status, 2);
    EXPECT_NE(input.errors.find("the catalogue cannot be standard input (--update)"), std::string::npos);
    const testing::Process table = scan({"--update", "x.jsonl", "--format=tsv", "songs"}, dir);
    EXPECT_EQ(table.status, 2);
    const testing::Process missing = scan({"--update", "gone.jsonl", "songs"}, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.errors, "modpeek-scan: gone.jsonl: No such file or directory (--update)\n");
}

// An output into the catalogue itself, opened without emptying it or for appending, is refused
// before anything is written: the catalogue stays as it was.
TEST(ScanUpdateTest, TheOutputMayNotBeTheCatalogueItself) {
    const testing::TempDir dir;
    plantFour(dir);
    const std::string before = catalogue(dir, "catalogue.jsonl");
    const std::string told =
        "modpeek-scan: catalogue.jsonl: the output is the catalogue itself: write it to another file (--update)\n";
    for (const char* redirection : {"1<>catalogue.jsonl", ">>catalogue.jsonl", "1<>link.jsonl"}) {
        const std::string command = "cd " + testing::shellQuoted(dir.path()) + " && ln -sf catalogue.jsonl link.jsonl && " +
                                    testing::shellCommand(testing::scanExecutablePath()) +
                                    " --update catalogue.jsonl songs " + redirection + " 2>errors; echo $?";
        EXPECT_EQ(testing::commandOutput(command), "2\n") << redirection;
        std::ifstream kept(dir.path() + "/catalogue.jsonl", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), before) << redirection;
        std::ifstream errors(dir.path() + "/errors");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(errors), {}), told) << redirection;
    }
}

}  // namespace
}  // namespace modpeek
