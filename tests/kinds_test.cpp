// The table of kinds as a whole: every kind is named once, each has a file that both programs
// take for it, and every record of a kind holds exactly its layout's keys in their order.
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
    for (const KindDescriptor& kind : kindTable()) {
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
    for (const KindDescriptor& kind : kindTable()) {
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

// A key that a layout lists twice, or a record that is not the layout's, would be caught here.
TEST(KindsTest, ARecordHoldsItsKindsLayoutKeysInOrder) {
    for (const auto& [name, bytes] : fileOfEachKind()) {
        const std::string kindName = name;  // a lambda may not capture a structured binding everywhere
        const Record record = testing::recordOf(bytes);
        const auto kind = std::find_if(kindTable().begin(), kindTable().end(),
                                       [&](const KindDescriptor& k) { return k.kind == kindName; });
        ASSERT_NE(kind, kindTable().end()) << kindName << " is a fixture's kind that the table lacks";
        std::vector<std::string> keys = {"path", "format", "kind", "size"};
        for (const Field& field : kind->layout) keys.emplace_back(field.key);
        std::vector<std::string> written;
        for (const auto& [key, value] : record.items()) written.push_back(key);
        EXPECT_EQ(written, keys) << kindName;
    }
}

}  // namespace
}  // namespace modpeek
