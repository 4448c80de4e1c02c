// The scan's records for people and spreadsheets: the text report, the tables, and the paths a
// scan takes from the command line, its lists and a collection that changes under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "format_fixtures.h"
#include "formats/byte_source.h"
#include "played_modules.h"
#include "scan/examine/record.h"
#include "scan/output/page.h"
#include "scan/output/record_layout.h"
#include "scan/output/text_report.h"
#include "text/utf8.h"

namespace modpeek {
namespace {

using testing::linesOf;

// The columns of a line of the report, counted without the code under test: a code point
// each, two for the CJK ideographs that the hostile record holds.
std::size_t columnsOf(std::string_view line) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < line.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(line.substr(i));
        EXPECT_GT(sequence.length, 0u) << "not UTF-8: " << line;
        // A sequence of length 0 would never move `i` on, so the loop has to end here; 1000 is
        // wider than either pane tested, so the caller's width check fails as well.
        if (sequence.length == 0) return 1000;
        // Two columns go to U+4E00 to U+9FFF and one to any other code point, so the hostile
        // title's first four ideographs count as 8. Combining marks and other wide scripts are not
        // told apart, so a fixture that used them would need more here.
        columns += sequence.codePoint >= 0x4E00 && sequence.codePoint <= 0x9FFF ? 2 : 1;
        i += sequence.length;
    }
    return columns;
}

// Malformed UTF-8 counts as a control too, so a stray byte of a file that reaches the report is
// caught. The line feed is let through because callers pass a whole report, not a line.
bool holdsControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(text.substr(i));
        if (sequence.length == 0) return true;
        const char32_t c = sequence.codePoint;
        // The test is on code points, not bytes: the second ideograph of the hostile title ends in
        // the byte 0x97, which would look like a C1 control if bytes were compared.
        if ((c < 0x20 && c != '\n') || (c >= 0x7F && c < 0xA0)) return true;
        i += sequence.length;
    }
    return false;
}

RecordFields recordOf(const std::string& name, const std::string& bytes) {
    MemoryFile file({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    const std::span all(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const FileStamp stamp{FileTime{1'766'361'600, 250'000'000}};
    RecordContext context;
    context.stamp = &stamp;
    context.play = true;
    context.workers = &testing::workers();
    RecordFields fields;
    writeFileRecord(fields, "/a/deep/folder/of/the/collection/" + name, all.first(std::min<std::size_t>(all.size(), 1084)),
                    all.size(), &file, context);
    return fields;
}

OutputFormat textAt(int width) {
    OutputFormat format;
    format.format = RecordFormat::Text;
    format.width = width;
    return format;
}

// A value of each shape in words after the path's heading: what people ask first, then the
// header's values in the record's order, then the names and texts; none that is null or
// empty.
TEST(TextReportTest, ValuesReadInWords) {
    RecordFields record;
    record.addText("path", "songs/tune.wav")
        .addText("format", "Microsoft Wav File")
        .add("size", std::int64_t{4096})
        .addText("modified", "2026-12-21T23:26:11.25Z")
        .add("sample_rate", std::int64_t{44100})
        .add("duration_seconds", 222.4)
        .add("looped", true)
        .add("title", Value{})
        .addText("artist", "")
        .addText("album", "   ")
        .add("sample_names", ValueList{Value(std::string("Kick")), Value(), Value(std::string("Snare"))})
        .addText("message", "First line\r\nSecond line\n\n")
        .add("expected_size", std::int64_t{8192})
        .add("truncated", true);
    const std::vector<ValueFields> songs = {{{"duration_seconds", 222.4}, {"name", Value{}}},
                                            {{"duration_seconds", 3725.0}, {"name", Value(std::string("Outro"))}}};
    record.addObjects("subsongs", songs);
    EXPECT_EQ(linesOf(textReport(record, textAt(80))),
              (std::vector<std::string>{"songs/tune.wav",
                                        "Format       Microsoft Wav File",
                                        "Duration     3:42.4",
                                        "Songs",
                                        "  1  3:42.4",
                                        "  2  1:02:05  Outro",
                                        "Size         4,096 bytes",
                                        "Modified     2026-12-21 23:26:11 UTC",
                                        "Sample rate  44,100 Hz",
                                        "Looped       yes",
                                        "Truncated    yes, 4,096 of 8,192 bytes",
                                        "Sample names",
                                        "  1  Kick",
                                        "  3  Snare",
                                        "Message",
                                        "  First line",
                                        "  Second line",
                                        ""}));
}

// A code reads with its meaning, and the tracker in one line with the name the file stores
// where the player names another.
TEST(TextReportTest, CodesReadWithTheirMeaningAndTheTrackerInOneLine) {
    struct Case {
        RecordFields record;
        std::string shown;
    };
    std::vector<Case> cases;
    cases.push_back({RecordFields().add("audio_format", std::int64_t{1}), "Audio format  1 (PCM)\n\n"});
    cases.push_back({RecordFields().add("audio_format", std::int64_t{0xFFFE}), "Audio format  0xFFFE (extensible)\n\n"});
    cases.push_back({RecordFields().add("audio_format", std::int64_t{0x1234}), "Audio format  0x1234\n\n"});
    cases.push_back({RecordFields().addText("tracker_name", "FastTracker v2.00").addText("tracker", "OpenMPT 1.28"),
                     "Tracker  OpenMPT 1.28 (stored: FastTracker v2.00)\n\n"});
    cases.push_back({RecordFields().addText("tracker_name", "FastTracker v2.00").addText("tracker", "FastTracker v2.00"),
                     "Tracker  FastTracker v2.00\n\n"});
    cases.push_back({RecordFields().addText("tracker_name", "FastTracker v2.00"), "Tracker name  FastTracker v2.00\n\n"});
    for (const Case& c : cases) EXPECT_EQ(textReport(c.record, textAt(80)), c.shown);
}

// A version reads as its tracker writes it, and a module's pans with those alike in a row as
// one; each kind its own way, for the number means another thing in another kind.
TEST(TextReportTest, VersionsAndPansReadAsTrackersWriteThem) {
    struct Case {
        const char* kind;
        const char* key;
        Value value;
        const char* shown;
    };
    const ValueList pans = {std::int64_t{32}, std::int64_t{32}, std::int64_t{32}, std::int64_t{0}, std::int64_t{100},
                            std::int64_t{160}, std::int64_t{160}, Value{}};
    const Case cases[] = {
        {"impulse-tracker-module", "tracker_version", std::int64_t{0x0214}, "2.14"},
        {"impulse-tracker-module", "compatible_version", std::int64_t{0x0200}, "2.00"},
        {"impulse-tracker-module", "tracker_version", std::int64_t{0x5130}, "0x5130"},
        {"scream-tracker-3-module", "tracker_version", std::int64_t{0x1320}, "3.20"},
        {"scream-tracker-3-module", "tracker_version", std::int64_t{0x3216}, "2.16"},
        {"fast-tracker-module", "format_version", std::int64_t{0x0104}, "1.04"},
        {"fast-tracker-instrument", "format_version", std::int64_t{0x0102}, "1.02"},
        {"impulse-tracker-module", "channel_pan", pans, "1-3:32, 4:0, 5:surround, 6-7:off, 8:?"},
        // Another kind's version is a plain number.
        {"digitrakker-module", "format_version", std::int64_t{260}, "260"},
    };
    for (const Case& c : cases) {
        RecordFields record;
        record.addText("kind", c.kind).add(c.key, c.value);
        const std::vector<std::string> lines = linesOf(textReport(record, textAt(80)));
        ASSERT_EQ(lines.size(), 3u) << c.kind << ' ' << c.key;
        EXPECT_TRUE(lines[1].ends_with(std::string("  ") + c.shown)) << c.kind << ": " << lines[1];
    }
}

// Lengths as players show them: tenths of a second under ten minutes, seconds past them.
TEST(TextReportTest, LengthsReadAsPlayersShowThem) {
    const std::pair<double, const char*> lengths[] = {
        {0.2868, "0:00.3"}, {0.04, "0:00.0"}, {59.96, "1:00.0"}, {599.94, "9:59.9"},
        {599.96, "10:00"},  {725.4, "12:05"}, {3725.0, "1:02:05"},
    };
    for (const auto& [seconds, shown] : lengths) {
        RecordFields record;
        record.add("duration_seconds", seconds);
        EXPECT_EQ(textReport(record, textAt(80)), std::string("Duration  ") + shown + "\n\n") << seconds;
    }
}

// At forty columns, a module's length is among the first ten lines, which the smallest pane
// shows, before its names and texts.
TEST(TextReportTest, APanesFirstLinesHoldTheLength) {
    for (const testing::PlayedModule& module : testing::playedModules()) {
        const std::vector<std::string> lines = linesOf(textReport(recordOf(module.name, module.bytes), textAt(40)));
        const auto duration = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("Duration", 0) == 0;
        });
        ASSERT_NE(duration, lines.end()) << module.name;
        std::string report;
        for (const std::string& line : lines) report += line + '\n';
        EXPECT_LT(duration - lines.begin(), 10) << module.name << ":\n" << report;
    }
}

// The fields asked for, in their order, and the path's heading only where it is one of them.
TEST(TextReportTest, FieldsChooseAndOrderTheLines) {
    RecordFields record;
    record.addText("path", "a.it").addText("kind", "impulse-tracker-module").add("orders", std::int64_t{3});
    OutputFormat format = textAt(80);
    // Without "path" there is no heading line. The padding follows the chosen labels only:
    // "Orders" is the longest, so "Kind" gets four spaces to line up with it.
    format.fields = {"orders", "kind"};
    EXPECT_EQ(textReport(record, format), "Orders  3\nKind    impulse-tracker-module\n\n");
    format.fields = {"path", "orders"};
    EXPECT_EQ(textReport(record, format), "a.it\nOrders  3\n\n");
}

// Every fixture's report, and one of a hostile file's texts, fits a narrow pane: no line wider,
// no character cut in two, no control of the file.
TEST(TextReportTest, EveryReportFitsFortyColumns) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const testing::KindFixture& fixture : testing::kindFixtures()) files.emplace_back(fixture.name, fixture.bytes);
    for (const testing::PlayedModule& module : testing::playedModules()) files.emplace_back(module.name, module.bytes);
    std::vector<RecordFields> records;
    for (const auto& [name, bytes] : files) records.push_back(recordOf(name, bytes));
    // Each value strains the wrapping differently: a path of 120 letters with no place to break, a
    // title of 49 columns mixing wide and narrow characters, escape sequences with bytes that are
    // not UTF-8, and a 60-letter sample name followed by a short word. The literal after `\x9b` is
    // split because a hex escape would otherwise take in the digits "31" as well.
    RecordFields hostile;
    hostile.addText("path", std::string(120, 'p'))
        .addText("title", "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97 " + std::string(30, 'w') +
                              "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2")
        .addText("artist", "\x1b[2J\x9b" "31m\x07 bell \xFF\xFE")
        .add("sample_names", ValueList{Value(std::string(60, 's') + " tail")});
    records.push_back(std::move(hostile));
    // 20 is the least that `--width` accepts, so the second pass checks the tightest layout a user
    // can ask for.
    for (const int width : {40, 20}) {
        for (const RecordFields& record : records) {
            const std::string report = textReport(record, textAt(width));
            EXPECT_FALSE(holdsControl(report)) << report;
            for (const std::string& line : linesOf(report)) {
                EXPECT_LE(columnsOf(line), static_cast<std::size_t>(width)) << line << "\n" << report;
            }
        }
    }
    // Guards against a hollow pass: if the fixture lists came back nearly empty, the loops above
    // would check almost nothing and still succeed.
    EXPECT_GE(records.size(), 60u);
}

// The values beside their labels begin in one column at every width from 20: a label that
// reaches into it, or a value past the pane's edge, has its value on the lines below.
TEST(TextReportTest, ValuesBeginInOneColumnAtAnyWidth) {
    std::vector<RecordFields> records;
    for (const testing::KindFixture& fixture : testing::kindFixtures()) records.push_back(recordOf(fixture.name, fixture.bytes));
    for (const int width : {20, 27, 40, 53, 80}) {
        for (const RecordFields& record : records) {
            const std::string report = textReport(record, textAt(width));
            std::set<std::size_t> columns;
            const std::vector<std::string> lines = linesOf(report);
            for (std::size_t i = 1; i < lines.size(); ++i) {
                const std::string& line = lines[i];
                const std::size_t gap = line.find("  ");
                if (line.empty() || line[0] == ' ' || gap == std::string::npos) continue;
                columns.insert(columnsOf(line.substr(0, line.find_first_not_of(' ', gap))));
            }
            EXPECT_LE(columns.size(), 1u) << "at " << width << " columns:\n" << report;
        }
    }
}

// A record in the page holds no byte that could end its element or begin markup, and reads
// back as the same JSON.
TEST(PageTest, ARecordCannotEndItsElementOrBeginMarkup) {
    const std::pair<std::string, std::string> lines[] = {
        {R"({"title":"</script><img src=x onerror=alert(1)>"})",
         R"({"title":"\u003c/script\u003e\u003cimg src=x onerror=alert(1)\u003e"})"},
        {R"({"message":"&amp; <!-- -->"})", R"({"message":"\u0026amp; \u003c!-- --\u003e"})"},
        {"{\"title\":\"a\u2028b\u2029c\"}", R"({"title":"a\u2028b\u2029c"})"},
        // A lone first byte of the separators' is no separator.
        {"{\"title\":\"\xE2\x80\"}", "{\"title\":\"\xE2\x80\"}"},
        {R"({"size":12})", R"({"size":12})"},
    };
    for (const auto& [line, held] : lines) EXPECT_EQ(pageRecord(line), held) << line;
}

// The page's records lie in a data element between its start and its end, and its policy
// allows nothing but its own style and script.
TEST(PageTest, ThePageHoldsItsRecordsAndAllowsNothingFromElsewhere) {
    const std::string start = pageStart(OutputFormat{});
    const std::string end = pageEnd(OutputFormat{});
    EXPECT_TRUE(start.ends_with("<script type=\"application/x-ndjson\" id=\"records\">\n")) << start;
    EXPECT_EQ(end.rfind("</script>\n", 0), 0u) << end;
    EXPECT_TRUE(end.ends_with("</html>\n"));
    const std::size_t policy = start.find("Content-Security-Policy\" content=\"default-src 'none'; script-src 'sha256-");
    ASSERT_NE(policy, std::string::npos) << start;
    EXPECT_NE(start.find("'; img-src 'none'; base-uri 'none'; form-action 'none'\">"), std::string::npos);
    EXPECT_EQ(start.find("unsafe"), std::string::npos);
    for (const char* elsewhere : {"http:", "https:", "src=", "href=", "url("}) {
        EXPECT_EQ((start + end).find(elsewhere), std::string::npos) << elsewhere;
    }
}

struct RowCase {
    const char* name;
    Value value;
    std::string tabs;    // the cell of a tab-separated row
    std::string commas;  // the cell of a comma-separated row
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would fall back to dumping the bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class TableRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(TableRowTest, EachFormatWritesTheCellItsWay) {
    RecordFields record;
    record.addText("path", "x.it").add("title", GetParam().value);
    OutputFormat format;
    format.fields = {"title", "path"};
    format.format = RecordFormat::Tsv;
    EXPECT_EQ(tableRow(record, format), GetParam().tabs + "\tx.it\n");
    format.format = RecordFormat::Csv;
    EXPECT_EQ(tableRow(record, format), GetParam().commas + ",x.it\n");
}

// Tab-separated cells escape tab, backslash, CR and LF with a backslash and leave quotes alone;
// comma-separated cells are quoted, with inner quotes doubled. Only the latter put an apostrophe
// before text that begins with = or -, which a spreadsheet would read as a formula; the number -12
// stays bare because it is not text. In both, the escape character, U+009B and the invalid byte
// each become U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cells, TableRowTest,
    ::testing::Values(RowCase{"Null", Value{}, "", ""}, RowCase{"Number", std::int64_t{-12}, "-12", "-12"},
                      RowCase{"Real", 15.36, "15.36", "15.36"}, RowCase{"Flag", true, "true", "true"},
                      RowCase{"Plain", std::string("Demo song"), "Demo song", "Demo song"},
                      RowCase{"Separators", std::string("a\tb\\c\r\nd, \"e\""), "a\\tb\\\\c\\r\\nd, \"e\"",
                              "\"a\tb\\c\r\nd, \"\"e\"\"\""},
                      RowCase{"Formula", std::string("=HYPERLINK(\"x\")"), "=HYPERLINK(\"x\")",
                              "\"'=HYPERLINK(\"\"x\"\")\""},
                      RowCase{"Minus", std::string("-orig-"), "-orig-", "'-orig-"},
                      RowCase{"Controls", std::string("\x1b[31m\xC2\x9B\xFF"), "\xEF\xBF\xBD[31m\xEF\xBF\xBD\xEF\xBF\xBD",
                              "\xEF\xBF\xBD[31m\xEF\xBF\xBD\xEF\xBF\xBD"},
                      RowCase{"List", ValueList{Value(std::string("a")), Value(), Value(std::int64_t{3})}, "a; ; 3",
                              "a; ; 3"}));

TEST(TableRowTest, ColumnsDefaultToPathKindDurationChannelsAndTitle) {
    OutputFormat format;
    format.format = RecordFormat::Csv;
    EXPECT_EQ(tableHeader(format), "path,kind,duration_seconds,channels,title\n");
    RecordFields record;
    const std::vector<ValueFields> songs = {{{"duration_seconds", 15.36}, {"name", Value(std::string("One"))}},
                                            {{"duration_seconds", 2.5}, {"name", Value{}}}};
    record.addText("path", "a.mod").addText("title", "T").add("channels", std::int64_t{4});
    record.addObjects("subsongs", songs);
    EXPECT_EQ(tableRow(record, format), "a.mod,,,4,T\n");
    format.fields = {"subsongs"};
    format.format = RecordFormat::Tsv;
    EXPECT_EQ(tableHeader(format), "subsongs\n");
    EXPECT_EQ(tableRow(record, format), "15.36 One; 2.5\n");
    EXPECT_EQ(fieldList("path,kind"), (std::vector<std::string>{"path", "kind"}));
    EXPECT_EQ(fieldList("path,"), std::nullopt);
    EXPECT_EQ(fieldList("Path"), std::nullopt);
}

// `options` is taken by value so that the program can be set here, whatever the caller put in it;
// the other options pass through unchanged.
testing::Process scan(const std::vector<std::string>& arguments, testing::ProcessOptions options = {}) {
    options.program = testing::scanExecutablePath();
    return testing::runExecutable(arguments, options);
}

// The shell has to be bash, not any sh, because a script below reads `PIPESTATUS`.
testing::Process shell(const std::string& script, const std::string& directory = ".") {
    return testing::runExecutable({"-c", script}, {.program = "bash", .native = true, .directory = directory});
}

// Python's csv module reads the tables back to the records' own values, a cell for each key.
TEST(ScanOutputTest, TablesReadBackWithPythonsCsvModule) {
    ASSERT_EQ(std::system("command -v python3 >/dev/null"), 0) << "python3 is needed";
    const std::string keys = "path,kind,size,title,channels,duration_seconds,sample_names,truncated";
    const std::string scanner = testing::shellCommand(testing::scanExecutablePath());
    const std::string examples = testing::shellQuoted(MODPEEK_EXAMPLES);
    // `cell` rebuilds the expected text from the JSON records. Booleans are tested first because
    // Python would otherwise print them as True and False. Neither the backslash escapes nor the
    // leading apostrophe is undone, so an example whose value in these columns needs one would
    // fail the comparison.
    const std::string check = R"PY(
import csv, io, json, sys
keys = sys.argv[1].split(",")
def cell(value):
    if value is None: return ""
    if isinstance(value, bool): return "true" if value else "false"
    if isinstance(value, list): return "; ".join(cell(item) for item in value)
    return str(value) if not isinstance(value, float) else json.dumps(value)
records = [json.loads(line) for line in open(sys.argv[2])]
for name, dialect in (("tsv", "tab"), ("csv", "comma")):
    text = open(sys.argv[3 if name == "tsv" else 4], newline="").read()
    if name == "tsv":
        rows = list(csv.reader(io.StringIO(text), delimiter="\t", quoting=csv.QUOTE_NONE))
    else:
        rows = list(csv.reader(io.StringIO(text)))
    assert rows[0] == keys, rows[0]
    assert len(rows) == len(records) + 1, (name, len(rows))
    for record, row in zip(records, rows[1:]):
        wanted = [cell(record.get(key)) for key in keys]
        assert row == wanted, (name, row, wanted)
print("read back", len(records))
)PY";
    testing::TempDir dir;
    const std::string script = dir.write("check.py", check);
    const std::string at = testing::shellQuoted(dir.path());
    // The steps are joined by &&, so a failure of any scan shows in the status. Rows are matched
    // to records by position, which relies on the three scans giving their files in the same
    // order.
    const testing::Process run = shell(scanner + " " + examples + " > " + at + "/records.jsonl && " + scanner +
                                       " --format=tsv --fields=" + keys + " " + examples + " > " + at +
                                       "/records.tsv && " + scanner + " --format=csv --fields=" + keys + " " +
                                       examples + " > " + at + "/records.csv && python3 " +
                                       testing::shellQuoted(script) + " " + keys + " " + at + "/records.jsonl " + at +
                                       "/records.tsv " + at + "/records.csv");
    EXPECT_EQ(run.status, 0) << run.errors;
    // The number is the count of records from the examples folder, so it changes when an example
    // is added or removed.
    EXPECT_EQ(run.output, "read back 24\n") << run.errors;
}

// find lists the folders too: a folder that a list names is taken as itself, not walked again.
TEST(ScanOutputTest, FindsListGivesEachFileOnce) {
    testing::TempDir dir;
    dir.write("a.it", "IMPM");
    std::filesystem::create_directories(dir.path() + "/inner/deeper");
    dir.write("inner/b.xm", "Extended Module: ");
    dir.write("inner/deeper/c.txt", "text");
    // find names ".", "./inner" and "./inner/deeper" besides the files. Were each folder walked,
    // c.txt would come out four times: once for each of the three folders and once for itself.
    const testing::Process run =
        shell("find . -print0 | " + testing::shellCommand(testing::scanExecutablePath()) + " --files0-from=-",
              dir.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> paths;
    for (const std::string& line : linesOf(run.output)) paths.push_back(Record::parse(line)["path"]);
    // find lists entries in whatever order the folder holds them, so the paths are sorted before
    // they are compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"./a.it", "./inner/b.xm", "./inner/deeper/c.txt"}));
}

// As find and fd do, a scan told no path walks the folder it runs in.
TEST(ScanOutputTest, NoPathWalksTheCurrentFolder) {
    testing::TempDir dir;
    dir.write("song.it", "IMPM");
    dir.write("notes.txt", "hello");
    const testing::Process run = scan({"--format=tsv", "--fields=path,kind"}, {.directory = dir.path()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "path\tkind\n./notes.txt\tunknown\n./song.it\timpulse-tracker-module\n");
}

// A folder of 10,000 files removed while the scan waits on its reader: the files listed and then
// gone are left out and told once, and the scan does not fail for them.
TEST(ScanOutputTest, AFolderRemovedDuringTheScanGivesNoErrorRecords) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/top/incoming");
    // The names run from 10000.it to 19999.it, all of one length, so their order as text is also
    // their order as numbers.
    for (int i = 0; i < 10000; ++i) dir.write("top/incoming/" + std::to_string(10000 + i) + ".it", "IMPM");
    // The reader takes the first bytes, removes the folder, then reads the rest; the scan, its
    // pipe full, waits for it in between. The player has no part in this.
    const std::string at = testing::shellQuoted(dir.path());
    const std::string scan = testing::shellCommand(testing::scanExecutablePath()) + " --headers-only --jobs=2 ";
    // `PIPESTATUS` has to be read straight after the pipeline, since the next command replaces it.
    // Standard error goes to a file outside the removed folder and is printed last, which puts the
    // status on the line before the scan's message.
    const testing::Process run = shell(scan + at + "/top 2>" + at + "/told | { head -c 1 >/dev/null; rm -rf " + at +
                                       "/top/incoming; cat; }; echo \"status ${PIPESTATUS[0]}\"; cat " + at + "/told");
    const std::vector<std::string> lines = linesOf(run.output);
    // Has to stop the test rather than only note a failure: with fewer than two lines,
    // `lines.size() - 2` below would wrap round and index far out of range.
    ASSERT_GE(lines.size(), 2u) << run.errors;
    int records = 0;
    for (const std::string& line : lines) {
        // Passes over the status and the message, and also the first record, whose opening brace
        // `head` has taken.
        if (line.rfind("{", 0) != 0) continue;
        ++records;
        EXPECT_EQ(line.find("\"error\""), std::string::npos) << line;
    }
    EXPECT_LT(records, 10000);
    EXPECT_EQ(lines[lines.size() - 2], "status 0");
    // How many files vanish depends on how far the scan got before the removal, so only the text
    // on either side of the number is compared.
    EXPECT_TRUE(lines.back().starts_with("modpeek-scan: " + dir.path() + "/top/incoming: ") &&
                lines.back().ends_with(" files vanished during the scan"))
        << lines.back();
}

}  // namespace
}  // namespace modpeek
