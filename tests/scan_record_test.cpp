// The collection's records: the values of the reports, nulls where a short file ends, names
// decoded from code page 437, and lines that stay one valid JSON object whatever the bytes.
#include "scan/examine/record.h"

#include <gtest/gtest.h>

#include <limits>

#include "fixtures.h"
#include "format_fixtures.h"
#include "formats/held_bytes.h"
#include "scan/output/json_line.h"
#include "text/base64.h"

namespace modpeek {
namespace {

using testing::byteString;
using testing::headerBytes;
using testing::impulseModule;
using testing::recordOf;
using testing::Bytes;


std::string countsModule() {
    // Orders 1000, instruments 999, samples 4000, patterns 240; tracker 2.14, compatible 2.00,
    // and the reserved field zero: as ModPlug Tracker 1.00a5 saved its modules.
    return impulseModule({"Counts", byteString({0xE8, 0x03, 0xE7, 0x03, 0xA0, 0x0F, 0xF0, 0x00, 0x14, 0x02, 0x00, 0x02}),
                          byteString({128, 48, 6, 125, 64}), std::string(16, '\x20')});
}

TEST(ScanRecordTest, ModuleHoldsTheMendedCountsAndEveryValue) {
    const Record record = recordOf(countsModule(), "song.it");
    const Record expected = Record::parse(R"({"path":"song.it","format":"Impulse Tracker 2",
        "kind":"impulse-tracker-module","size":192,"title":"Counts","orders":999,"instruments":999,
        "samples":4000,"patterns":240,"tracker_version":532,"compatible_version":512,
        "global_volume":128,"mix_volume":48,"initial_speed":6,"initial_tempo":125,
        "panning_separation":64,"channel_pan":[32,32,32,32,32,32,32,32,32,32,32,32,32,32,32,32],
        "instrument_names":null,"sample_names":null,"message":null,"tracker":"ModPlug Tracker 1.00a5",
        "expected_size":null,"truncated":true})");
    EXPECT_EQ(record, expected);
    EXPECT_EQ(recordLine(record), recordLine(expected));  // the keys in this order, too
}

// A field counts only when the file holds it to its last byte: the Ctrl+Z and filler after a
// short file are never values.
TEST(ScanRecordTest, FieldsPastTheEndOfAShortFileAreNull) {
    const std::string module = countsModule();
    const Record at34 = recordOf(module.substr(0, 34));
    EXPECT_EQ(at34["title"], "Counts");
    EXPECT_EQ(at34["orders"], 999);
    EXPECT_TRUE(at34["instruments"].is_null());
    EXPECT_TRUE(at34["tracker_version"].is_null());
    EXPECT_TRUE(at34["channel_pan"][0].is_null());
    EXPECT_EQ(at34["format"], "Impulse Tracker 0");  // as the screen shows the filler's byte

    const Record at41 = recordOf(module.substr(0, 41));
    EXPECT_TRUE(at41["tracker_version"].is_null());  // one of its two bytes is missing
    const Record at65 = recordOf(module.substr(0, 65));
    EXPECT_EQ(at65["channel_pan"][0], 32);
    EXPECT_TRUE(at65["channel_pan"][1].is_null());
    EXPECT_EQ(at65["channel_pan"].size(), 16u);

    const Record bare = recordOf("IMPM");
    EXPECT_TRUE(bare["title"].is_null());
    EXPECT_EQ(recordLine(bare).find("\\u001a"), std::string::npos);

    const Record sample = recordOf(headerBytes(40, {{0, "IMPS"}, {4, "KICK.ITS"}, {20, "Kick"}}));
    EXPECT_EQ(sample["dos_name"], "KICK.ITS");
    EXPECT_TRUE(sample["name"].is_null());  // 26 bytes from offset 20 need 46
    EXPECT_TRUE(sample["vibrato_speed"].is_null());
}

TEST(ScanRecordTest, SampleAndInstrumentValuesAsTheReportsReadThem) {
    const Record sample = recordOf(headerBytes(128, {{0, "IMPS"}, {4, "KICK.ITS"}, {17, byteString({64, 0, 48})},
                                                     {20, "Bass kick"}, {76, byteString({4, 8, 2, 7})}}));
    EXPECT_EQ(sample, Record::parse(R"({"path":"file","format":"Impulse Tracker Sample",
        "kind":"impulse-tracker-sample","size":128,"name":"Bass kick","dos_name":"KICK.ITS","global_volume":64,
        "default_volume":48,"vibrato_speed":4,"vibrato_depth":8,"vibrato_rate":2,"vibrato_waveform":7})"));

    // The separation's signed values beside the screen's: InstrumentReportTest.
    const Record instrument = recordOf(headerBytes(554, {{0, "IMPI"}, {17, byteString({3, 1})},
                                                         {22, byteString({0xE0, 60, 128})}, {32, "Piano"}}));
    EXPECT_EQ(instrument, Record::parse(R"({"path":"file","format":"Impulse Tracker Instrument",
        "kind":"impulse-tracker-instrument","size":554,"name":"Piano","new_note_action":3,"duplicate_check_type":1,
        "pitch_pan_separation":-32,"pitch_pan_center":60,"global_volume":128})"));
}

TEST(ScanRecordTest, NamesAreCodePage437UpToTheFirstZero) {
    EXPECT_EQ(decodedText(std::string("Caf\x82 \x01\x0D\x1B\xDB\0after", 16)), "Café ☺♪←█");
    EXPECT_EQ(decodedText(std::string("\0abc", 4)), "");
    EXPECT_EQ(decodedText("no zero at all"), "no zero at all");
    // Trackers pad with blanks: they end a name as a zero does, but a blank inside one stays.
    EXPECT_EQ(decodedText("GUITARN        \0\0\0"), "GUITARN");
    EXPECT_EQ(decodedText(" two  words   "), " two  words");
    EXPECT_EQ(decodedText("    "), "");
    // Impulse Tracker names too: a sample stored as "GUITARN" and blanks is found by its name.
    const Record sample = recordOf(headerBytes(80, {{0, "IMPS"}, {4, "GUITARN.ITS "}, {20, "GUITARN" + std::string(19, ' ')}}));
    EXPECT_EQ(sample["name"], "GUITARN");
    EXPECT_EQ(sample["dos_name"], "GUITARN.ITS");
    const Record module = recordOf(headerBytes(128, {{0, "IMPM"}, {4, "\"quoted\\\" \x0A line"}}));
    EXPECT_EQ(module["title"], "\"quoted\\\" ◙ line");
}

// A file that ends right after its signature still has every key of its kind, each null but
// `truncated`: it ends inside its kind's fixed header.
TEST(ScanRecordTest, ABareSignatureHasEveryKeyNull) {
    EXPECT_EQ(recordLine(recordOf("OKTASONG", "a.okt")),
              R"({"path":"a.okt","format":"Oktalyzer Module","kind":"oktalyzer-module","size":8,"channels":null,)"
              R"("samples":null,"sample_names":null,"expected_size":null,"truncated":true})" "\n");
    EXPECT_EQ(recordLine(recordOf("Extended Module: x")),
              R"({"path":"file","format":"Fast Tracker module","kind":"fast-tracker-module","size":18,"title":null,)"
              R"("tracker_name":null,"format_version":null,"orders":null,"restart_position":null,"channels":null,)"
              R"("patterns":null,"instruments":null,"linear_frequencies":null,"initial_speed":null,"initial_tempo":null,)"
              R"("instrument_names":null,"sample_names":null,"tracker":null,"expected_size":null,"truncated":true})" "\n");
    EXPECT_EQ(recordLine(recordOf("")), R"({"path":"file","format":"Unknown","kind":"unknown","size":0})" "\n");
}

TEST(ScanRecordTest, EveryPathBecomesOneLineOfValidJson) {
    const std::pair<std::string, std::string> paths[] = {
        {"new\nline", R"("new\nline")"},
        {"quote\"back\\slash", R"("quote\"back\\slash")"},
        {"tab\tesc\x1b", R"("tab\tesc\u001b")"},
        {"bad \xFF\xFE utf8", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD utf8\""},
        {"cut \xC3", "\"cut \xEF\xBF\xBD\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
    };
    for (const auto& [path, json] : paths) {
        for (const Record& record : {recordOf("MThd", path), errorRecord(path, "Permission denied")}) {
            const std::string line = recordLine(record);
            EXPECT_EQ(line.find('\n'), line.size() - 1) << path;
            EXPECT_EQ(line.rfind("{\"path\":" + json + ",", 0), 0u) << line;
            EXPECT_TRUE(Record::accept(line)) << line;
        }
    }
    EXPECT_EQ(recordLine(errorRecord("x", "Permission denied")), R"({"path":"x","error":"Permission denied"})" "\n");
}

// The line is written without building a JSON object first; each text in it is what the
// library's own dump makes of it, invalid UTF-8 included, but for DEL, which the library leaves
// as it is and the line escapes as it does every other control.
TEST(ScanRecordTest, TextsAreWrittenAsTheLibraryWritesThem) {
    const std::string texts[] = {
        "", "plain", "\"\\/", std::string("\0\x01\x1f\x7f\b\f\n\r\t", 10), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
        "\xC0\x80 overlong", "\xC1\xBF", "\xE0\x80\x80", "\xE0\xA0\x80", "\xED\xA0\x80 surrogate", "\xED\x9F\xBF",
        "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
        "\xFF\xFE", "\x80\xBF lone", "cut \xC3", "cut \xE2\x82", "cut \xF0\x9F\x8E", "\xE2\x82" "A", "\xF0\x9F\x8E\"",
        "\xC3\xC3\xA9", "a\xE2\x28\xA1" "b",
    };
    for (const std::string& text : texts) {
        std::string written;
        appendJsonString(written, text);
        std::string dumped = Record(text).dump(-1, ' ', false, Record::error_handler_t::replace);
        for (std::size_t at; (at = dumped.find('\x7f')) != std::string::npos;) dumped.replace(at, 1, "\\u007f");
        EXPECT_EQ(written, dumped) << text;
    }
}

// A module of 4,100 bytes whose instrument and sample headers and message lie past the first
// read, where the offset tables after its three orders point: two instruments, and four sample
// slots whose offsets point at a header, past the end, at no header (0) and at no sample header.
std::string moduleWithTables(std::uint32_t messageOffset) {
    testing::Bytes module(4100);
    module.text(0, impulseModule({"Tables", byteString({3, 0, 2, 0, 4, 0, 0, 0, 0x14, 0x02, 0x00, 0x02, 0, 0, 1, 0}),
                                  byteString({128, 48, 6, 125, 128, 0, 20, 0}), std::string(16, '\x20')}));
    module.le32(0x38, messageOffset);
    module.le32(0x3C, 1);  // Impulse Tracker saved it: the reserved field filled, its names in code page 437
    module.text(0xC0, byteString({0, 1, 255}));
    module.le32(0xC3, 2000).le32(0xC7, 2554);
    module.le32(0xCB, 3200).le32(0xCF, 999'999).le32(0xD3, 0).le32(0xD7, 2000);
    module.text(2000, "IMPI").text(2000 + 0x20, "Lead");
    module.text(2554, "IMPI").text(2554 + 0x20, "Pad\x01  ");
    module.text(3200, "IMPS").text(3200 + 0x14, "Kick");
    module.text(4000, std::string("Hello\rWorld  \r\nBye\0junk", 23));
    return module.str();
}

TEST(ScanRecordTest, ModuleNamesAndMessageWhereItsOffsetsPoint) {
    const Record record = recordOf(moduleWithTables(4000));
    EXPECT_EQ(record["instrument_names"], Record::parse(R"(["Lead","Pad\u263a"])"));
    EXPECT_EQ(record["sample_names"], Record::parse(R"(["Kick",null,"",null])"));
    EXPECT_EQ(record["message"], "Hello\nWorld\nBye");

    // A message past the end, or one with no flag for it, is none.
    EXPECT_TRUE(recordOf(moduleWithTables(0xFFFFFFFF))["message"].is_null());
    std::string unflagged = moduleWithTables(4000);
    unflagged[0x2E] = 0;
    EXPECT_TRUE(recordOf(unflagged)["message"].is_null());
    // A file cut inside its sample table has no sample names, and its instruments still.
    const Record cut = recordOf(moduleWithTables(4000).substr(0, 0xD0));
    EXPECT_TRUE(cut["sample_names"].is_null());
    EXPECT_EQ(cut["instrument_names"], Record::parse(R"([null,null])"));
}

// Every line as the scan writes it, byte for byte, is the library's compact dump of the object
// it holds: numbers, reals, booleans, nulls, lists and texts alike.
TEST(ScanRecordTest, EveryRecordLineIsTheLibrarysOwnDump) {
    std::vector<std::string> files = {countsModule(), "IMPS", "IMPI", "", "hello"};
    for (const testing::KindFixture& fixture : testing::kindFixtures()) files.push_back(fixture.bytes);
    for (const std::string& bytes : files) {
        const std::span read(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::min<std::size_t>(bytes.size(), 1084));
        const std::string line = fileRecordLine("song \xFF\x01.it", read, bytes.size());
        EXPECT_EQ(line, recordLine(Record::parse(line))) << line;
    }

    const ValueList list = {Value(), std::int64_t{-1}, Value(ValueList{Value(true), Value(std::string("\xE9"))})};
    JsonLine written;
    written.add("least", std::numeric_limits<std::int64_t>::min())
        .add("most", std::numeric_limits<std::int64_t>::max())
        .add("real", 0.1)
        .add("whole", 2.0)
        .add("huge", 1e300)
        .add("false", false)
        .add("none", Value())
        .add("list", list);
    Record expected;
    expected["least"] = std::numeric_limits<std::int64_t>::min();
    expected["most"] = std::numeric_limits<std::int64_t>::max();
    expected["real"] = 0.1;
    expected["whole"] = 2.0;
    expected["huge"] = 1e300;
    expected["false"] = false;
    expected["none"] = nullptr;
    expected["list"] = Record::array({nullptr, -1, Record::array({true, "\xE9"})});
    EXPECT_EQ(std::move(written).finish(), recordLine(expected));
}

// A name that is not UTF-8 cannot be written as it is: its record holds it with U+FFFD and its
// bytes in base64 too, from which the file opens again. A valid name has no such member.
TEST(ScanRecordTest, APathThatIsNotUtf8KeepsItsBytes) {
    const std::span<const std::uint8_t> none;
    const Record odd = Record::parse(fileRecordLine("bad\xFF\xFE.wav", none, 0));
    EXPECT_EQ(odd["path"], "bad\xEF\xBF\xBD\xEF\xBF\xBD.wav");
    EXPECT_EQ(odd["path_bytes"], "YmFk//4ud2F2");
    EXPECT_EQ(odd.begin().key(), "path");
    EXPECT_EQ(std::next(odd.begin()).key(), "path_bytes");
    EXPECT_EQ(Record::parse(errorRecordLine("\x80", "Permission denied"))["path_bytes"], "gA==");
    for (const char* valid : {"plain.it", "caf\xC3\xA9.it", ""}) {
        EXPECT_FALSE(Record::parse(fileRecordLine(valid, none, 0)).contains("path_bytes")) << valid;
    }
}

TEST(ScanRecordTest, Base64OfEveryTailLength) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64("foob"), "Zm9vYg==");
    EXPECT_EQ(base64(std::string("\xFF\x00\xFB", 3)), "/wD7");
}

// The time as the file system keeps it: the fraction's digits as far as they go, none for a
// whole second, before 1970 too; none at all outside the years RFC 3339 can write.
TEST(ScanRecordTest, ModificationTimesInRfc3339) {
    struct Case {
        FileTime time;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {{0, 0}, "1970-01-01T00:00:00Z"},
        {{1798327571, 250000000}, "2026-12-26T23:26:11.25Z"},
        {{1798327571, 1}, "2026-12-26T23:26:11.000000001Z"},
        {{2208988800, 0}, "2040-01-01T00:00:00Z"},
        {{-14182940, 500000000}, "1969-07-20T20:17:40.5Z"},
        {{253402300799, 999999999}, "9999-12-31T23:59:59.999999999Z"},
        {{253402300800, 0}, std::nullopt},
        {{-62167219201, 0}, std::nullopt},
        {{0, 1000000000}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(rfc3339(c.time), c.text) << c.time.seconds;

    const std::span<const std::uint8_t> none;
    const FileStamp dated{FileTime{0, 0}};
    const FileStamp unknown;
    const Record file = Record::parse(fileRecordLine("a", none, 0, nullptr, {&dated}));
    EXPECT_EQ(file["modified"], "1970-01-01T00:00:00Z");
    EXPECT_EQ(std::next(file.find("size")).key(), "modified");
    EXPECT_EQ(recordLine(Record::parse(errorRecordLine("x", "Permission denied", &unknown))),
              R"({"path":"x","error":"Permission denied","modified":null})" "\n");
}

}  // namespace
}  // namespace modpeek
