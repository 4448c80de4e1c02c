/*
 * Checks which kind a file is taken for by its first bytes, and how often those bytes are captured
 * to settle it. A test builds a header as a string, hands it over as a capture and lets
 * identifyKind judge it; the descriptor that comes back is compared by outcome, format name and
 * kind. One table of signatures drives both the matches and the near misses, and its order counts,
 * since the near misses leave out the last two rows. Further cases cover headers that fit two
 * signatures, files cut short, and a file that changes between two captures.
 */
#include "identify/identify.h"

#include "driver/identify_format.h"

#include <gtest/gtest.h>


#include "fixtures.h"

namespace modpeek {
namespace {

using testing::captureOf;
using testing::headerBytes;

// One signature and the verdict it must bring. The same row serves two tests: as it stands it has
// to match, and with its last byte changed, its letters' case swapped or its last byte missing it
// must not. The name becomes part of the test's name, so it holds letters and digits alone and may
// not repeat.
struct RowCase {
    const char* name;
    std::string signature;
    std::size_t offset;
    Outcome outcome;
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

// SCRM is the one signature away from the start of the file: it fills offsets 44 to 47, so a file
// needs 48 bytes to match it. The other signatures begin at offset 0 and are 2 to 17 bytes long.
const RowCase kRows[] = {
    {"ImpulseModule", "IMPM", 0, Outcome::ModuleReport, "Impulse Tracker", "impulse-tracker-module"},
    {"ImpulseSample", "IMPS", 0, Outcome::SampleReport, "Impulse Tracker Sample", "impulse-tracker-sample"},
    {"ImpulseInstrument", "IMPI", 0, Outcome::InstrumentReport, "Impulse Tracker Instrument", "impulse-tracker-instrument"},
    {"Farandole", "FAR\xFE", 0, Outcome::GenericReport, "Farandole Composer Module", "farandole-module"},
    {"Cmf", "CTMF", 0, Outcome::GenericReport, "CMF File", "creative-music-file"},
    {"Delusion", "DDMF", 0, Outcome::GenericReport, "Delusion Digital Music File", "delusion-digital-music-file"},
    {"Digitrakker", "DMDL", 0, Outcome::GenericReport, "Digitrakker II Module", "digitrakker-module"},
    {"Wave", "RIFF", 0, Outcome::GenericReport, "Microsoft Wav File", "wave-file"},
    {"Au", ".snd", 0, Outcome::GenericReport, "AU File", "au-file"},
    {"Midi", "MThd", 0, Outcome::GenericReport, "Midi File", "midi-file"},
    {"Funk", "Funk", 0, Outcome::GenericReport, "Funk Tracker Module", "funk-tracker-module"},
    {"Disorder", "PLM", 0, Outcome::GenericReport, "Disorder Tracker II Module", "disorder-tracker-module"},
    {"Fsm", "FSM", 0, Outcome::GenericReport, "FSM Module", "fsm-module"},
    {"Composer669", "if", 0, Outcome::GenericReport, "669 Module", "composer-669-module"},
    {"Extended669", "JN", 0, Outcome::GenericReport, "669 Extended Module", "composer-669-extended-module"},
    {"Oktalyzer", "OKTASONG", 0, Outcome::GenericReport, "Oktalyzer Module", "oktalyzer-module"},
    {"CreativeVoice", "Creative", 0, Outcome::GenericReport, "Creative Voice File", "creative-voice-file"},
    {"Liquid", "Liquid M", 0, Outcome::GenericReport, "Liquid Module", "liquid-module"},
    {"UltraTracker", "MAS_UTra", 0, Outcome::GenericReport, "Ultra Tracker Module", "ultra-tracker-module"},
    {"ScreamTracker", "SCRM", 44, Outcome::GenericReport, "Scream Tracker III Module", "scream-tracker-3-module"},
    // The Fast Tracker rows stay last: their near misses are cases of their own.
    {"FastTrackerModule", "Extended Module: ", 0, Outcome::FastTrackerModule, "Fast Tracker module", "fast-tracker-module"},
    {"FastTrackerInstrument", "Extended Instrume", 0, Outcome::FastTrackerInstrument, "Fast Tracker Instrument", "fast-tracker-instrument"},
};

class IdentificationRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(IdentificationRowTest, SignatureMatchesWhereverTheFileEnds) {
    const RowCase& row = GetParam();
    // The first size ends the file right behind the signature: 4 bytes for IMPM, 2 for "if", 44 +
    // 4 = 48 for SCRM. The two longer sizes show that bytes after the signature don't change the
    // verdict.
    for (std::size_t size : {row.offset + row.signature.size(), std::size_t{128}, std::size_t{300}}) {
        const KindDescriptor& verdict = verdictOf(headerBytes(size, {{row.offset, row.signature}}));
        EXPECT_EQ(reportFor(verdict), row.outcome) << "size " << size;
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
    // Raising the last byte by one keeps the length and the rest of the signature: IMPM becomes
    // IMPN, "if" becomes "ig", and FAR with 0xFE becomes FAR with 0xFF. A test that compared one
    // byte too few would still match.
    std::string lastByteOff = row.signature;
    lastByteOff.back() = static_cast<char>(lastByteOff.back() + 1);
    for (const std::string& probe : {lastByteOff, swappedCase(row.signature)}) {
        EXPECT_EQ(reportFor(verdictOf(headerBytes(128, {{row.offset, probe}}))), Outcome::UnknownReport)
            << "probe " << probe;
    }
    // Here the file itself ends one byte early, so the last byte is absent instead of wrong: 3
    // bytes "IMP" for a module, 47 bytes ending in "SCR" for Scream Tracker. A match would mean
    // that bytes past the end had been counted as part of the signature.
    const std::string tooShort = headerBytes(row.offset + row.signature.size() - 1,
                                             {{row.offset, row.signature.substr(0, row.signature.size() - 1)}});
    EXPECT_EQ(reportFor(verdictOf(tooShort)), Outcome::UnknownReport) << tooShort.size() << " bytes";
}

// Subtracting 2 drops the two Fast Tracker rows by position. A row added after them would bring a
// Fast Tracker row into this range, where its near misses fail: they still begin with "Extended"
// and so are taken for a module.
INSTANTIATE_TEST_SUITE_P(Table, NearMissTest,
                         ::testing::ValuesIn(std::begin(kRows), std::end(kRows) - 2),
                         [](const auto& info) { return std::string(info.param.name); });


// Unlike a RowCase this holds the whole file, so one case can carry two signatures at once or end
// at an exact length.
struct PrecedenceCase {
    const char* name;
    std::string bytes;
    Outcome outcome;
    std::string_view formatName;
};

void PrintTo(const PrecedenceCase& c, std::ostream* out) { *out << c.name; }

class PrecedenceTest : public ::testing::TestWithParam<PrecedenceCase> {};

// With IMPM at 0 and SCRM at 44 both signatures are present, and the verdict is the Impulse
// Tracker module. A song name at offset 0 can win in the same way: "if you" in front of SCRM gives
// the 669 Module, since its first two bytes are enough.
TEST_P(PrecedenceTest, TheFirstRowInTableOrderDecides) {
    const KindDescriptor& verdict = verdictOf(GetParam().bytes);
    EXPECT_EQ(reportFor(verdict), GetParam().outcome);
    EXPECT_EQ(verdict.format, GetParam().formatName);
}

// The Extended cases show two steps. The 8 bytes "Extended" make a Fast Tracker module whatever
// follows, and just the full 17 bytes "Extended Instrume" make an instrument. So the 16 bytes
// "Extended Instrum" are still a module, while the 7 bytes "Extende" are unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrecedenceTest,
    ::testing::Values(
        PrecedenceCase{"ModuleBeforeScreamTracker", headerBytes(96, {{0, "IMPM"}, {44, "SCRM"}}),
                       Outcome::ModuleReport, "Impulse Tracker"},
        PrecedenceCase{"SongNameIf", headerBytes(96, {{0, "if you"}, {44, "SCRM"}}),
                       Outcome::GenericReport, "669 Module"},
        PrecedenceCase{"SongNamePlm", headerBytes(96, {{0, "PLMx"}, {44, "SCRM"}}),
                       Outcome::GenericReport, "Disorder Tracker II Module"},
        PrecedenceCase{"SongNameFunk", headerBytes(96, {{0, "Funky"}, {44, "SCRM"}}),
                       Outcome::GenericReport, "Funk Tracker Module"},
        PrecedenceCase{"TwoBytesIf", "if", Outcome::GenericReport, "669 Module"},
        PrecedenceCase{"FourBytesImps", "IMPS", Outcome::SampleReport, "Impulse Tracker Sample"},
        PrecedenceCase{"SmallImpm", headerBytes(64, {{0, "impm"}}), Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"CapitalIf", headerBytes(64, {{0, "If"}}), Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"SmallJn", headerBytes(64, {{0, "jn"}}), Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"FarWithoutFE", headerBytes(64, {{0, "FAR\xFF"}}), Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"ExtendedAnything", headerBytes(64, {{0, "Extended play"}}),
                       Outcome::FastTrackerModule, "Fast Tracker module"},
        PrecedenceCase{"ExtendedInstrumeOffByOne", headerBytes(64, {{0, "Extended Instrumf"}}),
                       Outcome::FastTrackerModule, "Fast Tracker module"},
        PrecedenceCase{"ExtendedInstrumCutShort", "Extended Instrum", Outcome::FastTrackerModule, "Fast Tracker module"},
        PrecedenceCase{"SmallExtended", headerBytes(64, {{0, "extended Instrume"}}),
                       Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"ExtendeCutShort", "Extende", Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"Empty", "", Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"OneByte", "S", Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"ScrmAtOffset0", headerBytes(64, {{0, "SCRM"}}), Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"ScrmCutAt47", headerBytes(44, {}) + "SCR", Outcome::UnknownReport, "Unknown"},
        PrecedenceCase{"ScrmEndsAt48", headerBytes(44, {}) + "SCRM", Outcome::GenericReport,
                       "Scream Tracker III Module"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentificationTest, ShortFilesCannotReachOffset44) {
    // The sizes run from an empty file to 47 bytes, which still holds "SCR". The loop stops before
    // 48, the first size at which the signature is complete.
    for (std::size_t size = 0; size < 48; ++size) {
        const std::string bytes = headerBytes(48, {{44, "SCRM"}}).substr(0, size);
        EXPECT_EQ(reportFor(verdictOf(bytes)), Outcome::UnknownReport) << size << " bytes";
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
