// The scan's -z: each member of an archive or compressed file recorded as a file of the same
// bytes, archives made with Debian's own tools, and the bounds on what a member may cost.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "format_fixtures.h"
#include "played_modules.h"
#include "scan/examine/record.h"

namespace modpeek {
namespace {

struct Scan {
    int status;
    std::vector<Record> records;
    std::string errors;
};

Scan scanOf(const std::vector<std::string>& arguments, const std::string& directory) {
    const testing::Process run =
        testing::runExecutable(arguments, {.program = testing::scanExecutablePath(), .directory = directory,
                                           .timeoutSeconds = 300});
    Scan scan{run.status, {}, run.errors};
    for (const std::string& line : testing::linesOf(run.output)) scan.records.push_back(Record::parse(line));
    return scan;
}

// A record without what tells where its bytes lie and when they changed, and what made it.
Record withoutPlace(Record record) {
    for (const char* key : {"path", "path_bytes", "member", "member_bytes", "modified", "inode", "device", "made_by"}) {
        record.erase(key);
    }
    return record;
}

// A whole Impulse Tracker module, which the player plays.
std::string song() { return testing::impulseTrackerSong("Song", {0}, 1, {}); }

void run(const std::string& command, const std::string& directory) {
    const std::string line = "cd " + testing::shellQuoted(directory) + " && { " + command + "; } >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
}

// Some modules the player plays, of several kinds, as files in the folder `plain`.
std::vector<std::string> plantSongs(const testing::TempDir& dir) {
    run("mkdir plain", dir.path());
    std::vector<std::string> names;
    const auto& modules = testing::playedModules();
    for (std::size_t i = 0; i < modules.size(); i += 7) {
        dir.write("plain/" + modules[i].name, modules[i].bytes);
        names.push_back(modules[i].name);
    }
    return names;
}

std::map<std::string, Record> byName(const std::vector<Record>& records) {
    std::map<std::string, Record> named;
    for (const Record& record : records) {
        const std::string path = record["path"].get<std::string>();
        named.emplace(path.substr(path.find_last_of('/') + 1), record);
    }
    return named;
}

TEST(ArchiveScanTest, EachMemberIsRecordedAsAFileOfTheSameBytes) {
    for (const char* tool : {"zip", "7z", "bzip2", "xz", "zstd"}) {
        ASSERT_EQ(std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()), 0) << tool << " is needed";
    }
    const testing::TempDir dir;
    const std::vector<std::string> names = plantSongs(dir);
    const std::string first = names.front();
    const std::string plain = dir.path() + "/plain";
    run("mkdir ../archives", plain);
    // Each archive holds every song; each compressed file the first.
    const std::map<std::string, std::string> archives = {
        {"songs.zip", "zip -q -X ../archives/songs.zip *"},
        {"songs.7z", "7z a -bd ../archives/songs.7z *"},
        {"songs.tar", "tar cf ../archives/songs.tar *"},
        {"songs.tar.gz", "tar czf ../archives/songs.tar.gz *"},
        {"songs.tar.bz2", "tar cjf ../archives/songs.tar.bz2 *"},
        {"songs.tar.xz", "tar cJf ../archives/songs.tar.xz *"},
        {"songs.tar.zst", "tar --zstd -cf ../archives/songs.tar.zst *"},
        {first + ".gz", "gzip -c " + first + " > ../archives/" + first + ".gz"},
        {first + ".bz2", "bzip2 -c " + first + " > ../archives/" + first + ".bz2"},
        {first + ".xz", "xz -c " + first + " > ../archives/" + first + ".xz"},
        {first + ".zst", "zstd -q -c " + first + " > ../archives/" + first + ".zst"},
    };
    for (const auto& [archive, command] : archives) run(command, plain);

    const std::map<std::string, Record> files = byName(scanOf({"plain"}, dir.path()).records);
    const Scan scan = scanOf({"-z", "archives"}, dir.path());
    EXPECT_EQ(scan.status, 0) << scan.errors;
    std::map<std::string, std::vector<std::string>> members;
    for (const Record& record : scan.records) {
        if (!record.contains("member")) continue;
        const std::string path = record["path"].get<std::string>();
        const std::string member = record["member"].get<std::string>();
        members[path.substr(path.find('/') + 1)].push_back(member);
        ASSERT_EQ(files.count(member), 1u) << path << ": " << member;
        EXPECT_EQ(withoutPlace(record), withoutPlace(files.at(member))) << path << ": " << member;
        // tar keeps a member's time to the second.
        if (path.find(".tar") != std::string::npos) {
            const std::string modified = files.at(member)["modified"].get<std::string>();
            EXPECT_EQ(record["modified"], modified.substr(0, modified.find('.')) + "Z") << path << ": " << member;
        }
    }
    for (const auto& [archive, command] : archives) {
        const bool single = archive.rfind(first, 0) == 0;
        EXPECT_EQ(members[archive].size(), single ? 1u : names.size()) << archive;
    }
}

// The archives laid out by hand, one of them LHA, which Debian's lhasa only reads.
TEST(ArchiveScanTest, TheHandMadeArchivesHoldTheirModule) {
    const testing::TempDir dir;
    const std::string module = "IMPM" + std::string(60, '\0');
    const Record expected = withoutPlace(testing::playedRecordOf(module));
    for (const char* name : {"member.zip", "song.it.gz", "song.it.zst", "song.lzh", "member.tar"}) {
        dir.write(name, testing::kindFixture(name).bytes);
        const Scan scan = scanOf({"-z", name}, dir.path());
        ASSERT_EQ(scan.records.size(), 2u) << name << scan.errors;
        EXPECT_EQ(scan.records[1]["member"], "song.it") << name;
        EXPECT_EQ(withoutPlace(scan.records[1]), expected) << name;
    }
}

TEST(ArchiveScanTest, WithoutTheOptionAnArchiveHasItsOwnRecordAlone) {
    const testing::TempDir dir;
    dir.write("member.zip", testing::kindFixture("member.zip").bytes);
    const Scan scan = scanOf({"member.zip"}, dir.path());
    ASSERT_EQ(scan.records.size(), 1u);
    EXPECT_EQ(scan.records[0]["kind"], "zip-archive");
}

// Names are data: told as stored, bytes that are not UTF-8 in base64 too, and never a path.
TEST(ArchiveScanTest, MemberNamesAreToldAsStoredAndNeverOpened) {
    const testing::TempDir dir;
    run("mkdir -p in/a/b", dir.path());
    const std::string module = song();
    struct Case {
        std::string stored;
        std::string told;
        const char* bytes;  // member_bytes, where the name is not UTF-8
    };
    const std::vector<Case> cases = {
        {"../../x", "../../x", nullptr},
        {"/etc/x", "/etc/x", nullptr},
        {"a\x1b]0;x\x07.it", "a\x1b]0;x\x07.it", nullptr},
        {"\xFF\xFE.it", "\xEF\xBF\xBD\xEF\xBF\xBD.it", "//4uaXQ="},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "in/a/b/" + std::to_string(i) + ".zip";
        dir.write(name, testing::zipOfOne(cases[i].stored, module));
        const Scan scan = scanOf({"-z", std::to_string(i) + ".zip"}, dir.path() + "/in/a/b");
        ASSERT_EQ(scan.records.size(), 2u) << i << scan.errors;
        const Record& member = scan.records[1];
        EXPECT_EQ(member["member"], cases[i].told) << i;
        EXPECT_EQ(member.contains("member_bytes"), cases[i].bytes != nullptr) << i;
        if (cases[i].bytes != nullptr) {
            EXPECT_EQ(member["member_bytes"], cases[i].bytes);
        }
        EXPECT_EQ(member["kind"], "impulse-tracker-module") << i;
    }
    struct stat status;
    EXPECT_NE(::stat((dir.path() + "/in/x").c_str(), &status), 0);
    EXPECT_NE(::stat((dir.path() + "/x").c_str(), &status), 0);
    const std::string left = testing::commandOutput("cd " + testing::shellQuoted(dir.path()) + " && find . | sort");
    EXPECT_EQ(left, ".\n./in\n./in/a\n./in/a/b\n./in/a/b/0.zip\n./in/a/b/1.zip\n./in/a/b/2.zip\n./in/a/b/3.zip\n");
}

// 7z keeps its names in UTF-16, which libarchive turns into the locale's bytes: the scan's
// names are UTF-8 in the C locale too.
TEST(ArchiveScanTest, NamesAreUtf8WhateverTheLocale) {
    ASSERT_EQ(std::system("command -v 7z >/dev/null"), 0) << "p7zip-full is needed";
    // A program of another machine run under an emulator cannot read this machine's locale files.
    const locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 == static_cast<locale_t>(0)) GTEST_SKIP() << "this system has no C.UTF-8 locale";
    ::freelocale(utf8);
    const testing::TempDir dir;
    dir.write("Gr\xC3\xBC\xC3\x9F.it", song());
    run("7z a -bd names.7z Gr*.it && tar cf names.tar Gr*.it", dir.path());
    for (const char* archive : {"names.7z", "names.tar"}) {
        const testing::Process scan = testing::runExecutable(
            {"-z", archive}, {.program = testing::scanExecutablePath(), .directory = dir.path(),
                              .environment = {"LC_ALL=C", "LANG=C"}});
        const std::vector<std::string> lines = testing::linesOf(scan.output);
        ASSERT_EQ(lines.size(), 2u) << archive << scan.errors;
        EXPECT_EQ(Record::parse(lines[1])["member"], "Gr\xC3\xBC\xC3\x9F.it") << archive;
    }
}

TEST(ArchiveScanTest, ArchivesInsideArchivesAreOpenedThreeDeep) {
    ASSERT_EQ(std::system("command -v zip >/dev/null"), 0) << "zip is needed";
    const testing::TempDir dir;
    dir.write("song.it", song());
    run("zip -q 1.zip song.it && zip -q 2.zip 1.zip && zip -q 3.zip 2.zip && zip -q 4.zip 3.zip", dir.path());
    const Scan scan = scanOf({"-z", "4.zip"}, dir.path());
    ASSERT_EQ(scan.records.size(), 4u) << scan.errors;
    EXPECT_EQ(scan.records[1]["member"], "3.zip");
    EXPECT_EQ(scan.records[1]["kind"], "zip-archive");
    EXPECT_EQ(scan.records[2]["member"], Record::parse(R"(["3.zip","2.zip"])"));
    EXPECT_EQ(scan.records[2]["kind"], "zip-archive");
    EXPECT_EQ(scan.records[3]["member"], Record::parse(R"(["3.zip","2.zip","1.zip"])"));
    EXPECT_EQ(scan.records[3]["error"], "an archive nested more than 3 deep: not opened");
    EXPECT_EQ(scan.status, 1);

    const Scan three = scanOf({"-z", "3.zip"}, dir.path());
    ASSERT_EQ(three.records.size(), 4u) << three.errors;
    EXPECT_EQ(three.records[3]["member"], Record::parse(R"(["2.zip","1.zip","song.it"])"));
    EXPECT_EQ(three.records[3]["kind"], "impulse-tracker-module");
    EXPECT_EQ(three.status, 0);
}

// A member too large or expanding too far, and an encrypted one, get error records, and the
// members after them are still examined; an archive whose members all unpack past measure ends
// where that is found.
TEST(ArchiveScanTest, MembersPastTheBoundsAreErrors) {
    ASSERT_EQ(std::system("command -v zip >/dev/null"), 0) << "zip is needed";
    const testing::TempDir dir;
    dir.write("song.it", song());
    // The large member is of random bytes: a bomb of its size would end the whole archive.
    run("head -c 20971520 /dev/zero > zeros && head -c 1000000 /dev/urandom > random && "
        "for i in $(seq 70); do cat random; done > large && "
        "zip -q bomb.zip zeros song.it && tar cf - large song.it | gzip -1 > large.tar.gz && "
        "zip -q -P secret locked.zip zeros && zip -q locked.zip song.it && rm zeros random large",
        dir.path());
    struct Case {
        const char* archive;
        const char* member;
        const char* error;
        std::int64_t size;
    };
    const Case cases[] = {
        {"bomb.zip", "zeros", "unpacks to more than 100 times its packed size: not examined", 20971520},
        {"large.tar.gz", "large", "larger than 64 MiB: not examined", 70000000},
        {"locked.zip", "zeros", "encrypted: not examined", 20971520},
    };
    for (const Case& c : cases) {
        const Scan scan = scanOf({"-z", c.archive}, dir.path());
        ASSERT_EQ(scan.records.size(), 3u) << c.archive << scan.errors;
        EXPECT_EQ(scan.records[1]["member"], c.member) << c.archive;
        EXPECT_EQ(scan.records[1]["error"], c.error) << c.archive;
        EXPECT_EQ(scan.records[1]["size"], c.size) << c.archive;
        EXPECT_EQ(scan.records[2]["member"], "song.it") << c.archive;
        EXPECT_EQ(scan.records[2]["kind"], "impulse-tracker-module") << c.archive;
        EXPECT_EQ(scan.status, 1) << c.archive;
    }
    run("truncate -s 200M zeros && tar cf - zeros song.it | gzip -1 > bomb.tar.gz && rm zeros", dir.path());
    const Scan bomb = scanOf({"-z", "bomb.tar.gz"}, dir.path());
    ASSERT_EQ(bomb.records.size(), 3u) << bomb.errors;
    EXPECT_EQ(bomb.records[1]["error"], "larger than 64 MiB: not examined");
    EXPECT_EQ(bomb.records[2]["member"], nullptr);
    EXPECT_EQ(bomb.records[2]["error"],
              "the archive unpacks to more than 100 times its packed size: the rest is not read");
}

// A compressed file whose data begins with a zero block, which the tar reader takes for the
// end of an empty tar, is one member all the same; a compressed tar of no member, or nothing
// but zero blocks, is an empty tar.
TEST(ArchiveScanTest, ACompressedFileThatHoldsNoTarIsOneMember) {
    ASSERT_EQ(std::system("command -v gzip >/dev/null && command -v xz >/dev/null"), 0) << "gzip and xz are needed";
    const testing::TempDir dir;
    dir.write("song.it", song());
    run("{ head -c 512 /dev/zero; cat song.it; } | gzip > zeros.it.gz && "
        "{ head -c 512 /dev/zero; cat song.it; } | xz > zeros.it.xz && "
        "tar cf - -T /dev/null | gzip > empty.tar.gz && head -c 4096 /dev/zero | gzip > blocks.gz",
        dir.path());
    struct Case {
        const char* file;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {"zeros.it.gz", {"zeros.it"}},
        {"zeros.it.xz", {"zeros.it"}},
        {"empty.tar.gz", {}},
        {"blocks.gz", {}},
    };
    for (const Case& c : cases) {
        const Scan scan = scanOf({"-z", c.file}, dir.path());
        EXPECT_EQ(scan.status, 0) << c.file << scan.errors;
        ASSERT_EQ(scan.records.size(), 1 + c.members.size()) << c.file;
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            const Record& member = scan.records[1 + i];
            EXPECT_EQ(member["member"], c.members[i]) << c.file;
            EXPECT_EQ(member["size"], 512 + song().size()) << c.file;
            EXPECT_EQ(member["kind"], "unknown") << c.file;
        }
    }
}

// A zip of one stored member whose central directory names that entry three times, under
// three names, its end record counting three.
std::string zipNamingOneEntryThrice() {
    const std::string zip = testing::zipOfOne("a.it", song());
    const std::size_t end = zip.rfind("PK\x05\x06");
    const auto le = [&](std::size_t at, int width) {
        std::uint32_t value = 0;
        for (int i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(zip[at + static_cast<std::size_t>(i)]);
        return value;
    };
    const auto bytes = [](std::uint32_t value, int width) {
        std::string out;
        for (int i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
        return out;
    };
    const std::uint32_t directoryAt = le(end + 16, 4);
    const std::string entry = zip.substr(directoryAt, le(end + 12, 4));
    std::string directory = entry;
    for (const char* name : {"b.it", "c.it"}) directory += entry.substr(0, 46) + name + entry.substr(46 + 4);
    return zip.substr(0, directoryAt) + directory + "PK\x05\x06" + bytes(0, 4) + bytes(3, 2) + bytes(3, 2) +
           bytes(static_cast<std::uint32_t>(directory.size()), 4) + bytes(directoryAt, 4) + bytes(0, 2);
}

// Names of the central directory that share one entry: the entry's record, then an error record
// for the names that libarchive does not give, so that the count the archive's record tells is
// accounted for.
TEST(ArchiveScanTest, NamesThatShareOneEntryAreTold) {
    const testing::TempDir dir;
    dir.write("three.zip", zipNamingOneEntryThrice());
    const Scan scan = scanOf({"-z", "three.zip"}, dir.path());
    ASSERT_EQ(scan.records.size(), 3u) << scan.errors;
    EXPECT_EQ(scan.records[0]["members"], 3);
    EXPECT_EQ(scan.records[0]["member_records"], 2);
    EXPECT_EQ(scan.records[1]["member"], "a.it");
    EXPECT_EQ(scan.records[1]["kind"], "impulse-tracker-module");
    EXPECT_EQ(scan.records[2]["member"], nullptr);
    EXPECT_EQ(scan.records[2]["error"],
              "the central directory names 3 entries and 1 could be read: the other 2 share an entry with another "
              "or are not there, not examined");
    EXPECT_EQ(scan.status, 1);
}

// A cut archive: the members before the cut, then an error record, for the member cut inside
// its data, or for the rest of the archive, which names no member, where the cut falls inside a
// member's header.
TEST(ArchiveScanTest, ACutArchiveEndsInAnError) {
    const testing::TempDir dir;
    const std::string member = testing::kindFixture("member.tar").bytes;
    const std::string whole = member.substr(0, member.size() - 1024);
    dir.write("data.tar", whole + whole + whole.substr(0, 512 + 20));
    dir.write("header.tar", whole + whole + whole.substr(0, 100));
    dir.write("cut.zip", testing::kindFixture("member.zip").bytes.substr(0, 60));
    const Scan scan = scanOf({"-z", "-j1", "data.tar", "header.tar", "cut.zip"}, dir.path());
    ASSERT_EQ(scan.records.size(), 10u) << scan.errors;
    EXPECT_EQ(scan.records[1]["member"], "song.it");
    EXPECT_EQ(scan.records[2]["member"], "song.it");
    EXPECT_EQ(scan.records[3]["member"], "song.it");
    EXPECT_TRUE(scan.records[3]["error"].is_string());
    EXPECT_EQ(scan.records[5]["kind"], "impulse-tracker-module");
    EXPECT_EQ(scan.records[6]["kind"], "impulse-tracker-module");
    EXPECT_EQ(scan.records[7]["member"], nullptr);
    EXPECT_TRUE(scan.records[7]["error"].is_string());
    EXPECT_EQ(scan.records[9]["member"], "song.it");
    EXPECT_TRUE(scan.records[9]["error"].is_string());
    EXPECT_EQ(scan.status, 1);
    // A table has no column for the reasons: they are told on standard error, with the member.
    const testing::Process table = testing::runExecutable({"-z", "--format=tsv", "-j1", "data.tar", "header.tar"},
                                                          {.program = testing::scanExecutablePath(),
                                                           .directory = dir.path()});
    EXPECT_EQ(table.errors, "modpeek-scan: data.tar: song.it: " + scan.records[3]["error"].get<std::string>() +
                                "\nmodpeek-scan: header.tar: " + scan.records[7]["error"].get<std::string>() + "\n");
}

TEST(ArchiveScanTest, TheSummaryCountsArchivesAndMembers) {
    const testing::TempDir dir;
    dir.write("member.zip", testing::kindFixture("member.zip").bytes);
    dir.write("member.tar", testing::kindFixture("member.tar").bytes);
    dir.write("song.it", song());
    const testing::Process run = testing::runExecutable({"-z", "--summary", "-j1", "."},
                                                        {.program = testing::scanExecutablePath(),
                                                         .directory = dir.path()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("Impulse Tracker 0          2\nImpulse Tracker 2          1\n"), std::string::npos)
        << run.output;
    // The rows add up to the total: the three files and the two members.
    EXPECT_NE(run.output.find("Total                      5\nArchives                   2\n"
                              "Members                    2\nErrors                     0\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace modpeek
