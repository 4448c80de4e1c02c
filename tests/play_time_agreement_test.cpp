// Two players' reading of how long each module plays and what it is: openmpt123, which plays
// with the library the scan uses, and xmp, whose library, libxmp, shares no code with it. On the
// modules laid out for the play-time tests, the module fixtures and the examples, the first
// song's length agrees with each to within a second (xmp shows whole seconds), and the kind the
// record names is the format each player names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "fixtures.h"
#include "format_fixtures.h"
#include "formats/modules/played_kinds.h"
#include "played_modules.h"

namespace modpeek {
namespace {

struct PlayerView {
    bool loaded = false;
    double seconds = 0;
    std::string type;  // the player's name of the format
};

// The groups that `duration` and `type` match in what a player printed of a file, an unmatched
// group empty; none where the player failed or printed either not.
struct Printed {
    std::vector<std::string> duration;
    std::vector<std::string> type;
};

std::optional<Printed> printed(const char* player, const std::vector<std::string>& arguments,
                               const std::regex& duration, const std::regex& type) {
    const testing::Process run = testing::runExecutable(arguments, {.program = player, .native = true});
    const std::string output = run.output + run.errors;
    std::smatch durationMatch, typeMatch;
    if (run.status != 0 || !std::regex_search(output, durationMatch, duration) ||
        !std::regex_search(output, typeMatch, type)) {
        return std::nullopt;
    }
    const auto groups = [](const std::smatch& match) { return std::vector<std::string>(match.begin(), match.end()); };
    return Printed{groups(durationMatch), groups(typeMatch)};
}

PlayerView openmptView(const std::string& path) {
    static const std::regex kDuration(R"(Duration\.+: (?:(\d+):)?(\d+):(\d+\.\d+))");
    static const std::regex kType(R"(Type\.+: (\S+) \((.*)\))");
    const std::optional<Printed> info = printed("openmpt123", {"--info", "--subsong", "0", path}, kDuration, kType);
    if (!info) return {};
    const double hours = info->duration[1].empty() ? 0 : std::stod(info->duration[1]);
    const double seconds = hours * 3600 + std::stod(info->duration[2]) * 60 + std::stod(info->duration[3]);
    const KindDescriptor* kind = kindOfPlayerType(info->type[1], info->type[2]);
    return {true, seconds, kind != nullptr ? std::string(kind->kind) : "unnamed type " + info->type[1]};
}

// libxmp's names of the formats, by how they begin, and the kinds they are: the first that
// fits decides. ProTracker 3.6's IFF form is a ProTracker module in a wrapper, which xmp names
// after the tracker's version and libopenmpt 0.6 by the module inside.
std::string kindOfXmpType(const std::string& type) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"Impulse Tracker", "impulse-tracker-module"}, {"Scream Tracker 3", "scream-tracker-3-module"},
        {"Scream Tracker 2", "scream-tracker-2-module"}, {"Protracker", "protracker-module"},
        {"MultiTracker", "multitracker-module"}, {"MED", "med-module"}, {"Oktalyzer", "oktalyzer-module"},
        {"Fast Tracker", "fast-tracker-module"}, {"FastTracker", "fast-tracker-module"},
        {"Soundtracker 2.6", "soundtracker-26-module"}, {"Soundtracker", "soundtracker-module"},
        {"Ultra Tracker", "ultra-tracker-module"}, {"Ice Tracker", "ice-tracker-module"},
        {"Asylum Music Format", "asylum-amf-module"}, {"GDM", "general-digital-music-module"},
        {"SoundFX", "soundfx-module"}, {"DigiBooster Pro", "digibooster-pro-module"},
        {"Digital Tracker", "digital-tracker-module"}, {"DIGI Booster", "digibooster-module"},
        {"Composer 669", "composer-669-module"}, {"UNIS 669", "composer-669-extended-module"},
        {"Farandole", "farandole-module"}, {"Poly Tracker", "polytracker-module"},
        {"PT3.6", "protracker-module"}, {"STM2STX", "stmik-module"},
        {"Digital Symphony", "digital-symphony-module"}, {"Galaxy Music System", "galaxy-sound-system-module"},
    };
    for (const auto& [begins, kind] : kinds) {
        if (type.rfind(begins, 0) == 0) return kind;
    }
    return "xmp's type " + type;
}

PlayerView xmpView(const std::string& path) {
    static const std::regex kDuration(R"(Duration\s+: (\d+)min(\d+)s)");
    static const std::regex kType(R"(Module type\s+: ([^\n]*))");
    const std::optional<Printed> info = printed("xmp", {"--load-only", path}, kDuration, kType);
    if (!info) return {};
    return {true, std::stod(info->duration[1]) * 60 + std::stod(info->duration[2]), kindOfXmpType(info->type[1])};
}

// The laid-out modules of formats that xmp 4.1 does not read.
const std::set<std::string> kNotReadByXmp = {
    "Cdfm.c67", "Dsik.dsm", "Dsmi.amf", "Epic.psm", "Extreme.ams", "Fifteen.mod", "Fm.fmt", "Galaxy.j2b",
    "Mad.mt2", "Morton.mus", "Multimedia.mms", "Orpheus.imf", "Pro.stp", "Symphonie.symmod", "Un4seen.mo3",
};

struct ModuleFile {
    std::string path;
    bool laidOut = false;  // both players must load it, or openmpt123 where xmp does not read its format
    bool xmpReads = false;
};

// Every module the player plays that the suite and the examples have, as files.
std::vector<ModuleFile> moduleFiles(const testing::TempDir& dir) {
    std::vector<ModuleFile> files;
    for (const testing::PlayedModule& module : testing::playedModules()) {
        files.push_back({dir.write(module.name, module.bytes), true, kNotReadByXmp.count(module.name) == 0});
    }
    for (const testing::KindFixture& fixture : testing::kindFixtures()) {
        if (fixture.kind.find("module") != std::string::npos) files.push_back({dir.write(fixture.name, fixture.bytes)});
    }
    for (const auto& entry : std::filesystem::directory_iterator(MODPEEK_EXAMPLES)) files.push_back({entry.path()});
    return files;
}

// libopenmpt gives both 669 kinds one type, as the extended one is the plain one's layout with
// another signature.
bool sameFormat(const std::string& player, const std::string& ours) {
    return player == ours || (player == "composer-669-module" && ours == "composer-669-extended-module");
}

// One scan of every file, as a scan under an emulator pays for the player's first load: there
// each of its workers is an emulator too, started and loaded in turn, which on a busy machine
// takes more than the default half minute.
std::map<std::string, Record> scannedRecords(const std::vector<ModuleFile>& files, std::string& errors) {
    std::vector<std::string> paths;
    for (const ModuleFile& file : files) paths.push_back(file.path);
    const testing::Process scan =
        testing::runExecutable(paths, {.program = testing::scanExecutablePath(), .timeoutSeconds = 300});
    EXPECT_EQ(scan.status, 0) << scan.errors;
    errors = scan.errors;
    std::map<std::string, Record> records;
    for (const std::string& line : testing::linesOf(scan.output)) {
        Record record = Record::parse(line);
        records.emplace(record["path"].get<std::string>(), std::move(record));
    }
    return records;
}

TEST(PlayTimeAgreementTest, BothPlayersGiveTheSameLengthAndFormat) {
    const testing::TempDir dir;
    const std::vector<ModuleFile> files = moduleFiles(dir);
    std::string errors;
    const std::map<std::string, Record> records = scannedRecords(files, errors);
    int comparedWithOpenmpt = 0;
    for (const auto& [path, laidOut, xmpReads] : files) {
        ASSERT_EQ(records.count(path), 1u) << path;
        const Record& record = records.at(path);
        if (!record.contains("duration_seconds") || !record["duration_seconds"].is_number()) continue;
        const double ours = record["duration_seconds"].get<double>();
        const PlayerView openmpt = openmptView(path), xmp = xmpView(path);
        EXPECT_TRUE(openmpt.loaded || !laidOut) << path;
        EXPECT_TRUE(xmp.loaded || !xmpReads) << path << ": xmp, which this test needs, did not load it";
        comparedWithOpenmpt += openmpt.loaded && laidOut ? 1 : 0;
        for (const PlayerView& view : {openmpt, xmp}) {
            if (!view.loaded) continue;
            EXPECT_LE(std::abs(ours - view.seconds), 1.0)
                << path << ": ours " << ours << ", the player's " << view.seconds;
            EXPECT_TRUE(sameFormat(view.type, record["kind"])) << path << ": the player's " << view.type;
        }
    }
    // Every laid-out module has a length.
    EXPECT_EQ(comparedWithOpenmpt, static_cast<int>(testing::playedModules().size())) << errors;
}

}  // namespace
}  // namespace modpeek
