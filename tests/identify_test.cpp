#include "identify/identify.h"

#include "driver/identify_format.h"

#include <gtest/gtest.h>


#include "fixtures.h"

namespace modpeek {
namespace {

using testing::captureOf;
using testing::headerBytes;

struct RowCase {
    const char* name;
    std::string signature;
    std::size_t offset;
    ViewerReport report;
    std::string_view formatName;
    std::string_view kind;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

// The records are built anew for each call, so a header captured for one verdict can't serve the
// next. The reference outlives them: it names an entry of the kind table or the unknown kind,
// which is why callers may keep it after the test's bytes are gone.
const KindDescriptor& identified(const ExaminedFile& file, const HeaderCapture& capture) {
    ProbeRecords records(file, capture);
    return identifyKind(records);
}

const KindDescriptor& verdictOf(const std::string& bytes) { return identified(ExaminedFile("file"), captureOf(bytes)); }

const RowCase kRows[] = {
    {"ImpulseModule", "IMPM", 0, ViewerReport::ImpulseTrackerModule, "Impulse Tracker", "impulse-tracker-module"},
    {"ImpulseSample", "IMPS", 0, ViewerReport::ImpulseTrackerSample, "Impulse Tracker Sample", "impulse-tracker-sample"},
    {"ImpulseInstrument", "IMPI", 0, ViewerReport::ImpulseTrackerInstrument, "Impulse Tracker Instrument", "impulse-tracker-instrument"},
    {"Farandole", "FAR\xFE", 0, ViewerReport::Generic, "Farandole Composer Module", "farandole-module"},
    {"Cmf", "CTMF", 0, ViewerReport::Generic, "CMF File", "creative-music-file"},
    {"Delusion", "DDMF", 0, ViewerReport::Generic, "Delusion Digital Music File", "delusion-digital-music-file"},
    {"Digitrakker", "DMDL", 0, ViewerReport::Generic, "Digitrakker II Module", "digitrakker-module"},
    {"Wave", "RIFF", 0, ViewerReport::Generic, "Microsoft Wav File", "wave-file"},
    {"Au", ".snd", 0, ViewerReport::Generic, "AU File", "au-file"},
    {"Midi", "MThd", 0, ViewerReport::Generic, "Midi File", "midi-file"},
    {"Funk", "Funk", 0, ViewerReport::Generic, "Funk Tracker Module", "funk-tracker-module"},
    {"Disorder", "PLM", 0, ViewerReport::Generic, "Disorder Tracker II Module", "disorder-tracker-module"},
    {"Fsm", "FSM", 0, ViewerReport::Generic, "FSM Module", "fsm-module"},
    {"Composer669", "if", 0, ViewerReport::Generic, "669 Module", "composer-669-module"},
    {"Extended669", "JN", 0, ViewerReport::Generic, "669 Extended Module", "composer-669-extended-module"},
    {"Oktalyzer", "OKTASONG", 0, ViewerReport::Generic, "Oktalyzer Module", "oktalyzer-module"},
    {"CreativeVoice", "Creative", 0, ViewerReport::Generic, "Creative Voice File", "creative-voice-file"},
    {"Liquid", "Liquid M", 0, ViewerReport::Generic, "Liquid Module", "liquid-module"},
    {"UltraTracker", "MAS_UTra", 0, ViewerReport::Generic, "Ultra Tracker Module", "ultra-tracker-module"},
    {"ScreamTracker", "SCRM", 44, ViewerReport::Generic, "Scream Tracker III Module", "scream-tracker-3-module"},
    // The Fast Tracker rows stay last: their near misses are cases of their own.
    {"FastTrackerModule", "Extended Module: ", 0, ViewerReport::FastTrackerModule, "Fast Tracker module", "fast-tracker-module"},
    {"FastTrackerInstrument", "Extended Instrume", 0, ViewerReport::FastTrackerInstrument, "Fast Tracker Instrument", "fast-tracker-instrument"},
};

class IdentificationRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(IdentificationRowTest, SignatureMatchesWhereverTheFileEnds) {
    const RowCase& row = GetParam();
    for (std::size_t size : {row.offset + row.signature.size(), std::size_t{128}, std::size_t{300}}) {
        const KindDescriptor& verdict = verdictOf(headerBytes(size, {{row.offset, row.signature}}));
        EXPECT_EQ(verdict.report, row.report) << "size " << size;
        EXPECT_EQ(verdict.format, row.formatName) << "size " << size;
        EXPECT_EQ(verdict.kind, row.kind) << "size " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IdentificationRowTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Every row but the Fast Tracker ones, whose near misses still begin with "Extended".
class NearMissTest : public ::testing::TestWithParam<RowCase> {};

std::string swappedCase(std::string text) {
    for (char& c : text) {
        // std::isupper and std::toupper are undefined for negative values other than EOF, and a
        // plain char may be signed. The 0xFE that ends the Farandole signature would be such a
        // value without the cast.
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    }
    return text;
}

TEST_P(NearMissTest, MatchesNothing) {
    const RowCase& row = GetParam();
    std::string lastByteOff = row.signature;
    lastByteOff.back() = static_cast<char>(lastByteOff.back() + 1);
    for (const std::string& probe : {lastByteOff, swappedCase(row.signature)}) {
        EXPECT_EQ(verdictOf(headerBytes(128, {{row.offset, probe}})).report, ViewerReport::Unknown)
            << "probe " << probe;
    }
    const std::string tooShort = headerBytes(row.offset + row.signature.size() - 1,
                                             {{row.offset, row.signature.substr(0, row.signature.size() - 1)}});
    EXPECT_EQ(verdictOf(tooShort).report, ViewerReport::Unknown) << tooShort.size() << " bytes";
}

// Subtracting 2 drops the two Fast Tracker rows by position. A row added after them would bring a
// Fast Tracker row into this range, where its near misses fail: they still begin with "Extended"
// and so are taken for a module.
INSTANTIATE_TEST_SUITE_P(Table, NearMissTest,
                         ::testing::ValuesIn(std::begin(kRows), std::end(kRows) - 2),
                         [](const auto& info) { return std::string(info.param.name); });


struct PrecedenceCase {
    const char* name;
    std::string bytes;
    ViewerReport report;
    std::string_view formatName;
};

void PrintTo(const PrecedenceCase& c, std::ostream* out) { *out << c.name; }

class PrecedenceTest : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(PrecedenceTest, TheFirstRowInTableOrderDecides) {
    const KindDescriptor& verdict = verdictOf(GetParam().bytes);
    EXPECT_EQ(verdict.report, GetParam().report);
    EXPECT_EQ(verdict.format, GetParam().formatName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrecedenceTest,
    ::testing::Values(
        PrecedenceCase{"ModuleBeforeScreamTracker", headerBytes(96, {{0, "IMPM"}, {44, "SCRM"}}),
                       ViewerReport::ImpulseTrackerModule, "Impulse Tracker"},
        PrecedenceCase{"SongNameIf", headerBytes(96, {{0, "if you"}, {44, "SCRM"}}),
                       ViewerReport::Generic, "669 Module"},
        PrecedenceCase{"SongNamePlm", headerBytes(96, {{0, "PLMx"}, {44, "SCRM"}}),
                       ViewerReport::Generic, "Disorder Tracker II Module"},
        PrecedenceCase{"SongNameFunk", headerBytes(96, {{0, "Funky"}, {44, "SCRM"}}),
                       ViewerReport::Generic, "Funk Tracker Module"},
        PrecedenceCase{"TwoBytesIf", "if", ViewerReport::Generic, "669 Module"},
        PrecedenceCase{"FourBytesImps", "IMPS", ViewerReport::ImpulseTrackerSample, "Impulse Tracker Sample"},
        PrecedenceCase{"SmallImpm", headerBytes(64, {{0, "impm"}}), ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"CapitalIf", headerBytes(64, {{0, "If"}}), ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"SmallJn", headerBytes(64, {{0, "jn"}}), ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"FarWithoutFE", headerBytes(64, {{0, "FAR\xFF"}}), ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"ExtendedAnything", headerBytes(64, {{0, "Extended play"}}),
                       ViewerReport::FastTrackerModule, "Fast Tracker module"},
        PrecedenceCase{"ExtendedInstrumeOffByOne", headerBytes(64, {{0, "Extended Instrumf"}}),
                       ViewerReport::FastTrackerModule, "Fast Tracker module"},
        PrecedenceCase{"ExtendedInstrumCutShort", "Extended Instrum", ViewerReport::FastTrackerModule, "Fast Tracker module"},
        PrecedenceCase{"SmallExtended", headerBytes(64, {{0, "extended Instrume"}}),
                       ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"ExtendeCutShort", "Extende", ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"Empty", "", ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"OneByte", "S", ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"ScrmAtOffset0", headerBytes(64, {{0, "SCRM"}}), ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"ScrmCutAt47", headerBytes(44, {}) + "SCR", ViewerReport::Unknown, "Unknown"},
        PrecedenceCase{"ScrmEndsAt48", headerBytes(44, {}) + "SCRM", ViewerReport::Generic,
                       "Scream Tracker III Module"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentificationTest, ShortFilesCannotReachOffset44) {
    for (std::size_t size = 0; size < 48; ++size) {
        const std::string bytes = headerBytes(48, {{44, "SCRM"}}).substr(0, size);
        EXPECT_EQ(verdictOf(bytes).report, ViewerReport::Unknown) << size << " bytes";
    }
}

struct CaptureCountCase {
    const char* name;
    std::string bytes;
    int captures;  // by the identification and the report together
};

void PrintTo(const CaptureCountCase& c, std::ostream* out) { *out << c.name; }

class CaptureCountTest : public ::testing::TestWithParam<CaptureCountCase> {};

TEST_P(CaptureCountTest, EachGroupCapturesOnceAndNoMoreThanFiveInAll) {
    int captures = 0;
    const HeaderCapture base = captureOf(GetParam().bytes);
    // Wraps the real capture and counts the calls before passing them on, so the viewer sees the
    // same bytes as without the count. The counter is captured by reference and must outlive the
    // run.
    const HeaderCapture counting = [&](const std::string& path) {
        ++captures;
        return base(path);
    };
    testing::runWith("file", counting);
    EXPECT_EQ(captures, GetParam().captures);
}

// The counts show how late a signature is settled: MThd takes one capture, FSM two, "if" three and
// OKTASONG four. "Extended" and SCRM take five, as many as a file that matches nothing, so five is
// the full cost of a search.
INSTANTIATE_TEST_SUITE_P(
    Files, CaptureCountTest,
    ::testing::Values(CaptureCountCase{"Module", "IMPM", 2},
                      CaptureCountCase{"Instrument", "IMPI", 2},
                      CaptureCountCase{"Midi", "MThd", 1},
                      CaptureCountCase{"Fsm", "FSM", 2},
                      CaptureCountCase{"Composer669", "if", 3},
                      CaptureCountCase{"Oktalyzer", "OKTASONG", 4},
                      CaptureCountCase{"FastTracker", "Extended Module", 5},
                      CaptureCountCase{"ScreamTracker", headerBytes(48, {{44, "SCRM"}}), 5},
                      CaptureCountCase{"Unknown", "hello", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentificationTest, EachCaptureJudgesWhatItSaw) {
    // The file changes after the first capture: the later captures decide.
    int captures = 0;
    const HeaderCapture changing = [&](const std::string&) {
        // The post-increment makes the first call alone see "hello"; each later call sees "PLM". A
        // verdict drawn from the first header would be unknown, so the Disorder Tracker name
        // proves that a fresh capture was judged.
        const std::string bytes = captures++ == 0 ? "hello" : "PLM";
        return HeaderRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    EXPECT_EQ(identified(ExaminedFile("file"), changing).format, "Disorder Tracker II Module");
}

}  // namespace
}  // namespace modpeek
