// The table of kinds as a whole: every kind is named once, each has a file that both programs
// take for it, and every kind's record is typed in full by a test.
#include "formats/kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "format_fixtures.h"
#include "formats/file_reader.h"
#include "formats/layout.h"
#include "formats/modules/played_kinds.h"
#include "identify/identify.h"

namespace modpeek {
namespace {

// A file of each kind: the layout fixtures, and the Impulse Tracker signatures alone.
std::map<std::string, std::string> fileOfEachKind() {
    std::map<std::string, std::string> files = {
        {"impulse-tracker-module", "IMPM"}, {"impulse-tracker-sample", "IMPS"}, {"impulse-tracker-instrument", "IMPI"}};
    for (const testing::KindFixture& fixture : testing::kindFixtures()) files.emplace(fixture.kind, fixture.bytes);
    return files;
}

const KindDescriptor& viewersKindOf(const std::string& bytes) {
    const ExaminedFile file("file");
    const HeaderCapture capture = testing::captureOf(bytes);
    ProbeRecords records(file, capture);
    return identifyKind(records);
}

TEST(KindsTest, EveryKindIsNamedOnceAndTheViewersComeFirst) {
    std::set<std::string_view> kinds{unknownKind().kind};
    std::set<std::string_view> formats{unknownKind().format};
    bool scanOnly = false;
    for (const KindDescriptor* const entry : kindTable()) {
        const KindDescriptor& kind = *entry;
        EXPECT_TRUE(kinds.insert(kind.kind).second) << kind.kind << " is named twice";
        EXPECT_TRUE(formats.insert(kind.format).second) << kind.format << " is named twice";
        EXPECT_TRUE(std::regex_match(std::string(kind.kind), std::regex("[a-z0-9]+(-[a-z0-9]+)*"))) << kind.kind;
        // A kind has one signature: the viewer's probes, or the scan's test.
        EXPECT_NE(kind.viewerNames(), kind.test != nullptr) << kind.kind;
        if (!kind.viewerNames()) scanOnly = true;
        EXPECT_FALSE(scanOnly && kind.viewerNames()) << kind.kind << " comes after a kind only the scan names";
    }
}

TEST(KindsTest, EachKindHasAFileThatBothProgramsTakeForIt) {
    const std::map<std::string, std::string> files = fileOfEachKind();
    for (const KindDescriptor* const entry : kindTable()) {
        const KindDescriptor& kind = *entry;
        const auto file = files.find(std::string(kind.kind));
        ASSERT_NE(file, files.end()) << kind.kind << " has no fixture";
        EXPECT_EQ(testing::recordOf(file->second)["kind"], kind.kind);
        const KindDescriptor& viewers = viewersKindOf(file->second);
        if (kind.viewerNames()) {
            EXPECT_EQ(&viewers, &kind) << kind.kind;
        } else {
            EXPECT_EQ(&viewers, &unknownKind()) << kind.kind << ": the viewer names only its own kinds";
        }
    }
}

// Every kind's record is typed in full somewhere, keys and order: a kind added to the table
// without one fails here. The kind fixtures' records are compared whole by ScanFormatsTest,
// an Impulse Tracker sample's and instrument's by ScanRecordTest.
TEST(KindsTest, EveryKindsRecordIsTypedInFull) {
    std::set<std::string> typed = {"impulse-tracker-sample", "impulse-tracker-instrument"};
    for (const testing::KindFixture& fixture : testing::kindFixtures()) typed.insert(fixture.kind);
    for (const KindDescriptor* const kind : kindTable()) {
        EXPECT_EQ(typed.count(std::string(kind->kind)), 1u) << kind->kind;
    }
}

// The work that a record's walks cost, counted in the steps of the file's budget: once the kind
// is decided, once the fields of `keys` are read (the whole record where none are given), and
// once the layout's fields are read again.
struct WalkSteps {
    std::uint64_t identified, read, readAgain;
};

WalkSteps walkStepsOf(const std::string& bytes, const std::set<std::string_view>& keys = {}) {
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::span<const std::uint8_t> first = file.first(std::min<std::size_t>(file.size(), FileStart::kSize));
    MemoryFile rest(file);
    FileReader reader(HeldBytes(first, file.size()), &rest);
    const HeaderRecord header(first.data(), first.size());
    const Identification identification = identifyHeld(header, reader.held(), reader);
    const std::uint64_t identified = reader.budget().steps();
    const Examined examined(reader.held(), header, identification.facts, reader);
    const Layout layout = identification.kind->layout;
    if (keys.empty()) {
        readValues(*identification.kind, examined, [](std::string_view, const Value&) {});
    } else {
        for (const Field& field : layout) {
            if (keys.count(field.key) != 0) readField(field, examined);
        }
    }
    const std::uint64_t read = reader.budget().steps();
    for (const Field& field : layout) readField(field, examined);
    return {identified, read, reader.budget().steps()};
}

// A record walks each structure once and keeps what it found for every field that reads it: a
// field read again walks nothing. (The least length that `expected_size` and `truncated` share
// is worked out once a record, for both.)
TEST(KindsTest, AFieldReadAgainWalksNothing) {
    for (const testing::KindFixture& fixture : testing::kindFixtures()) {
        const WalkSteps steps = walkStepsOf(fixture.bytes);
        EXPECT_EQ(steps.readAgain, steps.read) << fixture.name;
    }
}

struct SharedWalkCase {
    const char* fixture;
    // One field for each structure the record walks; every other field reads one of these.
    std::set<std::string_view> oneFieldEach;
};

// The fields that read one structure (a file's top chunks, a voice file's blocks, a module's
// instruments and samples, a movie, a file's tags) walk it once between them: the whole record costs what its
// structures cost, each walked for one field alone.
TEST(KindsTest, TheFieldsThatReadAStructureWalkItOnce) {
    const SharedWalkCase cases[] = {
        {"song.xm", {"instrument_names"}},
        {"song.s3m", {"sample_names"}},
        {"message.it", {"instrument_names"}},
        {"named.plm", {"sample_names"}},
        {"named.mdl", {"message"}},
        {"tempo.mid", {"duration_seconds"}},
        {"named.xm", {"instrument_names"}},
        {"sound.wav", {"duration_seconds"}},
        {"cut.wav", {"duration_seconds"}},
        {"info.wav", {"title"}},
        {"big.wav", {"duration_seconds"}},
        {"long.rf64", {"duration_seconds"}},
        {"sound.w64", {"duration_seconds"}},
        {"sound.aiff", {"title"}},
        {"named.aiff", {"title"}},
        {"id3.aiff", {"title"}},
        {"sound.8svx", {"channels"}},
        {"sound.voc", {"duration_seconds"}},
        {"blocks.voc", {"duration_seconds"}},
        {"stereo.voc", {"duration_seconds"}},
        {"tagged.mp3", {"title"}},
        {"tags24.mp3", {"title"}},
        {"tags.flac", {"title"}},
        {"tags.ogg", {"title"}},
        // The movie that the signature walked to tell sound from video serves every field.
        {"tagged.m4a", {}},
        {"song.m4a", {}},
        {"clip.mp4", {}},
    };
    for (const SharedWalkCase& c : cases) {
        const std::string& bytes = testing::kindFixture(c.fixture).bytes;
        const WalkSteps whole = walkStepsOf(bytes);
        std::uint64_t walks = 0;
        for (std::string_view key : c.oneFieldEach) {
            const WalkSteps alone = walkStepsOf(bytes, {key});
            EXPECT_GT(alone.read, alone.identified) << c.fixture << ": " << key << " walks nothing";
            walks += alone.read - alone.identified;
        }
        EXPECT_EQ(whole.read - whole.identified, walks) << c.fixture;
        if (c.oneFieldEach.empty()) {
            EXPECT_GT(whole.identified, 0u) << c.fixture;
        }
    }
}

// The player's type, and where two kinds share one its long type, names one kind; a type that is
// only the beginning of another's, or a container's, names none.
TEST(KindsTest, ThePlayersTypeNamesItsKind) {
    const struct {
        const char* type;
        const char* typeLong;
        const char* kind;  // none: no kind
    } cases[] = {
        {"669", "UNIS 669 Composer", "composer-669-extended-module"},
        {"669", "Composer 669", "composer-669-module"},
        {"amf", "ASYLUM Music Format", "asylum-amf-module"},
        {"amf", "DSMI Advanced Music Format", "dsmi-amf-module"},
        {"oxm", "", "fast-tracker-module"},
        {"xm", "FastTracker 2", "fast-tracker-module"},
        {"nst", "", "protracker-module"},
        {"stk", "", "soundtracker-module"},
        {"sfx2", "", "soundfx-module"},
        {"it", "Impulse Tracker", "impulse-tracker-module"},
        {"m", "", nullptr},
        {"s", "", nullptr},
        {"umx", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        const KindDescriptor* kind = kindOfPlayerType(c.type, c.typeLong);
        if (c.kind == nullptr) {
            EXPECT_EQ(kind, nullptr) << c.type << " names " << kind->kind;
        } else {
            ASSERT_NE(kind, nullptr) << c.type;
            EXPECT_EQ(kind->kind, c.kind) << c.type << ", " << c.typeLong;
        }
    }
}

// A key that a kind labels for people is labelled alike by every kind whose record has it.
TEST(KindsTest, EveryKindLabelsAKeyAlike) {
    std::map<std::string_view, std::set<std::string_view>> labels;
    for (const KindDescriptor* kind : kindTable()) {
        for (const Field& field : kind->layout) labels[field.key].insert(field.label);
    }
    std::size_t labelled = 0;
    for (const auto& [key, given] : labels) {
        const bool anyLabel = std::any_of(given.begin(), given.end(), [](std::string_view l) { return !l.empty(); });
        if (!anyLabel) continue;
        ++labelled;
        EXPECT_EQ(given.size(), 1u) << key << " is labelled in some kinds and not in others, or otherwise";
    }
    EXPECT_GE(labelled, 5u);
}

}  // namespace
}  // namespace modpeek
