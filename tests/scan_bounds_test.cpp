// What real files and hostile ones showed of the readings: each value the file's or null, and
// each file bounded in the work it may cost, whatever its counts say.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "fixtures.h"
#include "format_fixtures.h"
#include "formats/work_budget.h"
#include "scan/examine/record.h"
#include "text/output.h"

namespace modpeek {
namespace {

using testing::Bytes;
using testing::kindFixture;
using testing::mp4Box;
using testing::recordOf;

// A RIFF or RIFX file of the given chunks.
std::string wave(std::string_view riff, const std::string& chunks, bool bigEndian) {
    Bytes header(12);
    header.text(0, riff).text(8, "WAVE");
    const auto size = static_cast<std::uint32_t>(4 + chunks.size());
    return (bigEndian ? header.be32(4, size) : header.le32(4, size)).str() + chunks;
}

// A RIFX "fmt " chunk of one channel at 8 kHz.
std::string rifxFormat(std::uint32_t audioFormat, std::uint32_t bits) {
    const std::uint32_t block = bits / 8;
    return Bytes(24).text(0, "fmt ").be32(4, 16).be16(8, audioFormat).be16(10, 1).be32(12, 8000)
        .be32(16, 8000 * block).be16(20, block).be16(22, bits).str();
}

// An Impulse Tracker module of one sample, saved by the tracker of `createdWith`.
std::string impulseModule(std::uint32_t createdWith, std::string_view title, std::string_view sampleName) {
    return Bytes(0xC0 + 4 + 80).text(0, "IMPM").text(4, title).le16(0x24, 1).le16(0x28, createdWith)
        .le16(0x2A, 0x0214).le32(0xC0, 0xC4).text(0xC4, "IMPS").text(0xC4 + 0x14, sampleName).str();
}

// A Fast Tracker module as the tracker named saved it, its title in the code page it used.
std::string fastTrackerModule(std::string_view tracker) {
    std::string bytes = kindFixture("named.xm").bytes;
    bytes.replace(17, 20, "\x80uro" + std::string(16, ' '));
    bytes.replace(38, 20, std::string(tracker) + std::string(20 - tracker.size(), ' '));
    return bytes;
}

TEST(ScanBoundsTest, EachValueIsTheFilesOrNull) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* key;
        Record expected;
    };
    // 296 bytes: an ID3v2 tag of padding to 180, whose last 128 bytes begin "TAG", then MPEG-1
    // layer III frames of 96 bytes (32 kbps at 48 kHz), mono, the second cut by the end.
    const std::string tagInTag = Bytes(296).text(0, "ID3").u8(3, 3).u8(8, 1).u8(9, 42).text(168, "TAG")
                                     .be32(180, 0xFFFB14C4).text(201, "Frame bytes").be32(276, 0xFFFB14C4).str();
    // Ogg FLAC: the first page's packet maps the native header, STREAMINFO at 17; the second
    // page's packet, where the comments would be, is empty.
    const std::string flacHeader =
        std::string("\x7F" "FLAC\x01\x00\x00\x01" "fLaC\x00\x00\x00\x22", 17) +
        Bytes(34).streamInfo(0, 44100, 2, 16, 44100).str();
    const std::string oggFlac = Bytes(27).text(0, "OggS").u8(5, 2).le32(14, 7).u8(26, 1).str() + '\x33' +
                                flacHeader + Bytes(27).text(0, "OggS").le32(14, 7).le32(18, 1).u8(26, 1).str() + '\0';
    // A track whose handler box holds only its version and flags; the box after it is typed
    // "soun" where the handler's type would be.
    const std::string shortHandler =
        mp4Box("ftyp", Bytes(12).text(0, "M4A ").str()) +
        mp4Box("moov", mp4Box("trak", mp4Box("mdia", mp4Box("hdlr", Bytes(4).str()) + mp4Box("soun", Bytes(8).str()))));
    const std::string voiceName("\0Skaven / Future Crew", 21);
    // Whole wave files whose containers overstate them: a RIFF size that counts its own 8 bytes,
    // and one that counts the pad byte that the last chunk, of odd size, lacks.
    const std::string format = Bytes(24).text(0, "fmt ").le32(4, 16).le16(8, 1).le16(10, 1).le32(12, 8000)
                                   .le32(16, 8000).le16(20, 1).le16(22, 8).str();
    std::string ownHeader =
        wave("RIFF", format + Bytes(8).text(0, "data").le32(4, 100).str() + Bytes(100).str(), false);
    ownHeader.replace(4, 4, Bytes(4).le32(0, static_cast<std::uint32_t>(ownHeader.size())).str());
    const std::string unpadded =
        wave("RIFF", format + Bytes(8).text(0, "data").le32(4, 101).str() + Bytes(101).str() + '\0', false)
            .substr(0, 12 + 24 + 8 + 101);
    std::string aiff = kindFixture("named.aiff").bytes;
    aiff.replace(4, 4, Bytes(4).be32(0, static_cast<std::uint32_t>(aiff.size() - 8 + 6)).str());
    // Two tracks: the second's notes run on the status before a text event, 96 ticks of 96 a
    // quarter note at the first tempo, 120 a minute.
    const std::string runningStatus =
        Bytes(14).text(0, "MThd").be32(4, 6).be16(8, 1).be16(10, 2).be16(12, 96).str() +
        Bytes(12).text(0, "MTrk").be32(4, 4).text(9, "\xFF\x2F").str() +
        Bytes(8).text(0, "MTrk").be32(4, 19).str() +
        std::string("\x00\x90\x3C\x40" "\x30\xFF\x01\x04text" "\x30\x3C\x00" "\x00\xFF\x2F\x00", 19);
    const Case cases[] = {
        {"an ID3v1 tag inside the ID3v2 tag is none", tagInTag, "artist", nullptr},
        {"nor are its 128 bytes taken off the audio", tagInTag, "duration_seconds", 116 * 8 / 32000.0},
        {"an Ogg FLAC stream whose comment packet is empty", oggFlac, "title", nullptr},
        {"the same stream's values", oggFlac, "channels", 2},
        {"a handler box shorter than its type names no sound track", shortHandler, "kind", "mp4-file"},
        {"a RIFX file whose data follows a chunk past the first read",
         wave("RIFX", rifxFormat(1, 16) + Bytes(8).text(0, "junk").be32(4, 2000).str() + Bytes(2000).str() +
                          Bytes(8).text(0, "data").be32(4, 16000).str() + Bytes(16000).str(), true),
         "duration_seconds", 1.0},
        {"a RIFX file of floating-point samples",
         wave("RIFX", rifxFormat(3, 32) + Bytes(8).text(0, "data").be32(4, 16000).str() + Bytes(16000).str(), true),
         "duration_seconds", 0.5},
        {"a Wave64 file of floating-point samples",
         [] {
             std::string bytes = kindFixture("sound.w64").bytes;
             bytes[64] = 3;
             return bytes;
         }(),
         "duration_seconds", 1.0},
        {"a Creative Voice file whose only block the file cuts", kindFixture("sound.voc").bytes, "channels", 1},
        {"an Impulse Tracker sample name after a zero", impulseModule(0x0214, "", voiceName), "sample_names",
         Record::parse(R"([" Skaven / Future Crew"])")},
        {"a RIFF INFO title in Latin-1",
         wave("RIFF", Bytes(20).text(0, "LIST").le32(4, 18).text(8, "INFO").text(12, "INAM").le32(16, 6).str() +
                          std::string("T\xEFtle\0", 6), false),
         "title", "T\xC3\xAFtle"},
        {"an Impulse Tracker title saved by OpenMPT", impulseModule(0x5117, "\x80uro", ""), "title", "\xE2\x82\xACuro"},
        {"one saved by OpenMPT 1.17, as version 8.88", impulseModule(0x0888, "\x80uro", ""), "title",
         "\xE2\x82\xACuro"},
        {"one saved by Impulse Tracker", impulseModule(0x0214, "\x80uro", ""), "title", "\xC3\x87uro"},
        {"a Fast Tracker title saved by OpenMPT", fastTrackerModule("OpenMPT 1.28.01.00"), "title", "\xE2\x82\xACuro"},
        {"one saved by Fast Tracker", fastTrackerModule("FastTracker v2.00"), "title", "\xC3\x87uro"},
        {"a mono AAC track", kindFixture("mono.m4a").bytes, "channels", 1},
        {"its edited length", kindFixture("mono.m4a").bytes, "duration_seconds", 3.3},
        {"an Impulse Tracker module of its signature alone", "IMPM", "truncated", true},
        {"a wave whose RIFF size counts its own header", ownHeader, "truncated", false},
        {"its expected size, as the header has it", ownHeader, "expected_size", 152},
        {"a wave whose last chunk lacks its pad byte", unpadded, "truncated", false},
        {"an AIFF file whose FORM size is 6 past its end, every chunk whole", aiff, "truncated", false},
        {"a MIDI file whose running status goes on past a text event", runningStatus, "duration_seconds", 0.5},
    };
    for (const Case& c : cases) {
        const Record record = recordOf(c.bytes);
        ASSERT_TRUE(record.contains(c.key)) << c.what << ": " << record;
        EXPECT_EQ(record[c.key], c.expected) << c.what << ": " << record;
    }
}

TEST(ScanBoundsTest, AControlOfANameIsNoControlOnATerminalOrInJson) {
    // U+009B and the byte 0x9B are CSI to a terminal; U+011B (ě) holds 0x9B as a continuation.
    const std::string name = "a\xC2\x9B" "b\x9B" "c\xC4\x9B" "\x1B";
    EXPECT_EQ(failureNotice("modpeek-scan", name, "No such file or directory"),
              "modpeek-scan: a?b?c\xC4\x9B?: No such file or directory\n");
    const std::string line = errorRecordLine(name, "No such file or directory");
    EXPECT_NE(line.find("\"a\\u009bb\xEF\xBF\xBD" "c\xC4\x9B\\u001b\""), std::string::npos) << line;
    EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos) << line;
    EXPECT_EQ(recordLine(Record::parse(line)), line);
}

struct Cost {
    Record record;
    std::uint64_t steps;
};

Cost costOf(const std::string& bytes, bool (*stopRequested)() = nullptr) {
    const std::span all(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    MemoryFile file(all);
    RecordContext context;
    context.stopRequested = stopRequested;
    RecordOutcome outcome;
    const std::string line = fileRecordLine("file", all.first(std::min<std::size_t>(all.size(), FileStart::kSize)),
                                            bytes.size(), &file, context, &outcome);
    return {Record::parse(line), outcome.steps};
}

// An Impulse Tracker module of `count` samples, each a compressed 16-bit sample of 2^32 - 1
// samples: 262,144 blocks of at least 2 bytes each. `sameStart` points every slot at one
// header and its blocks; else each slot has a header of its own, whose blocks start 2 bytes
// after the one before.
std::string compressedSamples(std::uint32_t count, bool sameStart) {
    const std::uint32_t headers = sameStart ? 1 : count;
    const std::uint64_t headersAt = 0xC0 + 4 * std::uint64_t{count};
    const std::uint64_t data = headersAt + 80 * std::uint64_t{headers};
    Bytes module(static_cast<std::size_t>(data + 2 * 262'144 + 2 * (headers - 1)));
    module.text(0, "IMPM").le16(0x24, count);
    for (std::uint32_t slot = 0; slot < count; ++slot) {
        module.le32(0xC0 + 4 * slot, static_cast<std::uint32_t>(headersAt + 80 * (sameStart ? 0 : slot)));
    }
    for (std::uint32_t sample = 0; sample < headers; ++sample) {
        const auto at = static_cast<std::size_t>(headersAt + 80 * std::uint64_t{sample});
        module.text(at, "IMPS").u8(at + 0x12, 1 | 2 | 8).le32(at + 0x30, 0xFFFFFFFF)
            .le32(at + 0x48, static_cast<std::uint32_t>(data + 2 * sample));
    }
    return module.str();
}

TEST(ScanBoundsTest, HostileCountsCostAtMostTheWorkBudget) {
    const std::uint64_t most = WorkBudget::kMostSteps;
    // 65,535 headers of one sample: its blocks are walked once, and the module is measured.
    const Cost same = costOf(compressedSamples(65535, true));
    EXPECT_LT(same.steps, most / 4);
    EXPECT_EQ(same.record["expected_size"], 0xC0 + 4 * 65535 + 80 + 2 * 262'144) << same.record;
    // A thousand samples of a quarter of a million blocks each: the budget ends the walk, and
    // the record still comes, without the value that needed it.
    const Cost distinct = costOf(compressedSamples(1000, false));
    EXPECT_GT(distinct.steps, most - 1000);
    EXPECT_LE(distinct.steps, most);
    EXPECT_TRUE(distinct.record["expected_size"].is_null()) << distinct.record;
    EXPECT_EQ(distinct.record["samples"], 1000);
    // 65,535 empty chunks before a wave's format and data: one step each.
    std::string chunks;
    for (int i = 0; i < 65535; ++i) chunks += Bytes(8).text(0, "junk").str();
    const std::string format = Bytes(24).text(0, "fmt ").le32(4, 16).le16(8, 1).le16(10, 1).le32(12, 8000)
                                   .le32(16, 16000).le16(20, 2).le16(22, 16).str();
    const Cost chunked = costOf(wave("RIFF", chunks + format + Bytes(8).text(0, "data").le32(4, 16000).str() +
                                                 Bytes(16000).str(), false));
    EXPECT_GE(chunked.steps, 65535u);
    EXPECT_LT(chunked.steps, most);
    EXPECT_EQ(chunked.record["duration_seconds"], 1.0) << chunked.record;
    // A Vorbis stream of a million empty pages after its first: nothing walks them one by one.
    std::string pages = Bytes(58).text(0, "OggS").u8(5, 2).le32(14, 1).u8(26, 1).u8(27, 30)
                            .text(28, std::string("\x01vorbis", 7)).u8(39, 2).le32(40, 44100).str();
    const std::string empty = Bytes(27).text(0, "OggS").le32(14, 1).str();
    pages.reserve(pages.size() + 27'000'000);
    for (int i = 0; i < 1'000'000; ++i) pages += empty;
    const Cost paged = costOf(pages);
    EXPECT_LT(paged.steps, 1000u);
    EXPECT_EQ(paged.record["channels"], 2) << paged.record;
}

// A stop requested while a worker is inside a file ends its work at the next look: every
// read past the first, and every few thousand steps.
TEST(ScanBoundsTest, AStopEndsTheWorkOnAFile) {
    const Cost stopped = costOf(compressedSamples(1000, false), [] { return true; });
    EXPECT_LE(stopped.steps, 4096u);
    EXPECT_TRUE(stopped.record["expected_size"].is_null()) << stopped.record;
}

// A signal while the records wait on a full pipe, or while the workers are inside files that
// each spend the work budget: the scan ends on a whole line and dies of the signal, as a shell
// expects of it; an interrupted summary prints no table. A signal that the parent ignores, as a
// shell does for a job in the background, stays ignored.
//
// The manual promises the end within a second whatever file a worker is inside. The scan takes
// milliseconds here, so the test holds it to that second, measured from the signal, even on a
// machine whose cores are all busy.
TEST(ScanBoundsTest, ASignalEndsTheScanAsTheShellExpects) {
    struct Case {
        const char* what;
        int signal;
        bool busy;     // inside the hostile files, else the small ones, whose records fill the pipe
        bool ignored;  // by the parent
        bool summary;
    };
    const Case cases[] = {
        {"SIGTERM, the pipe full", SIGTERM, false, false, false},
        {"SIGINT, the pipe full", SIGINT, false, false, false},
        {"SIGTERM, inside the files", SIGTERM, true, false, false},
        {"SIGHUP, inside the files", SIGHUP, true, false, false},
        {"SIGINT ignored by the parent", SIGINT, false, true, false},
        {"SIGTERM during a summary", SIGTERM, true, false, true},
    };
    testing::TempDir dir;
    // 3,000 records, forty times what the pipe holds.
    testing::plantModules(dir, "small", 10, 300);
    // Small modules first, then the hostile ones, which a worker is seen inside before the signal.
    testing::plantModules(dir, "busy/a", 1, 200);
    const std::string module = compressedSamples(1000, false);
    ASSERT_EQ(::mkdir((dir.path() + "/busy/b").c_str(), 0755), 0);
    for (int i = 0; i < 40; ++i) dir.write("busy/b/" + std::to_string(100 + i) + ".it", module);
    for (const Case& c : cases) {
        const std::string command = std::string(c.ignored ? "trap '' INT; " : "") + "exec " +
                                    testing::shellCommand(testing::scanExecutablePath()) + " --jobs=2 " +
                                    (c.summary ? "--summary " : "") + testing::shellQuoted(dir.path() + (c.busy ? "/busy" : "/small"));
        const testing::SignalledRun run =
            !c.busy    ? testing::runSignalled(command, c.signal, testing::SignalWhen::PipeFull)
            : c.summary ? testing::runSignalled(command, c.signal, testing::SignalWhen::FileOpen, "/busy/b/1")
                        : testing::runSignalled(command, c.signal, testing::SignalWhen::WrittenAndFileOpen, "/busy/b/1");
        ASSERT_TRUE(run.held) << c.what << ": the scan ended before the signal";
        const std::vector<std::string> lines = testing::linesOf(run.output);
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << c.what << ": " << run.status;
            EXPECT_EQ(lines.size(), 3000u) << c.what;
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << c.what << ": " << run.status;
        EXPECT_LT(run.afterSignal, std::chrono::seconds(1)) << c.what;
        if (c.summary) {
            EXPECT_EQ(run.output, "") << c.what;
            continue;
        }
        ASSERT_FALSE(run.output.empty()) << c.what;
        EXPECT_EQ(run.output.back(), '\n') << c.what;
        // Stopped, not finished: the records in the pipe and those on their way into it, no more.
        EXPECT_LT(lines.size(), c.busy ? 240u : 3000u) << c.what << ": the scan went on after the signal";
        for (const std::string& line : lines) EXPECT_TRUE(Record::accept(line)) << line;
    }
}

}  // namespace
}  // namespace modpeek
