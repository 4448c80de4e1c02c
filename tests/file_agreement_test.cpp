// A second reading of the same fixtures: where file(1) prints a value that a record holds, the
// two agree. file(1) reads each format by its own rules, written apart from ours.
#include <gtest/gtest.h>

#include <regex>

#include "fixtures.h"
#include "format_fixtures.h"
#include "scan/examine/record.h"

namespace modpeek {
namespace {

using testing::kindFixtures;
using testing::TempDir;

// How a piece of file(1)'s text becomes the record's value.
enum class As {
    Text,       // a title, up to file's first escape, without the blanks of its field
    // Read as a whole decimal number; the patterns that feed it capture digits only.
    Number,
    Channels,   // "mono" or "Monaural" is 1, any stereo 2
    KiloHertz,  // "22.05" is 22050
    Version,    // "1.10" is 0x010A
    Layer,      // "II" is 2
    Lower,      // a codec's name, in small letters
};

// One value to compare: where the record keeps it, and how the text that file(1) printed is turned
// into the same type and unit before the two are set side by side.
struct Reading {
    std::string key;
    As as;
};

// One row of the table: a fixture, the expression searched for in file(1)'s output, and the
// record's keys in the order of the expression's groups. Adding a group without a reading, or the
// other way round, shifts or breaks the pairs after it.
struct Agreement {
    // Looked up by exact match among kindFixtures(), and also the name the bytes are written
    // under.
    std::string fixture;
    std::string pattern;  // one group for each reading
    std::vector<Reading> readings;
};

// The raw strings end at )re", so quotes and parentheses in the expressions need no escape for
// C++. The expressions are searched for rather than matched whole, and [^"]* stops a title at its
// closing quote. Groups that only repeat a choice, such as (mono|stereo), still count, so each one
// needs its reading.
const Agreement kAgreements[] = {
    {"song.xm", R"re(Title: "([^"]*))re", {{"title", As::Text}}},
    {"song.s3m", R"re(Title: "([^"]*))re", {{"title", As::Text}}},
    {"song.mod", R"re((\d+)-channel Protracker module sound data Title: "([^"]*))re",
     {{"channels", As::Number}, {"title", As::Text}}},
    {"eight.mod", R"re((\d+)-channel Startracker module sound data Title: "([^"]*))re",
     {{"channels", As::Number}, {"title", As::Text}}},
    {"song.mtm", R"re(title: "([^"]*))re", {{"title", As::Text}}},
    {"tune.far", R"re(title: "([^"]*))re", {{"title", As::Text}}},
    {"song.dmf", R"re(DMF Module v(\d+) Title: "([^"]*)" Composer: "([^"]*))re",
     {{"format_version", As::Number}, {"title", As::Text}, {"composer", As::Text}}},
    {"song.med", R"re(version (\d+))re", {{"format_version", As::Number}}},
    {"song.mid", R"re(\(format (\d+)\) using (\d+) tracks at 1/(\d+))re",
     {{"midi_format", As::Number}, {"tracks", As::Number}, {"ticks_per_quarter", As::Number}}},
    {"smpte.mid", R"re(\(format (\d+)\) using (\d+) track )re", {{"midi_format", As::Number}, {"tracks", As::Number}}},
    {"sound.wav", R"re((\d+) bit, (mono|stereo) (\d+) Hz)re",
     {{"bits_per_sample", As::Number}, {"channels", As::Channels}, {"sample_rate", As::Number}}},
    {"sound.au", R"re(PCM, (mono|stereo), (\d+) Hz)re", {{"channels", As::Channels}, {"sample_rate", As::Number}}},
    {"sound.flac", R"re((\d+) bit, (mono|stereo), ([\d.]+) kHz)re",
     {{"bits_per_sample", As::Number}, {"channels", As::Channels}, {"sample_rate", As::KiloHertz}}},
    {"vorbis.ogg", R"re(Vorbis audio, (mono|stereo), (\d+) Hz)re",
     {{"channels", As::Channels}, {"sample_rate", As::Number}}},
    {"opus.ogg", R"re(Opus audio, version [\d.]+, (mono|stereo), (\d+) Hz \(Input Sample Rate\))re",
     {{"channels", As::Channels}, {"input_sample_rate", As::Number}}},
    {"tagged.mp3", R"re(ID3 version 2\.(\d+)\.\d+, contains: MPEG ADTS, layer III, v1, (\d+) kbps, ([\d.]+) kHz, (\w+))re",
     {{"id3_version", As::Number}, {"bitrate_kbps", As::Number}, {"sample_rate", As::KiloHertz},
      {"channels", As::Channels}}},
    {"bare.mp3", R"re(MPEG ADTS, layer III, v2, +(\d+) kbps, ([\d.]+) kHz, (\w+))re",
     {{"bitrate_kbps", As::Number}, {"sample_rate", As::KiloHertz}, {"channels", As::Channels}}},
    {"sound.voc", R"re(version (\d+\.\d+))re", {{"format_version", As::Version}}},
    {"layer2.mp2", R"re(MPEG ADTS, layer (I+), v1, (\d+) kbps, (\d+) kHz, (\w+))re",
     {{"layer", As::Layer}, {"bitrate_kbps", As::Number}, {"sample_rate", As::KiloHertz}, {"channels", As::Channels}}},
    {"tagged.flac", R"re(ID3 version 2\.\d+\.\d+, contains: ?FLAC audio bitstream data, (\d+) bit, (mono|stereo), ([\d.]+) kHz)re",
     {{"bits_per_sample", As::Number}, {"channels", As::Channels}, {"sample_rate", As::KiloHertz}}},
    {"bare.aac", R"re(MPEG ADTS, AAC, v4 (\w+), ([\d.]+) kHz, (mono|stereo))re",
     {{"profile", As::Text}, {"sample_rate", As::KiloHertz}, {"channels", As::Channels}}},
    {"tagged.aac", R"re(ID3 version 2\.(\d+)\.\d+, contains:[^M]*MPEG ADTS, AAC, v4 (\w+), ([\d.]+) kHz, (mono|stereo))re",
     {{"id3_version", As::Number}, {"profile", As::Text}, {"sample_rate", As::KiloHertz}, {"channels", As::Channels}}},
    {"big.wav", R"re(RIFF \(big-endian\) data, WAVE audio, (mono|stereo) (\d+) Hz)re",
     {{"channels", As::Channels}, {"sample_rate", As::Number}}},
    {"long.rf64", R"re(RF64 audio, (mono|stereo) (\d+) Hz)re", {{"channels", As::Channels}, {"sample_rate", As::Number}}},
    {"sound.w64", R"re(WAVE 64 audio, (mono|stereo) (\d+) Hz)re", {{"channels", As::Channels}, {"sample_rate", As::Number}}},
    {"theora.ogv", R"re(Ogg data, (\w+) video)re", {{"codec", As::Lower}}},
    {"speex.spx", R"re(Ogg data, (\w+) audio)re", {{"codec", As::Lower}}},
    {"empty.xz", R"re(XZ compressed data, checksum (\w+))re", {{"check", As::Lower}}},
    {"new.rar", R"re(RAR archive data, v(\d+))re", {{"format_version", As::Number}}},
    {"chip.ahx", R"re(SMP: (\d+) SS: (\d+) Title: "([^"]*))re",
     {{"instruments", As::Number}, {"songs", As::Number}, {"title", As::Text}}},
    {"tune.hvl", R"re(SMP: (\d+) SS: (\d+) CHN: [^T]*Title: "([^"]*))re",
     {{"instruments", As::Number}, {"songs", As::Number}, {"title", As::Text}}},
    {"tune.sng", R"re(GoatTracker 2 song, "([^"]*)" by (.*) \(C\) (.*), (\d+) subsong)re",
     {{"title", As::Text}, {"artist", As::Text}, {"copyright", As::Text}, {"songs", As::Number}}},
    {"tune.kt", R"re(Klystrack song, version (\d+))re", {{"format_version", As::Number}}},
    {"old.kt", R"re(Klystrack song, version (\d+))re", {{"format_version", As::Number}}},
    {"commando.sid",
     R"re(header v(\d+), (\d+) songs, default song: (\d+) name: "([^"]*)" author: "([^"]*)" copyright: "([^"]*))re",
     {{"format_version", As::Number}, {"songs", As::Number}, {"start_song", As::Number}, {"title", As::Text},
      {"artist", As::Text}, {"released", As::Text}}},
};

// Turns one captured group into the value a record would hold, so that the comparison in the test
// is of like with like: "II" as a Layer gives 2, "22.05" as KiloHertz gives 22050. Text that is no
// number throws from the conversions, which fails the test.
Record valueFromFile(const std::string& text, As as) {
    switch (as) {
        case As::Text: {
            // Without a backslash find gives npos, and substr then keeps the whole text.
            const std::string title = text.substr(0, text.find('\\'));
            // A title of blanks alone finds no last character; npos + 1 wraps to 0 and the result
            // is empty. "Song  " has its last letter at 3 and keeps 4 characters.
            return title.substr(0, title.find_last_not_of(' ') + 1);
        }
        case As::Number: return std::stoll(text);
        // Whatever is not one of the two words for a single channel counts as two, which is what
        // the looser (\w+) patterns rely on for the several names of stereo.
        case As::Channels: return text == "mono" || text == "Monaural" ? 1 : 2;
        // Rounded, not cut, because a decimal such as 22.05 has no exact binary form and the
        // product may fall just under the whole number.
        case As::KiloHertz: return std::llround(std::stod(text) * 1000);
        // Counts the strokes of the numeral, which holds for I, II and III alone; the pattern
        // admits nothing but the letter I.
        case As::Layer: return static_cast<std::int64_t>(text.size());
        case As::Lower: {
            std::string lower = text;
            // tolower is defined only for values of unsigned char and EOF, so a byte above 127
            // must not reach it as a negative char.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }
        case As::Version: {
            const std::size_t dot = text.find('.');
            // The part after the dot is a whole number of its own, not a fraction: "1.10" gives 1
            // * 256 + 10 = 266, which is 0x010A, while "1.1" would give 257.
            return std::stoi(text.substr(0, dot)) * 256 + std::stoi(text.substr(dot + 1));
        }
    }
    // Each enumerator returns above; this null is left for a value outside the enumeration.
    return nullptr;
}

// Takes each row of the table through both readers: the fixture's bytes are written out for
// file(1) and handed to recordOf with the same path, then the groups are compared one by one. The
// assertions end the whole test at the first row they fail on, whereas a value that differs lets
// the rest go on.
TEST(FileAgreementTest, FileReadsTheSameValuesFromTheFixtures) {
    const TempDir dir;
    for (const Agreement& agreement : kAgreements) {
        // The range and the end checked below come from separate calls, so kindFixtures() has to
        // hand out the same container each time.
        const auto fixture = std::find_if(kindFixtures().begin(), kindFixtures().end(),
                                          [&](const auto& f) { return f.name == agreement.fixture; });
        ASSERT_NE(fixture, kindFixtures().end()) << agreement.fixture;
        const std::string path = dir.write(fixture->name, fixture->bytes);
        // With -b file(1) leaves out the file's name, which could otherwise satisfy a pattern by
        // itself. The native option starts the tool directly, without the emulator that the tested
        // program may need.
        const testing::Process file = testing::runExecutable({"-b", path}, {.program = "file", .native = true});
        ASSERT_EQ(file.status, 0) << "file(1) is needed: " << file.errors;

        std::smatch match;
        // The match keeps iterators into file.output, so that string has to stay alive and
        // unchanged while the groups are read below.
        ASSERT_TRUE(std::regex_search(file.output, match, std::regex(agreement.pattern)))
            << agreement.fixture << ": file says " << file.output;
        const Record record = testing::recordOf(fixture->bytes, path);
        for (std::size_t i = 0; i < agreement.readings.size(); ++i) {
            const Reading& reading = agreement.readings[i];
            // Checked first, since the lookup below is on a const record, where a key that is
            // missing cannot be added.
            ASSERT_TRUE(record.contains(reading.key)) << agreement.fixture << ": " << record;
            // Group 0 is the whole match, so the first reading takes group 1.
            EXPECT_EQ(record[reading.key], valueFromFile(match[static_cast<int>(i) + 1].str(), reading.as))
                << agreement.fixture << " " << reading.key << ": file says " << file.output;
        }
    }
}

// The kinds that collections keep beside modules: file(1) names each as the record does.
TEST(FileAgreementTest, FileNamesTheChipTunesAndTheSoundKindsAsTheRecordsDo) {
    const TempDir dir;
    // Each fixture with a piece of text that file(1) must print for it; only a piece, as the
    // output goes on with details of the file.
    const struct {
        const char* fixture;
        const char* fileSays;
    } named[] = {
        {"commando.sid", "PlaySID"},        {"basic.sid", "RSID sidtune"}, {"chip.ahx", "AHX"},
        {"tune.hvl", "Hively Tracker"},     {"tune.sng", "GoatTracker 2"}, {"song.wv", "WavPack"},
        {"piano.pat", "GUS patch"},         {"song.caf", "CoreAudio"},     {"song.webm", "WebM"},
        {"clip.mkv", "Matroska"},           {"tune.kt", "Klystrack song"},
    };
    for (const auto& [name, fileSays] : named) {
        const testing::KindFixture& fixture = testing::kindFixture(name);
        const std::string path = dir.write(fixture.name, fixture.bytes);
        const testing::Process file = testing::runExecutable({"-b", path}, {.program = "file", .native = true});
        ASSERT_EQ(file.status, 0) << "file(1) is needed: " << file.errors;
        EXPECT_NE(file.output.find(fileSays), std::string::npos) << name << ": file says " << file.output;
        // The kind expected here is the one listed with the fixture, so file(1)'s words and the
        // record are tied together through the same bytes.
        EXPECT_EQ(testing::recordOf(fixture.bytes, path)["kind"], fixture.kind) << name;
    }
}

// Files that begin with a kind's signature and are something else: file(1) names what they are,
// and the record gives them no kind of its own. (file(1) itself takes a text that begins with
// "CTMF", "DDMF", "DMDL", "MThd" or ".snd" for such a file; there the layout decides.)
TEST(FileAgreementTest, FileNamesWhatTheTrapsAreAndNoRecordNamesTheirSignaturesKind) {
    const TempDir dir;
    // The sentence is 46 bytes, so 27 copies make 1,242: enough that each text trap runs on well
    // past its opening words.
    std::string prose;
    while (prose.size() < 1200) prose += " and the text goes on, line after line of it.\n";
    // Pairs of a file's bytes and what file(1) must say of them. "Creative" and "Extended" are
    // also the first words of the signatures of Creative Voice and FastTracker 2 files. The last
    // two are true RIFF headers whose form is not WAVE; their size field is 56, the 64 bytes less
    // the 8 that precede the form.
    const std::pair<std::string, std::string> traps[] = {
        {"if [ -n \"$1\" ]; then\n  echo \"$1\"\nfi\n" + prose, "text"},
        {"JNIEXPORT jint JNICALL Java_Main_run(void);\n" + prose, "text"},
        {"Creative Commons Legal Code\n\nCC0 1.0 Universal\n" + prose, "text"},
        {"Funk music began in the sixties.\n" + prose, "text"},
        {"Extended attributes are kept apart.\n" + prose, "text"},
        {testing::Bytes(64).text(0, "RIFF").le32(4, 56).text(8, "AVI LIST").str(), "AVI"},
        {testing::Bytes(64).text(0, "RIFF").le32(4, 56).text(8, "WEBPVP8 ").str(), "Web/P"},
    };
    for (const auto& [bytes, fileSays] : traps) {
        // Each turn writes over the same file, so the failure messages show the first 20 bytes
        // instead of a name.
        const std::string path = dir.write("trap", bytes);
        const testing::Process file = testing::runExecutable({"-b", path}, {.program = "file", .native = true});
        ASSERT_EQ(file.status, 0) << "file(1) is needed: " << file.errors;
        EXPECT_NE(file.output.find(fileSays), std::string::npos) << bytes.substr(0, 20) << ": file says " << file.output;
        // The record must come out as "unknown", not merely as something other than the kind whose
        // signature the bytes resemble.
        EXPECT_EQ(testing::recordOf(bytes, path)["kind"], "unknown") << bytes.substr(0, 20);
    }
}

}  // namespace
}  // namespace modpeek
