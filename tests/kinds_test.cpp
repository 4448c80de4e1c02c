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
    for (const KindDescriptor* const kind : kindTable()) EXPECT_EQ(typed.count(std::string(kind->kind)), 1u) << kind->kind;
}

}  // namespace
}  // namespace modpeek
