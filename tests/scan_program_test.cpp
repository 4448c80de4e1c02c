// modpeek-scan run as a user runs it: the same bytes whatever the number of jobs, the statuses,
// the summary, and every record agreeing with the screen that modpeek shows for its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "fixtures.h"
#include "format_fixtures.h"
#include "played_modules.h"

namespace modpeek {
namespace {

using nlohmann::ordered_json;
using testing::byteString;
using testing::headerBytes;
using testing::linesOf;
using testing::runExecutable;
using testing::TempDir;

testing::Process scan(const std::vector<std::string>& arguments, testing::ProcessOptions options = {}) {
    options.program = testing::scanExecutablePath();
    return runExecutable(arguments, options);
}

std::vector<ordered_json> recordsOf(const std::string& output) {
    std::vector<ordered_json> records;
    for (const std::string& line : linesOf(output)) records.push_back(ordered_json::parse(line));
    return records;
}

// The record's line without its modification time, inode and device, which are the test's own,
// and the version of the player that made it.
std::string undated(const std::string& line) {
    const std::regex stamps(R"(,"modified":("[^"]*"|null)|,"inode":-?\d+,"device":-?\d+|,"made_by":"[^"]*")");
    return std::regex_replace(line, stamps, "");
}

// A tree with many folders and files, hostile names among them, and things to pass over.
void plantTree(const TempDir& dir) {
    for (int folder = 0; folder < 12; ++folder) {
        const std::string name = "folder" + std::to_string(folder);
        ::mkdir((dir.path() + "/" + name).c_str(), 0755);
        for (int file = 0; file < 50; ++file) {
            const std::string bytes = file % 3 == 0   ? headerBytes(128, {{0, "IMPM"}, {4, "Song " + std::to_string(file)}})
                                      : file % 3 == 1 ? std::string("MThd\0\0\0\x06\0\x01", 10)
                                                      : std::string("if only a plain text");  // the screen's "669 Module"
            dir.write(name + "/" + std::to_string(file), bytes);
        }
    }
    for (const char* name : {"new\nline.it", "quote\".it", "back\\slash.it", "bad\xFF\xFEutf8.it"}) {
        dir.write(name, "IMPS");
    }
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(".", (dir.path() + "/loop").c_str()), 0);
}

TEST(ScanProgramTest, JobsChangeNothingInTheOutput) {
    TempDir dir;
    plantTree(dir);
    const auto one = scan({"--jobs", "1", dir.path()});
    const auto eight = scan({"-j", "8", dir.path()});
    const auto every = scan({dir.path()});
    EXPECT_EQ(one.status, 0) << one.errors;
    EXPECT_EQ(eight.status, 0) << eight.errors;
    EXPECT_EQ(one.errors, "");
    EXPECT_EQ(eight.output, one.output);
    EXPECT_EQ(every.output, one.output);
    const std::vector<ordered_json> records = recordsOf(one.output);
    ASSERT_EQ(records.size(), 12u * 50 + 4);
    EXPECT_EQ(records.front()["path"], dir.path() + "/back\\slash.it");
    EXPECT_EQ(records[1]["path"], dir.path() + "/bad\xEF\xBF\xBD\xEF\xBF\xBDutf8.it");
    EXPECT_EQ(records[2]["path"], dir.path() + "/folder0/0");
    EXPECT_EQ(records.back()["path"], dir.path() + "/quote\".it");
    EXPECT_EQ(records[records.size() - 2]["path"], dir.path() + "/new\nline.it");
}

TEST(ScanProgramTest, UnreadableFilesAndFoldersAreRecordedAndTheWalkGoesOn) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ::mkdir((dir.path() + "/closed").c_str(), 0755);
    dir.write("closed/hidden.it", "IMPM");
    dir.write("secret.it", "IMPM");
    dir.write("later.okt", "OKTASONG");
    ::chmod((dir.path() + "/secret.it").c_str(), 0200);
    ::chmod((dir.path() + "/closed").c_str(), 0);
    const bool root = ::geteuid() == 0;
    // Root reads anything, so there the scan runs as nobody.
    const auto run = scan({dir.path()}, {.asNobody = root});
    ::chmod((dir.path() + "/closed").c_str(), 0755);
    ASSERT_NE(run.status, 126) << "could not become nobody";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "");
    std::vector<std::string> lines = linesOf(run.output);
    for (std::string& line : lines) line = undated(line);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  R"({"path":")" + dir.path() + R"(/closed","error":"Permission denied"})",
                  R"({"path":")" + dir.path() + R"(/later.okt","format":"Oktalyzer Module","kind":"oktalyzer-module",)"
                      R"("size":8,"channels":null,"samples":null,"sample_names":null,"expected_size":null,"truncated":true,)"
            R"("duration_seconds":null,"subsongs":null})",
                  R"({"path":")" + dir.path() + R"(/secret.it","error":"Permission denied"})"}));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string told;  // the first line on standard error
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class ScanUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ScanUsageTest, SaysWhatIsWrongAndTheUsageWithStatus2) {
    const auto run = scan(GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    const std::vector<std::string> lines = linesOf(run.errors);
    ASSERT_GE(lines.size(), 2u) << run.errors;
    EXPECT_EQ(lines[0], GetParam().told);
    EXPECT_EQ(lines[1], "Usage: modpeek-scan [OPTIONS] [PATH...]");
}

// As GNU tools tell them: an unknown option before a missing path, a count that is no number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanUsageTest,
    ::testing::Values(UsageCase{"NoFormat", {"--format=json", "."},
                                "modpeek-scan: 'json' is not a format: jsonl, text, tsv, csv or html (--format)"},
                      UsageCase{"NoFieldList", {"--fields=path,,title", "."},
                                "modpeek-scan: 'path,,title' is not a list of keys, such as path,title (--fields)"},
                      UsageCase{"WidthTooSmall", {"--width=19", "."},
                                "modpeek-scan: '19' is not from 20 to 1000 (--width)"},
                      UsageCase{"NoColourRule", {"--color=sometimes", "."},
                                "modpeek-scan: 'sometimes' is not auto, always or never (--color)"},
                      UsageCase{"UnknownOption", {"--bogus", "."}, "modpeek-scan: unknown option '--bogus'"},
                      UsageCase{"UnknownOptionAndNoPath", {"--bogus"}, "modpeek-scan: unknown option '--bogus'"},
                      UsageCase{"NoJobs", {"--jobs", "0", "."}, "modpeek-scan: '0' is not from 1 to 1024 (--jobs)"},
                      UsageCase{"JobsNotANumber", {"-j", "abc", "."}, "modpeek-scan: 'abc' is not a number (--jobs)"},
                      UsageCase{"LastJobsNotANumber", {"-j", "2", "-j", "2x", "."},
                                "modpeek-scan: '2x' is not a number (--jobs)"},
                      UsageCase{"DepthNotANumber", {"--max-depth=-1", "."},
                                "modpeek-scan: '-1' is not a number (--max-depth)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Error records among the others, with many workers: each where its path stands, whole, and
// the status says that some path could not be examined.
TEST(ScanProgramTest, ErrorRecordsWithManyWorkersStandWhereTheirPathsStand) {
    TempDir dir;
    std::vector<std::string> arguments = {"--jobs", "8"};
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        const std::string path = dir.path() + "/" + std::to_string(1000 + i) + ".it";
        if (i % 3 == 0) {
            expected.push_back(R"({"path":")" + path + R"(","error":"No such file or directory"})");
        } else {
            dir.write(std::to_string(1000 + i) + ".it", "IMPM");
            expected.push_back(path);
        }
        arguments.push_back(path);
    }
    const auto run = scan(arguments);
    EXPECT_EQ(run.status, 1) << run.errors;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i % 3 == 0) {
            EXPECT_EQ(undated(lines[i]), expected[i]);
        } else {
            EXPECT_EQ(ordered_json::parse(lines[i])["path"], expected[i]);
        }
    }
}

// The last of two counts is the one taken: a first one that would be refused does not matter.
TEST(ScanProgramTest, TheLastJobsWins) {
    TempDir dir;
    plantTree(dir);
    const auto run = scan({"--jobs", "0", "--jobs", "3", dir.path()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, scan({"-j", "1", dir.path()}).output);
}

// Lists as du and tar take them: names ended by NUL bytes, which may hold a line feed, or one a
// line; empty names passed over; the paths named on the command line first.
TEST(ScanProgramTest, PathsComeFromListsToo) {
    TempDir dir;
    const std::string a = dir.write("a.it", "IMPM");
    const std::string odd = dir.write("line\nfeed.it", "IMPS");
    const std::string b = dir.write("b.okt", "OKTASONG");
    const std::string nul = dir.write("list0", odd + std::string(1, '\0') + std::string(1, '\0') + a);
    const std::string lines = dir.write("list", b + "\n\n" + a + "\n");
    const auto run = scan({b, "--files0-from=" + nul, "--files-from", lines});
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> paths;
    for (const ordered_json& record : recordsOf(run.output)) paths.push_back(record["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{b, odd, a, b, a}));

    const auto missing = scan({"--files-from", dir.path() + "/none"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.errors, "modpeek-scan: cannot read the list " + dir.path() + "/none: No such file or directory\n");
}

// Each list option takes one list: what follows it is a path, a second list a second option.
TEST(ScanProgramTest, AListOptionTakesOneList) {
    TempDir dir;
    dir.write("a.it", "IMPM");
    dir.write("song.it", "IMPM");
    dir.write("list", "a.it\n");
    dir.write("list0", std::string("a.it\0", 5));
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {{"--files-from=list", "song.it"}, {"song.it", "a.it"}},
        {{"--files-from", "list", "song.it"}, {"song.it", "a.it"}},
        {{"--files0-from", "list0", "song.it"}, {"song.it", "a.it"}},
        {{"--files-from", "list", "--files-from", "list"}, {"a.it", "a.it"}},
    };
    for (const Case& c : cases) {
        const auto run = scan(c.arguments, {.directory = dir.path()});
        EXPECT_EQ(run.status, 0) << c.arguments[0] << ": " << run.errors;
        std::vector<std::string> paths;
        for (const ordered_json& record : recordsOf(run.output)) paths.push_back(record["path"]);
        EXPECT_EQ(paths, c.paths) << c.arguments[0];
    }
}

// An endless catalogue or list, or one with a line no record or path could be, is refused
// with a usage error once it has run past what any could be, and nothing is scanned.
TEST(ScanProgramTest, AnEndlessCatalogueOrListIsRefused) {
    TempDir dir;
    dir.write("a.it", "IMPM");
    const std::string notAList = ": more than 4095 bytes without a path: not a list of paths (";
    const std::string usage = "\nUsage: modpeek-scan [OPTIONS] [PATH...]\nTry 'modpeek-scan --help'.\n";
    dir.write("long", std::string(4096, 'a') + "\na.it\n");
    dir.write("blank", std::string(4096, '\n') + "a.it\n");
    dir.write("longest", std::string(4095, 'a') + "\n");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string errors;  // its start
    };
    const Case cases[] = {
        {{"--update", "/dev/zero", "a.it"}, 2,
         "modpeek-scan: /dev/zero: a line longer than 64 MiB: not a catalogue (--update)\n"},
        {{"--files-from=/dev/zero"}, 2, "modpeek-scan: /dev/zero" + notAList + "--files-from)" + usage},
        {{"--files0-from=/dev/zero"}, 2, "modpeek-scan: /dev/zero" + notAList + "--files0-from)" + usage},
        {{"--files-from=long"}, 2, "modpeek-scan: long" + notAList + "--files-from)" + usage},
        {{"--files-from=blank"}, 2, "modpeek-scan: blank" + notAList + "--files-from)" + usage},
        // The longest a path can be is a path, which the system then refuses.
        {{"--files-from=longest"}, 1, ""},
    };
    for (const Case& c : cases) {
        const auto run = scan(c.arguments, {.directory = dir.path(), .timeoutSeconds = 120});
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << ": " << run.errors;
        EXPECT_EQ(run.errors, c.errors) << c.arguments[0];
        if (c.status == 2) {
            EXPECT_EQ(run.output, "") << c.arguments[0];
        }
    }
}

// --fields names keys of the records: a name that is none is refused with the key it most
// likely means, JSON Lines holds the keys named alone, and with -z a table tells the member.
TEST(ScanProgramTest, TheFieldsAreKeysOfTheRecords) {
    TempDir dir;
    dir.write("a.it", testing::headerBytes(80, {{0, "IMPM"}, {4, "Alpha"}}));
    const std::string usage = "\nUsage: modpeek-scan [OPTIONS] [PATH...]\nTry 'modpeek-scan --help'.\n";
    const std::string listed = " (--fields; --fields=help lists every key)" + usage;
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string errors;
    };
    const Case cases[] = {
        {{"--fields=path,duration", "a.it"}, 2, "",
         "modpeek-scan: 'duration' is not a key, did you mean duration_seconds?" + listed},
        {{"--format=tsv", "--fields=titel", "a.it"}, 2, "", "modpeek-scan: 'titel' is not a key, did you mean title?" + listed},
        {{"--fields=path,title,samples,nothing_here", "a.it"}, 2, "",
         "modpeek-scan: 'nothing_here' is not a key, did you mean "},
        {{"--fields=title,path,member", "a.it"}, 0, R"({"title":"Alpha","path":"a.it","member":null})" "\n", ""},
        {{"-z", "--format=tsv", "a.it"}, 0, "path\tmember\tkind\tduration_seconds\tchannels\ttitle\n"
                                             "a.it\t\timpulse-tracker-module\t\t\tAlpha\n", ""},
        {{"--update", "a.jsonl", "--fields=path", "a.it"}, 2, "",
         "modpeek-scan: a catalogue holds whole records: --update writes every key, not --fields" + usage},
    };
    for (const Case& c : cases) {
        const auto run = scan(c.arguments, {.directory = dir.path()});
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << ": " << run.errors;
        EXPECT_EQ(run.output, c.output) << c.arguments[0];
        EXPECT_EQ(run.errors.substr(0, c.errors.size()), c.errors) << c.arguments[0];
    }
}

// --fields=help lists every key that a record of any kind holds: the files of every kind, the
// modules the player plays, an archive's members, hashes and an error record.
TEST(ScanProgramTest, TheKeysListedAreEveryKeyOfTheRecords) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/tree");
    for (const testing::KindFixture& fixture : testing::kindFixtures()) dir.write("tree/" + fixture.name, fixture.bytes);
    for (const testing::PlayedModule& module : testing::playedModules()) dir.write("tree/played-" + module.name, module.bytes);
    dir.write("tree/\xFF.it", "IMPM");
    const auto keys = scan({"--fields=help"});
    EXPECT_EQ(keys.status, 0) << keys.errors;
    const std::vector<std::string> listed = linesOf(keys.output);
    const std::set<std::string> known(listed.begin(), listed.end());
    EXPECT_EQ(known.size(), listed.size()) << "a key listed twice";
    const auto run = scan({"-z", "--hash", "tree", "gone.it"}, {.directory = dir.path(), .timeoutSeconds = 120});
    std::set<std::string> held;
    for (const ordered_json& record : recordsOf(run.output)) {
        for (const auto& [key, value] : record.items()) held.insert(key);
    }
    for (const char* key : {"member", "path_bytes", "error", "xxh128", "music_hash", "subsongs", "member_records"}) {
        EXPECT_TRUE(held.contains(key)) << key << ": the tree should give a record with it";
    }
    for (const std::string& key : held) EXPECT_TRUE(known.contains(key)) << key << " is not listed";
}

// "--" ends the options, so that a name may begin with a dash; a second "--" is a name too.
TEST(ScanProgramTest, TwoDashesEndTheOptions) {
    TempDir dir;
    dir.write("-x.it", "IMPM");
    dir.write("plain.it", "IMPM");
    const auto run = scan({"--jobs=1", "plain.it", "--", "-x.it", "--"}, {.directory = dir.path()});
    EXPECT_EQ(run.status, 1) << run.errors;  // "--" after the first is a file, and there is none
    std::vector<std::string> paths;
    for (const ordered_json& record : recordsOf(run.output)) paths.push_back(record["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"plain.it", "-x.it", "--"}));
    const auto records = recordsOf(run.output);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1]["kind"], "impulse-tracker-module");
    EXPECT_EQ(records[2]["error"], "No such file or directory");
    EXPECT_EQ(scan({"--", "-x.it"}, {.directory = dir.path()}).status, 0);
}

TEST(ScanProgramTest, HelpAndVersion) {
    const auto help = scan({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--summary"), std::string::npos);
    EXPECT_NE(help.output.find("--jobs"), std::string::npos);
    EXPECT_NE(help.output.find("--files0-from"), std::string::npos);
    EXPECT_EQ(scan({"-h"}).output, help.output);
    // Into a pipe it fits 80 columns, each description broken between words under itself.
    std::string joined;
    for (const std::string& line : linesOf(help.output)) {
        EXPECT_LT(line.size(), 80u) << line;
        joined += (line.rfind("    ", 0) == 0 ? " " + line.substr(line.find_first_not_of(' ')) : "\n" + line);
    }
    EXPECT_NE(joined.find("-j, --jobs N                Threads that examine files (default: one a core, and more, "
                          "up to 256, while they wait on the storage)"),
              std::string::npos)
        << joined;
    for (const char* option : {"--version", "-V"}) {
        const auto version = scan({option});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.output, "modpeek-scan 0.3\n");
    }
}

TEST(ScanProgramTest, SummaryCountsFormatsMostCommonFirst) {
    TempDir dir;
    plantTree(dir);
    const auto run = scan({"--summary", dir.path(), dir.path() + "/missing"});
    EXPECT_EQ(run.status, 1);
    // Alike counts stand in the order of their names; the texts that begin "if" are counted by
    // the catalogue's verdict, not the screen's.
    EXPECT_EQ(linesOf(run.output), (std::vector<std::string>{"Impulse Tracker 0             204",
                                                             "Midi File                     204",
                                                             "Unknown                       192",
                                                             "Impulse Tracker Sample          4",
                                                             "Total                         604",
                                                             "Errors                          1"}));
    // The failure the table only counts is told, path and reason.
    EXPECT_EQ(run.errors, "modpeek-scan: " + dir.path() + "/missing: No such file or directory\n");
}

// The kinds the screen does not name are counted by their own format texts.
TEST(ScanProgramTest, SummaryNamesTheCommonKinds) {
    TempDir dir;
    dir.write("song.mod", headerBytes(1084, {{1080, "M.K."}}));
    dir.write("other.mod", headerBytes(2000, {{1080, "8CHN"}}));
    dir.write("sound.flac", "fLaC");
    dir.write("notes.txt", "plain text");
    const auto run = scan({"--summary", dir.path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(linesOf(run.output), (std::vector<std::string>{"ProTracker Module          2",
                                                             "FLAC Audio                 1",
                                                             "Unknown                    1",
                                                             "Total                      4",
                                                             "Errors                     0"}));
}

// The screen's number after a label, or "" where the label is not shown.
std::string numberAfter(const std::string& screen, const std::string& label) {
    std::smatch match;
    if (!std::regex_search(screen, match, std::regex(label + ":\\s*(-?[0-9]+)"))) return "";
    return match[1];
}

// The text after "Format: " on the screen, without the box's side and the blanks before it.
std::string formatLine(const std::string& screen) {
    std::smatch match;
    if (!std::regex_search(screen, match, std::regex("Format: ([^\n]*?)[ ]*(│)?\n"))) return "";
    return match[1];
}

void expectNumbers(const std::string& screen, const ordered_json& record,
                   const std::vector<std::pair<std::string, std::string>>& labels) {
    for (const auto& [label, key] : labels) {
        EXPECT_EQ(numberAfter(screen, label), std::to_string(record[key].get<int>())) << key << " of " << record["path"];
    }
}

// The report's text for a code with a fixed list of meanings, where the code is one of them.
void expectCodeText(const std::string& screen, const std::string& label, int code,
                    const std::vector<std::string>& meanings) {
    if (code < static_cast<int>(meanings.size())) {
        EXPECT_NE(screen.find(label + meanings[static_cast<std::size_t>(code)]), std::string::npos) << label << code;
    }
}

// Every file of the examples and the suite's own header fixtures, scanned at once and then
// shown one by one: the record's format, or where the catalogue names another kind than the
// screen its screen_format, and its values are the screen's.
TEST(ScanProgramTest, EveryRecordAgreesWithTheScreen) {
    TempDir dir;
    std::filesystem::copy(MODPEEK_EXAMPLES, dir.path() + "/examples");
    const std::pair<const char*, std::string> fixtures[] = {
        {"counts.it", headerBytes(192, {{0, "IMPM"}, {4, "Counts \x82t\xE9"},
                                        {32, byteString({0xE8, 0x03, 0xE7, 0x03, 0xA0, 0x0F, 0xF0, 0, 0x14, 0x02})},
                                        {48, byteString({200, 48, 31, 255, 0})}})},
        {"orders0.it", headerBytes(80, {{0, "IMPM"}, {4, "None"}, {41, byteString({1})}})},
        {"orders256.it", headerBytes(80, {{0, "IMPM"}, {32, byteString({0, 1, 44, 1, 44, 1, 0, 1})}})},
        {"short.it", headerBytes(50, {{0, "IMPM"}, {4, "Short"}, {32, byteString({5, 0, 1, 0, 2, 0, 3, 0, 0, 3})}})},
        {"waves.its", headerBytes(80, {{0, "IMPS"}, {4, "W.ITS"}, {17, byteString({9, 0, 8})}, {20, "Waves"},
                                       {76, byteString({1, 2, 3, 0})}})},
        {"odd-wave.its", headerBytes(80, {{0, "IMPS"}, {20, "Odd"}, {76, byteString({1, 2, 3, 3})}})},
        {"minus32.iti", headerBytes(80, {{0, "IMPI"}, {17, byteString({0, 3})}, {22, byteString({0xE0, 60, 128})}, {32, "Minus"}})},
        {"minus1.iti", headerBytes(80, {{0, "IMPI"}, {17, byteString({1, 2})}, {22, byteString({0xFF, 0, 1})}, {32, "One"}})},
        {"plus32.iti", headerBytes(80, {{0, "IMPI"}, {17, byteString({2, 0})}, {22, byteString({0x20, 119, 64})}, {32, "Plus"}})},
        {"zero.iti", headerBytes(80, {{0, "IMPI"}, {22, byteString({0x00})}})},
        {"ft.xi", "Extended Instrument: piano"},
        {"ft.xm", "Extended Module: song"},
        {"scream.s3m", headerBytes(64, {{44, "SCRM"}})},
        {"empty", ""},
        // The screen names these by their first bytes; the catalogue, by what follows, does not.
        {"script.sh", "if [ -n \"$1\" ]; then echo \"$1\"; fi\n"},
        {"video.avi", headerBytes(64, {{0, "RIFF"}, {8, "AVI LIST"}})},
    };
    for (const auto& [name, bytes] : fixtures) dir.write(name, bytes);

    const auto run = scan({dir.path()});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<ordered_json> records = recordsOf(run.output);
    ASSERT_EQ(records.size(), std::size(fixtures) + std::distance(std::filesystem::directory_iterator(MODPEEK_EXAMPLES),
                                                                  std::filesystem::directory_iterator()));
    for (const ordered_json& record : records) {
        const std::string screen = runExecutable({record["path"].get<std::string>()}).output;
        EXPECT_EQ(record.value("screen_format", record["format"]), formatLine(screen)) << record["path"];
        if (record.contains("screen_format")) {
            EXPECT_EQ(record["kind"], "unknown") << record["path"];
        }
        const std::string kind = record["kind"];
        if (kind == "impulse-tracker-module") {
            if (!record["title"].is_null()) {
                EXPECT_NE(screen.find("Title: " + record["title"].get<std::string>()), std::string::npos) << record["path"];
            }
            std::vector<std::pair<std::string, std::string>> labels = {
                {"Number of orders", "orders"}, {"Number of instruments", "instruments"},
                {"Number of samples", "samples"}, {"Number of patterns", "patterns"},
                {"Global volume", "global_volume"}, {"Mix Volume", "mix_volume"},
                {"Initial Speed", "initial_speed"}, {"Initial Tempo", "initial_tempo"},
                {"Panning Separation between channels", "panning_separation"}};
            std::erase_if(labels, [&](const auto& label) { return record[label.second].is_null(); });
            expectNumbers(screen, record, labels);
            for (std::size_t channel = 0; channel < 16; ++channel) {
                const ordered_json& pan = record["channel_pan"][channel];
                const std::string cell = (channel < 9 ? "Ch0" : "Ch1") + std::to_string((channel + 1) % 10);
                if (pan.is_number() && pan.get<int>() > 0 && pan.get<int>() < 64 && pan.get<int>() != 32) {
                    EXPECT_EQ(numberAfter(screen, cell), std::to_string(pan.get<int>())) << cell << record["path"];
                }
            }
        } else if (kind == "impulse-tracker-sample") {
            if (!record["name"].is_null()) {
                EXPECT_NE(screen.find("Description: " + record["name"].get<std::string>()), std::string::npos);
            }
            expectNumbers(screen, record, {{"Global volume", "global_volume"}, {"Default volume", "default_volume"},
                                           {"Vibrato speed", "vibrato_speed"}, {"Vibrato depth", "vibrato_depth"},
                                           {"Vibrato rate", "vibrato_rate"}});
            expectCodeText(screen, "Vibrato wave form type: ", record["vibrato_waveform"],
                           {"Sine wave", "Ramp down", "Square wave", "Random"});
        } else if (kind == "impulse-tracker-instrument") {
            EXPECT_NE(screen.find("Instrument Name: " + record["name"].get<std::string>()), std::string::npos);
            expectNumbers(screen, record, {{"Pitch-Pan Separation", "pitch_pan_separation"},
                                           {"Pith-Pan Center", "pitch_pan_center"}, {"Global Volumen", "global_volume"}});
            expectCodeText(screen, "New Note Action: ", record["new_note_action"], {"Cut", "Continue", "Note Off", "Note fade"});
            expectCodeText(screen, "Duplicate Check Type: ", record["duplicate_check_type"],
                           {"Off", "Note", "Sample", "Instrument"});
        }
    }
}

}  // namespace
}  // namespace modpeek
