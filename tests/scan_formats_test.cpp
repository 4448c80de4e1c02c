// The values of every kind's header in a collection record: read as the format's description
// lays them out, null from where a short file ends, and null, never wrong, on hostile bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "format_fixtures.h"
#include "formats/kinds.h"
#include "scan/examine/record.h"

namespace modpeek {
namespace {

using testing::Bytes;
using testing::KindFixture;
using testing::kindFixtures;

using testing::recordOf;

// Builds the record that a fixture should give, in the order the lines are compared in: path,
// format, kind and size first, then the fixture's own values as its JSON text lists them. "file"
// is the path that the records of recordOf are expected to carry.
Record expectedRecord(const KindFixture& fixture) {
    Record record;
    record["path"] = "file";
    record["format"] = fixture.format;
    record["kind"] = fixture.kind;
    record["size"] = fixture.bytes.size();
    const Record values = Record::parse(fixture.values);
    // Assigning by key means that a value named like one of the four above would replace it where
    // it stands, not add a second entry.
    for (const auto& [key, value] : values.items()) record[key] = value;
    return record;
}

// Comparing the written lines and not the records makes one string comparison cover the keys,
// their order and how each value is written, and a failure shows both lines whole.
TEST(ScanFormatsTest, EveryKindsValuesAsItsLayoutPlacesThem) {
    for (const KindFixture& fixture : kindFixtures()) {
        // The same keys in the same order, compared as the written line.
        EXPECT_EQ(recordLine(recordOf(fixture.bytes)), recordLine(expectedRecord(fixture))) << fixture.name;
    }
}

TEST(ScanFormatsTest, AFileCutInsideItsHeaderHasNoValueFromTheCutOn) {
    // Each key of the whole file's record falls into one of five groups: the file's own size, the
    // size its header claims, the verdict on truncation, values that must survive the cut, and the
    // rest, which must be null.
    for (const KindFixture& fixture : kindFixtures()) {
        if (fixture.cut == 0) continue;  // its signature lies at its end
        // The whole file's record is the reference for the values that survive. The test above
        // checks that record itself, so a wrong reading there would pass here unnoticed.
        const Record whole = recordOf(fixture.bytes);
        const Record cut = recordOf(fixture.bytes.substr(0, fixture.cut));
        // The cut has to leave enough for the same kind to be recognised, or the comparison key by
        // key would be of two different layouts. As an ASSERT it ends the test here, so the
        // fixtures after this one are not tried.
        ASSERT_EQ(cut["kind"], whole["kind"]) << fixture.name;
        for (const auto& [key, value] : whole.items()) {
            // The fixture lists by name the keys whose values lie before the cut. The list must be
            // exact: a listed key that turns null fails the equality below, and an unlisted key
            // that still has a value fails the check for null.
            const bool held = std::find(fixture.heldAtCut.begin(), fixture.heldAtCut.end(), key) != fixture.heldAtCut.end();
            if (key == "size") {
                // Here the expected value comes from the cut and not from the whole file's record:
                // size is what the file has, whatever its header claims.
                EXPECT_EQ(cut[key], fixture.cut) << fixture.name;
            } else if (key == "expected_size") {
                // What the header says of the whole file, where the cut still holds it.
                EXPECT_TRUE(cut[key].is_null() || cut[key] == value) << fixture.name << " " << cut[key];
            } else if (key == "truncated") {
                // False is the one answer ruled out. Null stands where the cut took away what the
                // expected size is reckoned from.
                EXPECT_TRUE(cut[key].is_null() || cut[key] == true) << fixture.name << " " << cut[key];
            } else if (key == "path" || key == "format" || key == "kind" || held) {
                EXPECT_EQ(cut[key], value) << fixture.name << " " << key;
            } else {
                // A number here would mean that the reader took bytes past the end for data, such
                // as a zero where the file holds nothing.
                EXPECT_TRUE(cut[key].is_null()) << fixture.name << " " << key << " " << cut[key];
            }
        }
    }
}

// A value of a cut file is null or the whole file's; in a list, each of its items is.
bool nullOrTheWholes(const Record& cut, const Record& whole) {
    // Null passes at any depth, and equality settles plain values and lists that are the same
    // throughout. A null in the whole file's record is matched only by null, so a cut can't bring
    // out a value that the whole file doesn't have.
    if (cut.is_null() || cut == whole) return true;
    // Only two lists of the same length are compared item by item; anything else has failed
    // already. For a whole list of "Kick" and "Snare", the cut may give "Kick" and null, but not
    // "Kick" alone, nor "Kick" and "Sn".
    if (!cut.is_array() || !whole.is_array() || cut.size() != whole.size()) return false;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        // The call to itself lets a list inside a list keep the same rule, with null allowed for
        // an inner item or for the whole inner list.
        if (!nullOrTheWholes(cut[i], whole[i])) return false;
    }
    // Two empty lists are equal and have returned above, so this is reached only after at least
    // one item was compared.
    return true;
}

// Wherever a file ends, each value is the whole file's or null: no filler is ever read. The
// values that measure the file's own length are the cut file's, and its length in time is what
// it holds, at most the whole's.
TEST(ScanFormatsTest, EveryLengthGivesTheWholeFilesValuesOrNull) {
    // The test above cuts each fixture at one chosen place and knows which keys remain. This one
    // tries many lengths and can't know that, so it asks for less: null or the right value, at
    // each length tried.
    for (const KindFixture& fixture : kindFixtures()) {
        const Record whole = recordOf(fixture.bytes);
        // Every length of a header, and of a longer file every 61st and its last 64.
        const std::size_t size = fixture.bytes.size();
        // The whole conditional is the step, since || binds tighter than ?:. Below 2,048 it is 1,
        // so 2,047 leads to 2,048, and in a long file that leads to 2,109. The walk starts at the
        // empty file and stops before the full size.
        for (std::size_t length = 0; length < size; length += length < 2048 || length + 64 >= size ? 1 : 61) {
            const Record cut = recordOf(fixture.bytes.substr(0, length));
            // A short cut can lose the signature or the structure that names the kind, and then
            // has the keys of another kind or of an unknown file. Such lengths are passed over,
            // not failed.
            if (cut["kind"] != whole["kind"]) continue;
            // A value that can't be read must stay in the record as null, not drop out of it. With
            // a key missing, the lookups below would have nothing to find, so the test stops here.
            ASSERT_EQ(cut.size(), whole.size()) << fixture.name << " at " << length;
            for (const auto& [key, value] : whole.items()) {
                // The expected size is not among the keys passed over: what a header claims of its
                // file must be the same after a cut, or null, and never a figure made from the
                // shorter length.
                if (key == "path" || key == "format" || key == "size" || key == "truncated") continue;
                // A constant bitrate's length is its audio's bytes: the file's own length, which an
                // ID3v1 tag that the cut leaves in part no longer shortens.
                if (key == "duration_seconds" && whole.value("vbr", true) == false) continue;
                // Only two numbers are compared as lengths of time. If either side is null, the
                // check at the end of the loop decides: null for the cut passes, while a number
                // where the whole file has null fails.
                if (key == "duration_seconds" && cut[key].is_number() && value.is_number()) {
                    // Equality would be too strict for a kind whose duration is reckoned from the
                    // bytes present: half the audio gives about half the time. More than the whole
                    // file's time can't be right for any cut.
                    EXPECT_LE(cut[key].get<double>(), value.get<double>()) << fixture.name << " at " << length;
                    continue;
                }
                EXPECT_TRUE(nullOrTheWholes(cut[key], value)) << fixture.name << " at " << length << " " << key;
            }
        }
    }
}

// A text, a video or an image that begins with a kind's signature is not of that kind: the
// catalogue names it by the next kind whose structure it holds, or unknown, and tells what the
// screen says.
TEST(ScanFormatsTest, ASignatureAloneNamesNoKind) {
    // Fills the text to at least 1,200 bytes, which is past the tag place at 1,080 and past the
    // 497 bytes (0x1F1) of the 669 headers below. A kind that looks at those places finds words
    // there and can't turn the file away merely for being short.
    const auto text = [](std::string_view first) {
        std::string bytes(first);
        while (bytes.size() < 1200) bytes += " and so the text goes on, line after line of it.\n";
        return bytes;
    };
    // The size field agrees with the file, 64 - 8 = 56, so what sets these files apart from a wave
    // is the form type at 8. An argument of eight characters also fills the place of the first
    // chunk's name, at 12.
    const auto riff = [](std::string_view form) { return Bytes(64).text(0, "RIFF").le32(4, 56).text(8, form).str(); };
    struct Trap {
        const char* what;
        // Held as a std::string because most of the binary headers contain zero bytes, at which a
        // C string would end.
        std::string bytes;
        const char* kind;
        // The name that the signature alone suggests, expected under "screen_format" beside a kind
        // that disagrees with it.
        const char* screen;
    };
    // The texts fail on what follows the signature, the built headers on a field. Patterns count
    // from 0, so a 669 file with a count of 1 at 111 has only pattern 0, and the order of 1 at
    // 0x72 names one that isn't there. A 669 header of 0x1F0 bytes is one byte short. The last
    // trap shows that a refused kind doesn't end the search: 200 samples rule out 669, and the tag
    // at 1,080 then names the file.
    const Trap traps[] = {
        {"a script", text("if [ -f \"$1\" ]; then\n"), "unknown", "669 Module"},
        {"a C header", text("JNIEXPORT jint JNICALL\n"), "unknown", "669 Extended Module"},
        {"a licence", text("Creative Commons Legal Code\n"), "unknown", "Creative Voice File"},
        {"an AVI video", riff("AVI LIST"), "unknown", "Microsoft Wav File"},
        {"a WebP image", riff("WEBPVP8 "), "unknown", "Microsoft Wav File"},
        {"notes on MIDI", text("MThd is the header chunk\n"), "unknown", "Midi File"},
        {"notes on AU", text(".snd files begin so\n"), "unknown", "AU File"},
        {"notes on CMF", text("CTMF is Creative's\n"), "unknown", "CMF File"},
        {"notes on DMF", text("DDMF: the Delusion format\n"), "unknown", "Delusion Digital Music File"},
        {"notes on MDL", text("DMDL files\n"), "unknown", "Digitrakker II Module"},
        {"notes on FAR", text("FAR\xFE is a strange title\n"), "unknown", "Farandole Composer Module"},
        {"a text on funk", text("Funk music\n"), "unknown", "Funk Tracker Module"},
        {"a text on PLM", text("PLM stands for\n"), "unknown", "Disorder Tracker II Module"},
        {"a text on FSM", text("FSM\xFE states\n"), "unknown", "FSM Module"},
        {"a text that extends", text("Extended attributes\n"), "unknown", "Fast Tracker module"},
        {"a text on liquids", text("Liquid Metal\n"), "unknown", "Liquid Module"},
        {"an Ultra Tracker version that is no digit", Bytes(64).text(0, "MAS_UTrack_V00x").str(), "unknown",
         "Ultra Tracker Module"},
        {"a MIDI header of another length", Bytes(22).text(0, "MThd").be32(4, 8).str(), "unknown", "Midi File"},
        {"a MIDI format of 3", Bytes(22).text(0, "MThd").be32(4, 6).be16(8, 3).str(), "unknown", "Midi File"},
        {"an AU header shorter than its fields", Bytes(32).text(0, ".snd").be32(4, 16).be32(12, 3).str(), "unknown",
         "AU File"},
        {"an AU encoding the format does not define", Bytes(32).text(0, ".snd").be32(4, 24).be32(12, 99).str(),
         "unknown", "AU File"},
        {"669 counting 65 samples", Bytes(0x1F1).text(0, "if").u8(110, 65).str(), "unknown", "669 Module"},
        {"669 ordering a pattern it does not hold", Bytes(0x1F1).text(0, "if").u8(111, 1).u8(0x72, 1).str(),
         "unknown", "669 Module"},
        {"669 with a tempo of 16", Bytes(0x1F1).text(0, "if").u8(0xF1, 16).str(), "unknown", "669 Module"},
        {"669 breaking at row 64", Bytes(0x1F1).text(0, "if").u8(0x171, 64).str(), "unknown", "669 Module"},
        {"669 cut inside its header", Bytes(0x1F0).text(0, "if").str(), "unknown", "669 Module"},
        {"a script with a ProTracker tag at 1,080", Bytes(1084).text(0, "if").u8(110, 200).text(1080, "M.K.").str(),
         "protracker-module", "669 Module"},
    };
    for (const Trap& trap : traps) {
        const Record record = recordOf(trap.bytes);
        EXPECT_EQ(record["kind"], trap.kind) << trap.what;
        // The default is a null record, so a record without the key gives a failed comparison with
        // the trap's name in it, not an exception that would end the test.
        EXPECT_EQ(record.value("screen_format", Record()), trap.screen) << trap.what;
    }
    // Where the two agree, the record says nothing of the screen.
    EXPECT_FALSE(recordOf(Bytes(0x1F1).text(0, "if").u8(111, 1).str()).contains("screen_format"));
    // The same tag as in the last trap, without the "if" at the start. There the 669 name had to
    // be told beside the ProTracker kind; here there is nothing to tell.
    EXPECT_FALSE(recordOf(Bytes(1084).text(1080, "M.K.").str()).contains("screen_format"));
}

// The tag at 1,080 is the signature: the trackers' fixed tags, and the channel counts that
// others spell out in digits. A module of each gives the channels its tag names.
TEST(ScanFormatsTest, ProTrackerTagsAndTheirChannels) {
    // An empty optional marks a tag that must be refused. One digit goes with CHN and can't be 0;
    // two digits go with CH or CN and can't start with 0. The byte 0xB9 is '9' (0x39) with its top
    // bit set, which a careless digit test could let through. Its literal is split because the C
    // of "CHN" would otherwise be read as part of the hex escape, and "9CH\0" is given its length
    // so that the zero is kept.
    const std::pair<std::string, std::optional<int>> tags[] = {
        {"M.K.", 4}, {"M!K!", 4}, {"FLT8", 8}, {"OCTA", 8}, {"CD61", 6}, {"6CHN", 6},
        {"1CHN", 1}, {"9CHN", 9}, {"10CH", 10}, {"32CH", 32}, {"99CN", 99}, {"TDZ1", 1}, {"TDZ3", 3},
        {"FA04", 4}, {"FA08", 8}, {"0CHN", std::nullopt}, {"05CH", std::nullopt}, {"TDZ4", std::nullopt},
        {"FA09", std::nullopt}, {"FA03", std::nullopt}, {"m.k.", std::nullopt}, {std::string("9CH\0", 4), std::nullopt},
        {"1XCH", std::nullopt}, {"12CX", std::nullopt}, {"\xB9" "CHN", std::nullopt},
    };
    for (const auto& [tag, channels] : tags) {
        // 1,080 + 4 = 1,084 bytes is the shortest file that holds the tag. All else is zero, so
        // the tag alone decides the kind and the channels, with no pattern or sample behind it.
        const Record record = recordOf(Bytes(1084).text(1080, tag).str());
        if (channels) {
            EXPECT_EQ(record["kind"], "protracker-module") << tag;
            EXPECT_EQ(record["channels"], *channels) << tag;
        } else {
            // With zeros everywhere else no other kind can claim the file, so a refused tag leaves
            // it unknown.
            EXPECT_EQ(record["kind"], "unknown") << tag;
        }
    }

    // Only at 1,080, and only in a file that holds all four bytes of the tag.
    EXPECT_EQ(recordOf(Bytes(1083).text(1080, "M.K").str())["kind"], "unknown");
    // One byte early, the four bytes at 1,080 are ".K." and a zero, which is no tag.
    EXPECT_EQ(recordOf(Bytes(1084).text(1079, "M.K.").str())["kind"], "unknown");
}

// The screen's kinds come first: a signature of theirs wins over a common kind's.
TEST(ScanFormatsTest, CommonKindsOnlyWhereTheScreenSaysUnknown) {
    // Both files hold a valid ProTracker tag at 1,080 as well, so only the order in which the
    // kinds are tried gives these answers.
    EXPECT_EQ(recordOf(Bytes(1084).text(0, "IMPM").text(1080, "M.K.").str())["kind"], "impulse-tracker-module");
    // The header length of 6 is needed: without it the MIDI structure would be refused, as in the
    // traps above, and the tag would name the file.
    EXPECT_EQ(recordOf(Bytes(1084).text(0, "MThd").be32(4, 6).text(1080, "M.K.").str())["kind"], "midi-file");
    // "SCRM" at 44 is Scream Tracker 3, even with Scream Tracker 2's tracker name at 20; but with
    // Scream Tracker 2's file type, 2, the file is what that says.
    EXPECT_EQ(recordOf(Bytes(128).text(20, "!Scream!").u8(29, 16).text(44, "SCRM").str())["kind"],
              "scream-tracker-3-module");
    EXPECT_EQ(recordOf(Bytes(128).text(20, "!Scream!").u8(29, 2).text(44, "SCRM").str())["kind"],
              "scream-tracker-2-module");
    // The file before this one with "SCRM" moved from 44 to 60. The tracker's name at 20 and the
    // file type 2 are the same, yet it must no longer pass for a Scream Tracker 2 module.
    EXPECT_EQ(recordOf(Bytes(128).text(20, "!Scream!").u8(29, 2).text(60, "SCRM").str())["kind"], "unknown");
    EXPECT_EQ(recordOf(Bytes(128).text(20, "!Scream!").u8(29, 3).str())["kind"], "unknown");
    // The three letters "MTM" are weak evidence, so the bytes after them must fit too. Version
    // byte 32 is 0x20, a major version of 2, where 0x10 and 0x13 have a major version of 1; the
    // next two files have a good version but 0 and 33 channels.
    EXPECT_EQ(recordOf(Bytes(64).text(0, "MTM").u8(3, 32).u8(33, 4).str())["kind"], "unknown");
    EXPECT_EQ(recordOf(Bytes(64).text(0, "MTM").u8(3, 16).u8(33, 0).str())["kind"], "unknown");
    EXPECT_EQ(recordOf(Bytes(64).text(0, "MTM").u8(3, 16).u8(33, 33).str())["kind"], "unknown");
    EXPECT_EQ(recordOf(Bytes(64).text(0, "MMD4").str())["kind"], "unknown");
    // The byte after "OggS" is the version of the page structure, which is 0 in the Ogg format, so
    // a 1 there is not read as a page this code knows.
    EXPECT_EQ(recordOf(Bytes(64).text(0, "OggS").u8(4, 1).str())["kind"], "unknown");
    // AIFF files begin with "FORM" too. ILBM is an image in the same container, so the type at 8
    // has to be checked as well.
    EXPECT_EQ(recordOf(Bytes(64).text(0, "FORM").text(8, "ILBM").str())["kind"], "unknown");
}

// A frame header is only four bytes with few fixed bits, which chance data can match. So a first
// header is believed only if another of the same version, layer and rate follows where its length
// says, or if that place is beyond what was read or just at the file's end.
TEST(ScanFormatsTest, MpegAudioIsAFrameThatTheNextOneConfirms) {
    // The length follows from the header's fields: 72 x 64,000 / 22,050 = 208.98, rounded down,
    // with no padding byte. That is why the cases put the next header at 208.
    const std::uint32_t frame = 0xFFF380C4;  // MPEG-2 layer III, 64 kbit/s, 22.05 kHz: 208 bytes
    struct Case {
        const char* what;
        std::string bytes;
        // Given apart from the bytes, so that a case can be the first read of a longer file: 100
        // bytes of a file of 5,000 must not be judged as a file that ends at 100.
        std::uint64_t fileSize;
        const char* kind;
    };
    // The limits lie at the frame's length of 208: a file of 208 bytes holds the frame whole and
    // passes, one of 207 does not. 0xFFF384C4 differs from the first header only in its rate bits
    // and 0xFFF580C4 only in its layer bits. In the last cases the ID3 tag itself is malformed:
    // each byte of its size carries 7 bits, so 128 can't occur there.
    const Case cases[] = {
        {"two frames", Bytes(416).be32(0, frame).be32(208, frame).str(), 416, "mpeg-audio-file"},
        {"a next frame past the read", Bytes(100).be32(0, frame).str(), 5000, "mpeg-audio-file"},
        {"a file of one whole frame", Bytes(208).be32(0, frame).str(), 208, "mpeg-audio-file"},
        {"a file shorter than its frame", Bytes(207).be32(0, frame).str(), 207, "unknown"},
        {"no frame where the next should be", Bytes(416).be32(0, frame).str(), 416, "unknown"},
        {"a next frame of another rate", Bytes(416).be32(0, frame).be32(208, 0xFFF384C4).str(), 416, "unknown"},
        {"a next frame of another layer", Bytes(416).be32(0, frame).be32(208, 0xFFF580C4).str(), 416, "unknown"},
        {"free format", Bytes(416).be32(0, 0xFFF300C4).be32(208, 0xFFF300C4).str(), 416, "unknown"},
        {"the forbidden bitrate", Bytes(416).be32(0, 0xFFF3F0C4).str(), 5000, "unknown"},
        {"the reserved rate", Bytes(416).be32(0, 0xFFF38CC4).str(), 5000, "unknown"},
        {"the reserved version", Bytes(416).be32(0, 0xFFEB80C4).str(), 5000, "unknown"},
        {"the reserved layer", Bytes(416).be32(0, 0xFFF180C4).str(), 5000, "unknown"},
        {"the reserved emphasis", Bytes(416).be32(0, 0xFFF380C6).str(), 5000, "unknown"},
        {"a tag and nothing after it", Bytes(10).text(0, "ID3").u8(3, 4).str(), 10, "unknown"},
        {"a tag of version 5", Bytes(10).text(0, "ID3").u8(3, 5).str(), 10, "unknown"},
        {"a tag of revision 255", Bytes(10).text(0, "ID3").u8(3, 3).u8(4, 255).str(), 10, "unknown"},
        {"a tag size byte of 128", Bytes(10).text(0, "ID3").u8(3, 3).u8(9, 128).str(), 10, "unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(recordOf(c.bytes, c.fileSize)["kind"], c.kind) << c.what;

    // The frame after a version 4 tag with a footer starts 10 bytes later.
    const Record footer =
        recordOf(Bytes(40 + 417).text(0, "ID3").u8(3, 4).u8(5, 0x10).be32(6, 20).be32(40, 0xFFFB9064).str());
    // The tag takes 10 bytes of header, 20 of body and 10 of footer, so the frame is at 40. At 30,
    // where it would lie if the footer flag 0x10 were ignored, there are zeros. The frame is 144 x
    // 128,000 / 44,100 = 417.96, so 417 bytes long, and ends exactly with the file.
    EXPECT_EQ(footer["sample_rate"], 44100);
    EXPECT_EQ(footer["bitrate_kbps"], 128);
    // What follows a tag decides: no frame, or a text, is no sound the catalogue knows.
    EXPECT_EQ(recordOf(Bytes(44).text(0, "ID3").u8(3, 3).be32(6, 20).str())["kind"], "unknown");
    // The tag ends at 10 + 20 = 30, just where the text starts.
    EXPECT_EQ(recordOf(Bytes(1000).text(0, "ID3").u8(3, 3).be32(6, 20).text(30, "Some words").str())["kind"],
              "unknown");
    // A tag larger than the first read: the frame after it is read where it lies.
    const Record large = recordOf(Bytes(0x800 + 10 + 417).text(0, "ID3").u8(3, 3).be16(8, 0x1000)
                                      .be32(0x800 + 10, 0xFFFB9064).str());
    // The size bytes 0x10 and 0x00 carry 7 bits each: 16 x 128 = 2,048, or 0x800, and the frame
    // lies at 2,048 + 10. Read as a plain number they would be 4,096, past the end of this file.
    EXPECT_EQ(large["kind"], "mpeg-audio-file");
    // The kind could come from the tag and a guess; the bitrate shows that the frame's own header
    // was read.
    EXPECT_EQ(large["bitrate_kbps"], 128);
}

// The rate is not in the file's header but in its blocks, so each case lays out blocks from 26 on:
// a type byte, a length of three bytes with the low one first, then the body. A block at 26 has
// its body at 30, and the next block comes right after that body.
TEST(ScanFormatsTest, CreativeVoiceRatesFromTheFirstSoundBlock) {
    // Takes pairs of an offset in the file and the byte to put there, and returns only the sample
    // rate. In the case with silence and text, the block at 26 has 3 bytes of body and ends at 33;
    // the one there has 2 and ends at 39; the block of type 9 there has its rate at 43, 0x1F40 =
    // 8,000.
    const auto voice = [](std::initializer_list<std::pair<std::size_t, std::uint32_t>> bytes) {
        Bytes file(64);
        // The word at 20 says where the first block starts, which is why the cases count from 26.
        file.text(0, "Creative Voice File\x1A").le16(20, 26).le16(22, 0x0114);
        for (const auto& [at, value] : bytes) file.u8(at, value);
        return recordOf(file.str())["sample_rate"];
    };
    // Type 1, divisor 0: 1,000,000 / 256 = 3,906.25.
    EXPECT_EQ(voice({{26, 1}, {27, 2}, {30, 0}}), 3906);
    // Type 1, divisor 211: 1,000,000 / 45 = 22,222.2.
    EXPECT_EQ(voice({{26, 1}, {27, 2}, {30, 211}}), 22222);
    // Type 8 stereo, time constant 0xD3C0 (54,208): 256,000,000 / (11,328 x 2) = 11,299.4.
    EXPECT_EQ(voice({{26, 8}, {27, 4}, {30, 0xC0}, {31, 0xD3}, {33, 1}}), 11299);
    // Type 8 mono, time constant 0xFFFF: 256,000,000 / 1, as far as it goes.
    EXPECT_EQ(voice({{26, 8}, {27, 4}, {30, 0xFF}, {31, 0xFF}, {33, 0}}), 256000000);
    // Type 9: the rate itself, 44,100.
    EXPECT_EQ(voice({{26, 9}, {27, 12}, {30, 0x44}, {31, 0xAC}}), 44100);
    // A silence block (3) and a text (5) come first; the walk passes over them.
    EXPECT_EQ(voice({{26, 3}, {27, 3}, {33, 5}, {34, 2}, {39, 9}, {40, 12}, {43, 0x40}, {44, 0x1F}}), 8000);
    // The terminator ends the walk before any sound.
    EXPECT_TRUE(voice({{26, 0}, {27, 1}, {30, 100}}).is_null());
    // 1,000,000 / 6 = 166,666.67 rounds up; 256,000,000 / 1,024 is exact.
    EXPECT_EQ(voice({{26, 1}, {27, 2}, {30, 250}}), 166667);
    // The time constant is 0xFC00 = 64,512, and 65,536 - 64,512 = 1,024 is the divisor. The byte
    // at 33 is 0 for mono; with 1, for stereo, the divisor is doubled.
    EXPECT_EQ(voice({{26, 8}, {27, 4}, {30, 0x00}, {31, 0xFC}, {33, 0}}), 250000);
}

// The created-with field names the program only by the IDs its format's documentation lists.
// These headers have what Impulse Tracker and Scream Tracker 3 write beside it (a reserved
// field filled, the ultra-click removal set), so no other program's traits decide.
TEST(ScanFormatsTest, TheTrackerIsWhatTheCreatedWithFieldSays) {
    // One value is tried in both formats, since the same number can name different programs in
    // each: 0x3320 names none in an Impulse Tracker file, but Impulse Tracker itself in a Scream
    // Tracker 3 file.
    struct Case {
        std::uint32_t field;
        std::uint32_t compatible;
        // A nullptr becomes JSON null, which means that no program may be named.
        Record impulse;
        Record scream;
    };
    // Where the top digit names the program, the other digits are its version, written in hex:
    // 0x40A3 gives "pyIT 0.A3", and 0x7123 gives "1.2.3" for ITMCK but "1.23" for CreamTracker.
    // Single values come before such a rule: 0x7FFF with 0x0215 beside it is munch.py, and with
    // 0x0214 it falls back to the rule for 7. 0x1050 still reads as version 0.50, while 0x1051 is
    // past the last number read that way in an Impulse Tracker file.
    const Case cases[] = {
        {0x0214, 0x0200, "Impulse Tracker 2.14", nullptr},
        {0x0100, 0x0100, "Impulse Tracker 1.00", nullptr},
        {0x0217, 0x0200, "Impulse Tracker 2.14p3", nullptr},  // 2.14's patches count on
        {0x0214, 0x0215, "Impulse Tracker 2.15", nullptr},    // told by the compatible-with field
        {0x0217, 0x0215, "Impulse Tracker 2.15", nullptr},
        {0x0888, 0x0888, "OpenMPT 1.17", nullptr},  // as openmpt123 names it
        {0x0214, 0x0888, "OpenMPT 1.17", nullptr},
        {0x1020, 0, "Schism Tracker 0.20", "Scream Tracker 0.20"},
        {0x1320, 0, "Schism Tracker", "Scream Tracker 3.20"},
        {0x1050, 0, "Schism Tracker 0.50", "Scream Tracker 0.50"},
        {0x1051, 0, "Schism Tracker", "Scream Tracker 0.51"},  // a date from here on, in IT
        {0x4050, 0, "pyIT 0.50", "Schism Tracker 0.50"},
        {0x40A3, 0, "pyIT 0.A3", "Schism Tracker"},
        {0x4100, 0, "pyIT 1.00", "BeRoTracker"},
        {0x2013, 0, nullptr, "PlayerPRO"},
        {0x3320, 0, nullptr, "Impulse Tracker 3.20"},
        {0x5117, 0, "OpenMPT 1.17", "OpenMPT or Liquid Tracker 1.17"},
        {0x5710, 0, "OpenMPT 7.10", "NESMusa 7.10"},
        {0x7123, 0, "ITMCK 1.2.3", "CreamTracker 1.23"},
        {0x7FFF, 0x0215, "munch.py", "CreamTracker F.FF"},
        {0x7FFF, 0x0214, "ITMCK F.F.F", "CreamTracker F.FF"},
        {0xDAEB, 0, "spc2it", nullptr},
        {0xCA00, 0, "ChickDune ChipTune Tracker A.00", "Camoto"},
        {0x9000, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // 192 bytes (0xC0) reach to the end of the channel tables, so the fields beside the ID can
        // all be read. The created-with word is at 0x28, the compatible-with word at 0x2A and the
        // reserved field at 0x3C.
        const Record impulse = recordOf(
            Bytes(192).text(0, "IMPM").le16(0x28, c.field).le16(0x2A, c.compatible).le32(0x3C, 1).str());
        // Scream Tracker 3 has its created-with word at 0x28 too, but the compatible value is not
        // written here: it plays a part only in the Impulse Tracker file.
        const Record scream = recordOf(Bytes(96).u8(29, 16).text(44, "SCRM").le16(0x28, c.field).u8(0x34, 16).str());
        EXPECT_EQ(impulse["tracker"], c.impulse) << std::hex << c.field;
        EXPECT_EQ(scream["tracker"], c.scream) << std::hex << c.field;
    }
    // Four bytes are enough for the signature but not for the word at 0x28, so the tracker must be
    // null, not a name made from zeros.
    EXPECT_TRUE(recordOf("IMPM")["tracker"].is_null());
    // The version byte holds one digit in each half: 0x13 is 1.3.
    EXPECT_EQ(recordOf(Bytes(64).text(0, "MTM").u8(3, 0x13).u8(33, 4).str())["tracker"], "MultiTracker 1.3");
}

// ModPlug Tracker and OpenMPT 1.17 saved under Impulse Tracker's and Scream Tracker 3's IDs;
// the fields beside the ID tell them, and where those lie past the end, nothing is told.
TEST(ScanFormatsTest, TheProgramsThatBorrowedAnIdAreKnownByTheFieldsBesideIt) {
    struct Case {
        const char* what;
        std::string bytes;
        Record tracker;
    };
    // Returns the builder and not its string, so that a case can still change one pan before
    // calling str().
    const auto impulse = [](std::uint32_t created, std::uint32_t compatible, std::uint32_t reserved) {
        // The 64 pans fill 0x40 to 0x7F: sixteen channels in use at the centre, 0x20, then 48
        // switched off, which is the same value with 0x80 added. With no 0xFF among them, a case
        // that sets a single one shows what that byte alone changes.
        return Bytes(192).text(0, "IMPM").le16(0x28, created).le16(0x2A, compatible).le32(0x3C, reserved)
            .fill(0x40, 16, 0x20).fill(0x50, 48, 0xA0);
    };
    // Orders, flags, master volume, ultra-click removal and special data of a module that
    // ModPlug Tracker saved as Scream Tracker 3.20.
    const auto scream = [](int orders, int flags, int masterVolume, int ultraClick, int special) {
        // The created-with word is fixed at 0x1320, so the name can differ only by the five fields
        // passed in.
        return Bytes(96).u8(29, 16).text(44, "SCRM").le16(0x28, 0x1320).le16(0x20, orders).le16(0x26, flags)
            .u8(0x33, masterVolume).u8(0x34, ultraClick).le16(0x3E, special);
    };
    // The last pan is at 0x7F, so a file of 0x7F bytes lacks just that one and gets no name; with
    // 0x0213, an ID that needs no pans, a cut at 0x50 changes nothing. A reserved field of 1 << 24
    // fills only its last byte and still counts. In the Scream Tracker 3 cases the orders must be
    // a multiple of 16, so 32 fits and 17 does not, and a cut at 0x3F leaves half of the special
    // word at 0x3E, which is not enough to tell.
    const Case cases[] = {
        {"IT 2.14 of ModPlug 1.00a5", impulse(0x0214, 0x0200, 0).str(), "ModPlug Tracker 1.00a5"},
        {"IT 2.14 of ModPlug b3.3", impulse(0x0214, 0x0202, 0).str(), "ModPlug Tracker b3.3 - 1.09"},
        {"IT 2.17 of OpenMPT 1.17", impulse(0x0217, 0x0200, 0).str(), "OpenMPT 1.17 (compatibility export)"},
        {"unused channels panned 0xFF", impulse(0x0217, 0x0200, 0).u8(0x7F, 0xFF).str(), "ModPlug Tracker 1.09 - 1.16"},
        {"a used channel's pan 0xFF", impulse(0x0217, 0x0200, 0).u8(0x40, 0xFF).str(), "ModPlug Tracker 1.09 - 1.16"},
        {"the reserved field filled", impulse(0x0217, 0x0200, 1 << 24).u8(0x7F, 0xFF).str(), "Impulse Tracker 2.14p3"},
        {"another compatible-with", impulse(0x0214, 0x0214, 0).str(), "Impulse Tracker 2.14"},
        {"cut in the pans", impulse(0x0214, 0x0200, 0).str().substr(0, 0x7F), nullptr},
        {"cut in the pans, other IDs", impulse(0x0213, 0x0200, 0).str().substr(0, 0x50), "Impulse Tracker 2.13"},
        {"S3M of ModPlug 1.0 alpha", scream(16, 0, 0x30, 0, 0).str(), "ModPlug Tracker 1.0 alpha"},
        {"S3M of later ModPlug, in stereo", scream(32, 0x50, 0xB0, 0, 0).str(), "ModPlug Tracker / OpenMPT 1.17"},
        {"orders not padded to 16", scream(17, 0, 0xB0, 0, 0).str(), "Scream Tracker 3.20"},
        {"an old flag set", scream(16, 0x08, 0xB0, 0, 0).str(), "Scream Tracker 3.20"},
        {"ultra-click removal set", scream(16, 0, 0xB0, 16, 0).str(), "Scream Tracker 3.20"},
        {"special data", scream(16, 0, 0xB0, 0, 1).str(), "Scream Tracker 3.20"},
        {"S3M cut before the special data", scream(16, 0, 0xB0, 0, 0).str().substr(0, 0x3F), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(recordOf(c.bytes)["tracker"], c.tracker) << c.what;
}

// A file is as long as its header says, or it is cut short: the broken rips of a collection.
TEST(ScanFormatsTest, AFileShorterThanItsHeaderSaysIsTruncated) {
    // One pattern of four channels, one sample of ten words.
    const std::string mod = Bytes(2128).be16(20 + 22, 10).u8(950, 1).text(1080, "M.K.").str();
    // 14 bytes of file header, 8 of track header and a body of 4 make 26, exactly the file.
    const std::string midi = Bytes(26).text(0, "MThd").be32(4, 6).be16(10, 1).text(14, "MTrk").be32(18, 4).str();
    const std::string& named = testing::kindFixture("named.xm").bytes;
    const std::string& oktalyzer = testing::kindFixture("whole.okt").bytes;
    const std::string& screamTracker2 = testing::kindFixture("named.stm").bytes;
    // One sample of 1,000 bytes at 3,000, its header at 2,000; or, compressed, 0x5000 samples of 16
    // bits in two blocks of 100 and 50 bytes; a pattern of 200 bytes at 2,500.
    const auto impulse = [](std::uint32_t flags, std::uint32_t length) {
        // Plain, the sample ends at 3,000 + 1,000 = 4,000, the file's end. Compressed, each block
        // starts with a word giving its length: 3,000 + 2 + 100 = 3,102 and 3,102 + 2 + 50 =
        // 3,154. 0x5000 samples take two blocks because a block holds at most 0x4000 samples of 16
        // bits. The flags 0x0B are 1 for a sample that is present, 2 for 16 bits and 8 for
        // compression.
        return Bytes(4000).text(0, "IMPM").le16(0x20, 1).le16(0x22, 0).le16(0x24, 1).le16(0x26, 1).u8(0xC0, 255)
            .le32(0xC1, 2000).le32(0xC5, 2500).text(2000, "IMPS").u8(2000 + 0x12, flags).le32(2000 + 0x30, length)
            .le32(2000 + 0x48, 3000).le16(2500, 200).le16(3000, 100).le16(3102, 50).str();
    };
    // One 16-bit sample of 200 samples at paragraph 0x40 (1,024), its header at paragraph 0x20;
    // a pattern of 400 bytes, its length word included, at paragraph 0x88 (2,176).
    const auto screamTracker3 = [](std::uint32_t pack) {
        // Pointers count paragraphs of 16 bytes: 0x20 is 512, 0x40 is 1,024 and 0x88 is 2,176. The
        // sample ends at 1,024 + 200 x 2 = 1,424 and the pattern at 2,176 + 400 = 2,576, so here
        // it is the pattern, not the sample, that sets the expected size.
        return Bytes(2576).u8(29, 16).text(44, "SCRM").le16(32, 1).le16(34, 1).le16(36, 1).u8(0x60, 0).le16(0x61, 0x20)
            .le16(0x63, 0x88).u8(0x200, 1).u8(0x200 + 0x0D, 0).le16(0x200 + 0x0E, 0x40).le32(0x200 + 0x10, 200)
            .u8(0x200 + 0x1E, pack).u8(0x200 + 0x1F, 4).text(0x200 + 0x4C, "SCRS").le16(2176, 400).str();
    };
    struct Case {
        const char* what;
        std::string bytes;
        // Null where the end can't be reckoned, because a header or table on the way to it is
        // itself cut off or because the sample's stored length isn't known.
        Record expected;
        // Not tied to the field above: a file can be known to be short, as a table points past its
        // end, while its full size stays unknown. Null for both means that nothing can be said, as
        // with the packed sample.
        Record truncated;
    };
    // The module's 2,128 bytes are 1,084 of header, one pattern of 64 rows x 4 channels x 4 bytes
    // = 1,024, and 10 words of sample = 20. The MIDI file cut at 16 ends inside the track header
    // that starts at 14. The last case changes the file type at 29 from a module to a song: its
    // samples lie outside the file, so ending at 2,192, where they would begin, is whole and not
    // cut.
    const Case cases[] = {
        {"a whole Impulse Tracker module", impulse(1, 1000), 4000, false},
        {"one cut inside its sample", impulse(1, 1000).substr(0, 3500), 4000, true},
        {"one whose sample is compressed", impulse(0x0B, 0x5000), 3154, false},
        {"one whose sample header lies past its end", impulse(1, 1000).substr(0, 2050), nullptr, true},
        {"a whole Scream Tracker 3 module", screamTracker3(0), 2576, false},
        {"one cut inside its pattern", screamTracker3(0).substr(0, 2300), 2576, true},
        {"one whose sample is packed", screamTracker3(1), nullptr, nullptr},
        {"a whole module", mod, 2128, false},
        {"a module cut inside its sample", mod.substr(0, 2100), 2128, true},
        {"a whole MIDI file", midi, 26, false},
        {"a MIDI file cut inside its track's header", midi.substr(0, 16), nullptr, true},
        {"a whole Fast Tracker module", named, 881, false},
        {"a Fast Tracker module cut inside a sample header", named.substr(0, 700), nullptr, true},
        {"a Fast Tracker module cut before its last instrument", named.substr(0, 800), nullptr, true},
        {"an Oktalyzer module cut inside its last sample's body", oktalyzer.substr(0, 2412), 2416, true},
        {"one cut before its pattern's body", oktalyzer.substr(0, 1300), nullptr, true},
        {"a Scream Tracker 2 module cut inside its last sample", screamTracker2.substr(0, 2300), 2354, true},
        {"one that is a song, whose samples are not stored",
         screamTracker2.substr(0, 29) + '\x01' + screamTracker2.substr(30, 2192 - 30), 2192, false},
    };
    for (const Case& c : cases) {
        const Record record = recordOf(c.bytes);
        EXPECT_EQ(record["expected_size"], c.expected) << c.what;
        EXPECT_EQ(record["truncated"], c.truncated) << c.what;
    }
}

// Each case puts a bad count, size, offset or number where a reader would use it, and asks for one
// key. A few expect a real value: a limit must not throw away what can still be read correctly.
TEST(ScanFormatsTest, HostileValuesGiveNullNeverAWrongValue) {
    struct Case {
        const char* what;
        std::string bytes;
        // The one key that the bad field bears on. The rest of the record is not compared, but it
        // must still be written as valid JSON.
        const char* key;
        Record expected;
    };
    // The RIFF size claims 4 GiB, so it can't be what ends a walk over the chunks. Offsets in the
    // cases that add to this prefix count from 12.
    const std::string wavePrefix = Bytes(12).text(0, "RIFF").le32(4, 0xFFFFFFFF).text(8, "WAVE").str();
    // The lengths of 16 are given because the identifiers contain zero bytes, at which a plain
    // literal would end. The size at 16 is left 0. Chunks start at 40 and their sizes count their
    // own header, so a size of 8 is too small to step over.
    const std::string wave64Prefix =
        Bytes(40).text(0, std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16))
            .text(24, std::string("wave\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 16)).str();
    // A "fmt " chunk of length 4 holds the format and the channels, two bytes each, so the
    // channels are read but the rate behind them is null though its bytes are there. AIFF rates
    // have an exponent word: 0x7FFF is no finite number, 0x7FFE is beyond a double, and in 0xC00E
    // the top bit is the sign. The Ogg page with 255 lacing values has its packet at 27 + 255 =
    // 282. Oktalyzer sample entries take 32 bytes, hence the division. Counts of 65,535 must not
    // keep a walk going where nothing moves on.
    const Case cases[] = {
        {"a wave whose first chunk claims 4 GiB",
         wavePrefix + Bytes(36).text(0, "junk").le32(4, 0xFFFFFFFF).text(8, "fmt ").le32(12, 16).str(), "channels",
         nullptr},
        {"a wave of empty chunks, walked to the end of the read",
         wavePrefix + Bytes(1072).text(0, "junk").text(8, "junk").text(16, "junk").str(), "sample_rate", nullptr},
        {"a wave whose \"fmt \" is shorter than its fields",
         wavePrefix + Bytes(40).text(0, "fmt ").le32(4, 4).le16(8, 1).le16(10, 2).le32(12, 44100).str(), "sample_rate",
         nullptr},
        {"the same, its fields inside it",
         wavePrefix + Bytes(40).text(0, "fmt ").le32(4, 4).le16(8, 1).le16(10, 2).le32(12, 44100).str(), "channels", 2},
        {"a wave of byte rate 0",
         wavePrefix + Bytes(32).text(0, "fmt ").le32(4, 16).le16(8, 1).text(24, "data").le32(28, 1000).str(),
         "duration_seconds", nullptr},
        {"a wave whose data size is 0xFFFFFFFF",
         wavePrefix + Bytes(32).text(0, "fmt ").le32(4, 16).le16(8, 1).le32(16, 1000).text(24, "data")
                          .le32(28, 0xFFFFFFFF).str(),
         "duration_seconds", nullptr},
        {"a compressed wave of rate 0",
         wavePrefix + Bytes(44).text(0, "fmt ").le32(4, 16).le16(8, 2).le32(16, 100).text(24, "fact").le32(28, 4)
                          .le32(32, 1000).text(36, "data").le32(40, 100).str(),
         "duration_seconds", nullptr},
        {"an AU file of 0xFFFFFFFF bytes",
         Bytes(24).text(0, ".snd").be32(4, 24).be32(8, 0xFFFFFFFF).be32(12, 3).be32(16, 8000).be32(20, 1).str(), "duration_seconds",
         nullptr},
        {"an AU file of rate 0", Bytes(24).text(0, ".snd").be32(4, 24).be32(8, 100).be32(12, 3).be32(20, 1).str(),
         "duration_seconds", nullptr},
        {"an AU encoding of no fixed width",
         Bytes(24).text(0, ".snd").be32(4, 24).be32(8, 100).be32(12, 23).be32(16, 8000).be32(20, 1).str(), "duration_seconds",
         nullptr},
        {"an AU file whose 4 GiB of channels do not overflow",
         Bytes(24).text(0, ".snd").be32(4, 24).be32(8, 0xFFFFFFFE).be32(12, 7).be32(16, 0xFFFFFFFF).be32(20, 0xFFFFFFFF).str(),
         "channels", 0xFFFFFFFFu},
        {"a voice file whose header size points past the read",
         Bytes(40).text(0, "Creative Voice File\x1A").le16(20, 0xFFFF).str(), "sample_rate", nullptr},
        {"a voice block of 16 MiB, the next past the read",
         Bytes(40).text(0, "Creative Voice File\x1A").le16(20, 26).u8(26, 2).le24(27, 0xFFFFFF).str(), "sample_rate",
         nullptr},
        {"a CMF text offset past the read", Bytes(40).text(0, "CTMF").le16(4, 0x101).le16(14, 0xFFFF).str(), "title",
         nullptr},
        {"a CMF text with no zero in the read",
         Bytes(40).text(0, "CTMF").le16(4, 0x101).le16(14, 30).text(30, "0123456789").str(), "title", nullptr},
        {"a CMF text of control bytes",
         Bytes(40).text(0, "CTMF").le16(4, 0x101).le16(14, 30).text(30, "\x1b[2J\x07").str(), "title", "←[2J•"},
        {"an AIFF rate that is not a number",
         Bytes(48).text(0, "FORM").text(8, "AIFF").text(12, "COMM").be32(16, 18).be16(28, 0x7FFF).be32(30, 0xC0000000).str(),
         "sample_rate", nullptr},
        {"an AIFF rate that is infinite",
         Bytes(48).text(0, "FORM").text(8, "AIFF").text(12, "COMM").be32(16, 18).be16(28, 0x7FFF).str(), "sample_rate",
         nullptr},
        {"a negative AIFF rate",
         Bytes(48).text(0, "FORM").text(8, "AIFF").text(12, "COMM").be32(16, 18).be16(28, 0xC00E).be32(30, 0xAC440000).str(),
         "sample_rate", nullptr},
        {"an AIFF rate past a double",
         Bytes(48).text(0, "FORM").text(8, "AIFF").text(12, "COMM").be32(16, 18).be16(28, 0x7FFE).be32(30, 0x80000000).str(),
         "sample_rate", nullptr},
        {"an AIFF rate of 0",
         Bytes(48).text(0, "FORM").text(8, "AIFF").text(12, "COMM").be32(16, 18).be32(22, 100).str(), "duration_seconds",
         nullptr},
        {"a FLAC file of no samples in all",
         Bytes(42).text(0, "fLaC").u8(4, 0x80).be24(5, 34).streamInfo(8, 44100, 2, 16, 0).str(), "duration_seconds",
         nullptr},
        {"a FLAC file of rate 0", Bytes(42).text(0, "fLaC").u8(4, 0x80).be24(5, 34).streamInfo(8, 0, 2, 16, 10).str(),
         "duration_seconds", nullptr},
        {"a FLAC file whose first block is no STREAMINFO",
         Bytes(42).text(0, "fLaC").u8(4, 0x84).be24(5, 34).streamInfo(8, 44100, 2, 16, 10).str(), "sample_rate",
         nullptr},
        {"a FLAC STREAMINFO block cut by its own length",
         Bytes(42).text(0, "fLaC").u8(4, 0x80).be24(5, 12).streamInfo(8, 44100, 2, 16, 10).str(), "bits_per_sample",
         nullptr},
        {"an Ogg page of 255 lacing values, all 255",
         Bytes(1084).text(0, "OggS").u8(26, 255).fill(27, 255, 255).text(282, std::string("\x01vorbis", 7)).str(),
         "codec", "vorbis"},
        {"an Ogg page cut inside its lacing values", Bytes(40).text(0, "OggS").u8(26, 200).fill(27, 13, 255).str(),
         "codec", nullptr},
        {"an Ogg packet of another codec",
         Bytes(60).text(0, "OggS").u8(26, 1).u8(27, 30).text(28, "\x80unheard").str(), "codec", nullptr},
        {"an Opus input rate of 0",
         Bytes(47).text(0, "OggS").u8(26, 1).u8(27, 19).text(28, "OpusHead").u8(37, 2).str(), "input_sample_rate",
         nullptr},
        {"a Digitrakker block of 4 GiB before the song's",
         Bytes(128).text(0, "DMDL").text(5, "ME").le32(7, 0xFFFFFFFF).text(11, "IN").le32(13, 91).text(17, "x").str(),
         "title", nullptr},
        {"Digitrakker with no channel switched on",
         Bytes(128).text(0, "DMDL").text(5, "IN").le32(7, 91).fill(70, 32, 0x80).str(), "channels", 0},
        {"an Oktalyzer chunk of 4 GiB", Bytes(64).text(0, "OKTASONG").text(8, "SAMP").be32(12, 0xFFFFFFFF).str(),
         "samples", 0xFFFFFFFFu / 32},
        {"an Oktalyzer mode chunk shorter than its flags",
         Bytes(64).text(0, "OKTASONG").text(8, "CMOD").be32(12, 4).be32(16, 0x00010001).str(), "channels", nullptr},
        {"Scream Tracker 3 counting 65,535 orders",
         Bytes(128).text(0, "x").u8(29, 16).text(44, "SCRM").le16(32, 0xFFFF).str(), "orders", nullptr},
        {"Scream Tracker 3 orders that never end",
         Bytes(128).u8(29, 16).text(44, "SCRM").le16(32, 4).fill(96, 32, 1).str(), "orders", 4},
        {"a Funk Tracker order list with no end", Bytes(300).text(0, "Funk").text(12, "Fk16").fill(17, 256, 200).str(), "orders", 256},
        {"a Funk Tracker order list cut before its end", Bytes(200).text(0, "Funk").text(12, "Fk16").fill(17, 183, 200).str(), "patterns",
         nullptr},
        {"a Funk Tracker tag without digits", Bytes(40).text(0, "Funk").text(12, "Fk**").str(), "channels", nullptr},
        {"another Funk Tracker tag", Bytes(40).text(0, "Funk").text(12, "Fx99").str(), "channels", 8},
        {"a title of 40 bytes with no zero",
         Bytes(128).text(0, "FAR\xFE").text(4, std::string(40, 'T')).text(44, "\r\n\x1A").str(), "title", std::string(40, 'T')},
        {"a module whose offset tables point past its end",
         Bytes(0xC0 + 4 * 3).text(0, "IMPM").le16(0x22, 1).le16(0x24, 2).le32(0xC0, 0xFFFFFFFF)
             .le32(0xC4, 0xFFFFFFF0).le32(0xC8, 100).str(),
         "sample_names", Record::parse("[null,null]")},
        {"a Fast Tracker module whose patterns and instruments never move on",
         Bytes(336).text(0, "Extended Module: ").le32(60, 0).le16(70, 65535).le16(72, 3).le32(60, 0xFFFFFFF0).str(),
         "instrument_names", Record::parse("[null,null,null]")},
        {"a Fast Tracker module whose pattern headers are all of length 0",
         Bytes(400).text(0, "Extended Module: ").le32(60, 276).le16(70, 65535).le16(72, 2).str(),
         "instrument_names", Record::parse("[null,null]")},
        {"a Fast Tracker module whose instruments all claim every sample at one place",
         Bytes(400).text(0, "Extended Module: ").le32(60, 276).le16(72, 65535).le32(336, 29).le16(363, 65535)
             .le32(365, 0).str(),
         "sample_names", nullptr},
        {"a Digitrakker sample list counting more entries than its block holds",
         Bytes(200).text(0, "DMDL").u8(4, 0x11).text(5, "IS").le32(7, 60).u8(11, 2).u8(12, 1).text(13, "Kick").str(),
         "sample_names", nullptr},
        {"a Digitrakker sample of no slot, then one of slot 2",
         Bytes(200).text(0, "DMDL").u8(4, 0x11).text(5, "IS").le32(7, 119).u8(11, 2).text(13, "None").u8(71, 2)
             .text(72, "Kick").str(),
         "sample_names", Record::parse(R"(["","Kick"])")},
        {"a MED expansion pointer of 0xFFFFFFFF", Bytes(52).text(0, "MMD0").be32(32, 0xFFFFFFFF).str(), "title", nullptr},
        {"a MED annotation of 4 GiB",
         Bytes(200).text(0, "MMD0").be32(32, 52).be32(64, 140).be32(68, 0xFFFFFFFF).text(140, "Hello").str(), "message",
         nullptr},
        {"MED instrument entries shorter than a name",
         Bytes(200).text(0, "MMD0").be32(32, 52).be32(72, 140).be16(76, 2).be16(78, 4).text(140, "BassLeadPad").str(),
         "instrument_names", Record::parse(R"(["Bass","Lead"])")},
        {"Farandole patterns whose lengths reach past the file",
         Bytes(869).text(0, "FAR\xFE").text(44, "\r\n\x1A").le16(47, 869).fill(0x165, 512, 0xFF).str(), "sample_names", nullptr},
        {"a Disorder Tracker sample offset at a header of another kind",
         Bytes(200).text(0, "PLM\x1A").u8(4, 96).u8(5, 0x10).u8(92, 1).le32(96, 120).text(120, "PLM\x1A").text(126, "Kick").str(),
         "sample_names", Record::parse("[null]")},
        {"a Wave64 chunk smaller than its own header",
         wave64Prefix + Bytes(64).text(0, "junk").le32(16, 8).str(), "channels", nullptr},
        {"a Wave64 chunk whose size reaches past 2^64",
         wave64Prefix + Bytes(64).text(0, "junk").le32(16, 0xFFFFFFF0).le32(20, 0xFFFFFFFF).str(), "channels", nullptr},
        {"an RF64 file without its ds64 chunk",
         Bytes(64).text(0, "RF64").text(8, "WAVE").text(12, "fmt ").le32(16, 16).le16(20, 1).str(), "expected_size",
         nullptr},
        {"an RF64 size of 2^64 - 1",
         Bytes(64).text(0, "RF64").text(8, "WAVE").text(12, "ds64").le32(16, 28).fill(20, 8, 0xFF).str(),
         "expected_size", nullptr},
        {"an MPEG-4 box of a 64-bit size past its parent",
         Bytes(64).be32(0, 16).text(4, "ftyp").be32(16, 1).text(20, "moov").be32(24, 0xFFFFFFFF).str(), "kind",
         "unknown"},
        {"an MPEG-4 box smaller than its header",
         Bytes(64).be32(0, 16).text(4, "ftyp").be32(16, 4).text(20, "moov").str(), "kind", "unknown"},
        {"an MPEG-4 movie whose track's boxes are all of size 0",
         Bytes(64).be32(0, 16).text(4, "ftyp").text(8, "M4A ").be32(16, 48).text(20, "moov").be32(24, 40)
             .text(28, "trak").text(36, "mdia").str(),
         "brand", "M4A"},
        {"an MPEG-4 file with no movie", Bytes(64).be32(0, 16).text(4, "ftyp").text(8, "heic").str(), "kind",
         "unknown"},
        {"an ID3v2 frame whose size reaches past its tag",
         Bytes(64).text(0, "ID3").u8(3, 3).u8(9, 20).text(10, "TIT2").be32(14, 1000).text(21, "Title").str(), "kind",
         "unknown"},
        {"an ID3v2 tag whose size reaches past the file, over MPEG frames",
         Bytes(834).text(0, "ID3").u8(3, 3).u8(6, 0x7F).be32(417, 0xFFFB9064).str(), "kind", "unknown"},
        {"a Vorbis comment count of 2^32 - 1",
         Bytes(8).text(0, "fLaC").be24(5, 34).str() + Bytes(34).streamInfo(0, 44100, 2, 16, 10).str() +
             Bytes(4).u8(0, 0x84).be24(1, 20).str() + Bytes(20).le32(0, 0).le32(4, 0xFFFFFFFF).le32(8, 100).str(),
         "title", nullptr},
        {"a Vorbis comment vendor longer than its block",
         Bytes(8).text(0, "fLaC").be24(5, 34).str() + Bytes(34).streamInfo(0, 44100, 2, 16, 10).str() +
             Bytes(4).u8(0, 0x84).be24(1, 8).str() + Bytes(8).le32(0, 0xFFFFFFF0).str(),
         "artist", nullptr},
        {"a RIFF INFO item longer than its list",
         wavePrefix + Bytes(40).text(0, "LIST").le32(4, 20).text(8, "INFO").text(12, "INAM").le32(16, 0xFFFFFF00)
                          .text(20, "Name").str(),
         "title", nullptr},
        {"a MIDI delta of five bytes",
         Bytes(14).text(0, "MThd").be32(4, 6).be16(10, 1).be16(12, 96).str() +
             Bytes(16).text(0, "MTrk").be32(4, 8).fill(8, 5, 0x81).str(),
         "duration_seconds", nullptr},
        {"a MIDI meta event longer than its track",
         Bytes(14).text(0, "MThd").be32(4, 6).be16(10, 1).be16(12, 96).str() +
             Bytes(16).text(0, "MTrk").be32(4, 8).text(8, "\x00\xFF\x01\x7F").str(),
         "duration_seconds", nullptr},
        {"MIDI data with no status to run on",
         Bytes(14).text(0, "MThd").be32(4, 6).be16(10, 1).be16(12, 96).str() +
             Bytes(16).text(0, "MTrk").be32(4, 8).text(8, "\x00\x3C\x40").str(),
         "duration_seconds", nullptr},
        {"a MIDI track longer than the file",
         Bytes(14).text(0, "MThd").be32(4, 6).be16(10, 1).be16(12, 96).str() +
             Bytes(16).text(0, "MTrk").be32(4, 0xFFFFFFF0).str(),
         "duration_seconds", nullptr},
        {"a Delusion message chunk of its first byte alone",
         Bytes(100).text(0, "DDMF").u8(4, 8).text(66, "CMSG").le32(70, 1).str(), "message", nullptr},
    };
    for (const Case& c : cases) {
        const Record record = recordOf(c.bytes);
        // A missing key must not pass for null. It is reported with the whole record, and the loop
        // goes on to the next case without looking the key up.
        if (!record.contains(c.key)) {
            ADD_FAILURE() << c.what << ": " << record;
            continue;
        }
        EXPECT_EQ(record[c.key], c.expected) << c.what << ": " << record;
        // Names and titles can hold any bytes, and the line must still be valid JSON. accept()
        // returns false for bad text and doesn't throw, so the failure can name its case.
        EXPECT_TRUE(Record::accept(recordLine(record))) << c.what;
    }
}

}  // namespace
}  // namespace modpeek

namespace modpeek {
namespace {

// The manual page names every kind a record can have and every key of every kind.
TEST(ScanFormatsTest, TheManualPageListsEveryKindAndKey) {
    // The path comes from a macro that the build has to define.
    std::ifstream file(MODPEEK_SCAN_MANUAL);
    // Without the manual each word below would fail, so the test ends here with the path it tried.
    ASSERT_TRUE(file) << MODPEEK_SCAN_MANUAL;
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    const std::string manual((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A word counts as listed only in one of three forms of the page's markup: in bold inside a
    // line, alone on a bold line, or at the start of a line with a tab after it. The marks on both
    // sides matter: "size" is not found merely because "expected_size" is there.
    const auto listed = [&](const std::string& word) {
        return manual.find("\\fB" + word + "\\fR") != std::string::npos ||
               manual.find("\n.B " + word + "\n") != std::string::npos ||
               manual.find("\n" + word + "\t") != std::string::npos;
    };
    // The three signatures and the empty file are added by hand, so that the kinds and keys of
    // such bare files are looked up along with those of the fixtures.
    std::vector<std::string> files = {"IMPM", "IMPS", "IMPI", ""};
    for (const KindFixture& fixture : kindFixtures()) files.push_back(fixture.bytes);
    for (const std::string& bytes : files) {
        const Record record = recordOf(bytes);
        EXPECT_TRUE(listed(record["kind"].get<std::string>())) << record["kind"];
        for (const auto& [key, value] : record.items()) {
            // These three keys are passed over; the value of the kind has been looked up just
            // above.
            if (key != "path" && key != "format" && key != "kind") {
                EXPECT_TRUE(listed(key)) << record["kind"] << " " << key;
            }
        }
    }
    // The table is walked as well, so that a kind added there without a fixture still fails until
    // the manual names it.
    for (const KindDescriptor* const kind : kindTable()) EXPECT_TRUE(listed(std::string(kind->kind))) << kind->kind;
}

}  // namespace
}  // namespace modpeek
