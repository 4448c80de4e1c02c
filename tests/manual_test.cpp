// The manual pages as a user reads them in the C locale, where man draws their glyphs in ASCII:
// every option of the scan listed, and the recipes, copied from the page and run, doing what
// they say on a collection that holds a file the scan cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "fixtures.h"
#include "formats/kinds.h"
#include "formats/adlib/adlib.h"
#include "formats/modules/played_kinds.h"

namespace modpeek {
namespace {

using testing::commandOutput;
using testing::linesOf;
using testing::shellQuoted;
using testing::TempDir;


// The page as man renders it in the C locale, wide enough that no recipe is broken over lines.
std::vector<std::string> rendered(const char* page) {
    return linesOf(commandOutput("LC_ALL=C MANWIDTH=250 man -l " + shellQuoted(page) + " 2>/dev/null"));
}

std::string trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? "" : line.substr(first);
}

// The rendered lines from the one that begins with `first` to the next that ends with `last`,
// without their indent.
std::string recipe(const std::vector<std::string>& page, const std::string& first, const std::string& last) {
    std::string text;
    bool inside = false;
    for (const std::string& line : page) {
        const std::string command = trimmed(line);
        inside = inside || command.rfind(first, 0) == 0;
        if (!inside) continue;
        text += command + '\n';
        if (command.size() >= last.size() && command.compare(command.size() - last.size(), last.size(), last) == 0) {
            return text;
        }
    }
    ADD_FAILURE() << "no recipe from " << first << " to " << last;
    return "";
}

// A folder on PATH where the programs run as a user's would, under the tests' emulator where
// there is one.
class Programs {
public:
    Programs() {
        for (const auto& [name, program] : {std::pair{"modpeek", testing::executablePath()},
                                            std::pair{"modpeek-scan", testing::scanExecutablePath()}}) {
            const std::string path = dir_.write(name, "#!/bin/sh\nexec " + testing::shellCommand(program) + " \"$@\"\n");
            ::chmod(path.c_str(), 0755);
        }
    }
    std::string run(const std::string& folder, const std::string& script) const {
        return commandOutput("cd " + shellQuoted(folder) + " && PATH=" + shellQuoted(dir_.path()) +
                             ":\"$PATH\" LC_ALL=C sh -c " + shellQuoted(script) + " 2>&1");
    }

private:
    TempDir dir_;
};

bool haveTools() { return std::system("command -v man >/dev/null && command -v jq >/dev/null") == 0; }

TEST(ManualTest, TheScansPageListsEveryOption) {
    ASSERT_TRUE(haveTools()) << "man and jq are needed for this test";
    const std::string help = testing::runExecutable({"--help"}, {.program = testing::scanExecutablePath()}).output;
    std::set<std::string> options;
    const std::regex option("(^|[ ,])(--?[a-zA-Z][a-zA-Z0-9-]*)");
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
        options.insert((*it)[2]);
    }
    ASSERT_GE(options.size(), 12u) << help;
    std::string page;
    for (const std::string& line : rendered(MODPEEK_SCAN_MANUAL)) page += line + '\n';
    for (const std::string& option : options) {
        EXPECT_NE(page.find(option), std::string::npos) << option << " is not in the manual page";
    }
}

std::string escaped(std::string_view text) {
    return std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Every kind with its format text on its row of the kinds' table, those that only the module
// player reads too, and every key of every kind's record, the player's among them.
TEST(ManualTest, TheScansPageListsEveryKindAndKey) {
    ASSERT_TRUE(haveTools()) << "man and jq are needed for this test";
    std::string page;
    for (const std::string& line : rendered(MODPEEK_SCAN_MANUAL)) page += trimmed(line) + '\n';
    std::vector<const KindDescriptor*> kinds(kindTable().begin(), kindTable().end());
    kinds.insert(kinds.end(), playerOnlyKinds().begin(), playerOnlyKinds().end());
    kinds.insert(kinds.end(), adlibNamedKinds().begin(), adlibNamedKinds().end());
    for (const KindDescriptor* kind : kinds) {
        const std::regex row("\n" + std::string(kind->kind) + " +" + escaped(kind->format));
        EXPECT_TRUE(std::regex_search(page, row)) << kind->kind << " is not in the kinds' table";
        forEachKey(*kind, [&](std::string_view key) {
            EXPECT_NE(page.find(std::string(key)), std::string::npos) << key << " of " << kind->kind;
        });
    }
    for (const char* key : {"duration_seconds", "subsongs", "channels", "packing", "artist", "instrument_names"}) {
        EXPECT_NE(page.find(key), std::string::npos) << key;
    }
}

// A folder of modules, one of them behind a folder the scan may not read, so that the records
// hold an error record.
struct Collection {
    TempDir dir;
    Collection() {
        std::filesystem::copy(MODPEEK_EXAMPLES, dir.path() + "/mods");
        std::filesystem::create_directories(dir.path() + "/mods/gone");
    }
};

TEST(ManualTest, TheScansRecipesGoOnPastAnErrorRecord) {
    ASSERT_TRUE(haveTools()) << "man and jq are needed for this test";
    Collection collection;
    const std::vector<std::string> page = rendered(MODPEEK_SCAN_MANUAL);
    const Programs programs;
    // A path that is not there gives the error record, first in the output.
    const auto scanned = [&](const std::string& line) {
        return std::regex_replace(line, std::regex("^modpeek-scan \\. \\|"), "modpeek-scan missing . |");
    };
    const std::string modules = programs.run(collection.dir.path() + "/mods",
                                             scanned(recipe(page, "modpeek-scan . | jq", "'")));
    EXPECT_EQ(modules.find("jq: error"), std::string::npos) << modules;
    EXPECT_NE(modules.find("./demo.it: Demo song"), std::string::npos) << modules;
    EXPECT_GE(linesOf(modules).size(), 8u) << modules;

    std::string table = recipe(page, "modpeek-scan ~/mods | jq -r 'select(.kind)", "@tsv'");
    table = std::regex_replace(table, std::regex("~/mods"), "missing .");
    const std::string rows = programs.run(collection.dir.path() + "/mods", table);
    EXPECT_EQ(rows.find("jq: error"), std::string::npos) << rows;
    EXPECT_NE(rows.find("./demo.it\timpulse-tracker-module\t192\tDemo song\n"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("missing"), std::string::npos) << rows;
}

TEST(ManualTest, TheViewersRecipeListsEveryKindInTheCLocale) {
    ASSERT_TRUE(haveTools()) << "man and jq are needed for this test";
    Collection collection;
    const Programs programs;
    const std::string listing =
        programs.run(collection.dir.path() + "/mods", recipe(rendered(MODPEEK_MANUAL), "find . -type f", "{} +"));
    std::set<std::string> lines;
    for (const std::string& line : linesOf(listing)) lines.insert(line);
    EXPECT_TRUE(lines.contains("./demo.it: Impulse Tracker 2")) << listing;
    EXPECT_TRUE(lines.contains("./notes.txt: Unknown")) << listing;
    EXPECT_TRUE(lines.contains("./example.xm: Fast Tracker module")) << listing;
}

// The catalogue's recipes: the files held twice, and a module held both zipped and plain, error
// records among the records.
TEST(ManualTest, TheCataloguesRecipesFindTheFilesHeldTwice) {
    ASSERT_TRUE(haveTools()) << "man and jq are needed for this test";
    ASSERT_EQ(std::system("command -v zip >/dev/null"), 0) << "zip is needed for this test";
    Collection collection;
    const std::string mods = collection.dir.path() + "/mods";
    std::filesystem::copy_file(mods + "/demo.it", mods + "/again.it");
    ASSERT_EQ(std::system(("cd " + shellQuoted(mods) + " && zip -q -X demo.zip demo.it").c_str()), 0);
    const Programs programs;
    const std::string scanned = "modpeek-scan --hash -z missing . > ../catalogue.jsonl; cd .. && ";
    const std::vector<std::string> page = rendered(MODPEEK_SCAN_MANUAL);
    // One line of the page's, followed by a pipe to what the test reads.
    const auto oneLine = [&](const std::string& first) {
        std::string line = recipe(page, first, "catalogue.jsonl");
        if (!line.empty()) line.pop_back();
        return line;
    };
    const std::string twice =
        programs.run(mods, scanned + oneLine("jq -s 'group_by(.xxh128) | map(select(length") +
                               " | jq -c 'map(map(.path))'");
    EXPECT_EQ(twice, "[[\"./again.it\",\"./demo.it\",\"./demo.zip\"]]\n") << twice;
    const std::string zipped =
        programs.run(mods, scanned + oneLine("jq -s 'group_by(.xxh128) | map(select(any") +
                               " | jq -c .");
    EXPECT_EQ(zipped, "[\"./again.it\",\"./demo.it\",\"./demo.zip\"]\n") << zipped;
}

}  // namespace
}  // namespace modpeek
