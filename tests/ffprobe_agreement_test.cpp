// A media tool's reading of the same fixtures: ffprobe, which reads each container by its own
// rules, gives the rates, channels, durations and tags that the records hold. Where its rules
// differ, the fixtures keep out of its way (an ADTS stream it times from its bitrate, which a
// stream of frames that are alike gives exactly): it counts an ID3v1 tag among a constant bitrate's
// audio, joins a Vorbis comment given twice with ";", times Creative Voice files by their
// packets, counts an Opus stream's pre-skip in its length, rounds an AIFF rate such as 22,050.5 to a whole number before it divides by it,
// takes an unsynchronised ID3v2.3 frame's size as the bytes stored rather than the bytes the
// frame holds (the version's own rule, which other readers follow), and gives no duration for a
// file cut inside its data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fixtures.h"
#include "format_fixtures.h"
#include "scan/examine/record.h"

namespace modpeek {
namespace {

using testing::kindFixture;
using testing::TempDir;

// What ffprobe says of the file as a whole, and of its first stream; empty where it says nothing.
const Record& member(const Record& object, const std::string& key) {
    static const Record none = Record::object();
    return object.is_object() && object.contains(key) ? object[key] : none;
}

const Record& firstStream(const Record& probe) {
    static const Record none = Record::object();
    const Record& streams = member(probe, "streams");
    return streams.is_array() && !streams.empty() ? streams[0] : none;
}

// A tag of ffprobe's, whatever the case of its key, the first of the values it joined.
std::optional<std::string> tagOf(const Record& probe, const std::string& key) {
    for (const Record* tags : {&member(member(probe, "format"), "tags"), &member(firstStream(probe), "tags")}) {
        if (!tags->is_object()) continue;
        for (const auto& [name, value] : tags->items()) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower == key) return value.get<std::string>().substr(0, value.get<std::string>().find(';'));
        }
    }
    return std::nullopt;
}

TEST(FfprobeAgreementTest, AMediaToolReadsTheSameRatesChannelsDurationsAndTags) {
    const TempDir dir;
    const char* const names[] = {"sound.aiff", "named.aiff", "sound.au",   "long.rf64",  "info.wav",
                                 "layer1.mp1", "layer2.mp2", "tags22.mp3", "tags24.mp3", "sound.flac",
                                 "tagged.flac", "tags.flac", "song.m4a",   "tagged.m4a", "tagged.opus",
                                 "mono.m4a",   "id3.aiff",  "utf8.wav",   "unflagged.opus", "contradicts.wav",
                                 "cut.wav",    "ima4.aifc",  "blank-ended.opus", "cut-extensible.wav", "bare.aac",
                                 "tagged.aac", "song.wv",     "song.caf",   "aac.caf",    "song.webm"};
    for (const char* name : names) {
        const testing::KindFixture& fixture = kindFixture(name);
        const std::string path = dir.write(fixture.name, fixture.bytes);
        const testing::Process probe = testing::runExecutable(
            {"-v", "quiet", "-of", "json", "-show_entries", "format=duration:format_tags:stream=sample_rate,channels:stream_tags",
             path},
            {.program = "ffprobe", .native = true});
        ASSERT_EQ(probe.status, 0) << "ffprobe is needed: " << probe.errors;
        const Record reading = Record::parse(probe.output);
        const Record whole = testing::recordOf(fixture.bytes, path);
        const auto record = [&](const std::string& key) { return whole.value(key, Record()); };
        int compared = 0;
        const Record& stream = firstStream(reading);
        const Record& format = member(reading, "format");
        // A rate of 0 is one its decoder could not tell, as of AAC frames that hold no sound.
        if (stream.contains("sample_rate") && stream["sample_rate"] != "0" && !record("sample_rate").is_null()) {
            EXPECT_EQ(std::stoll(stream["sample_rate"].get<std::string>()), record("sample_rate")) << name;
            ++compared;
        }
        if (stream.contains("channels") && !record("channels").is_null()) {
            EXPECT_EQ(stream["channels"], record("channels")) << name;
            ++compared;
        }
        if (format.contains("duration")) {
            // ffprobe prints six decimals, the records three; MPEG audio it may time to a frame either way, and Opus it
            // times with the pre-skip, 312 samples here, left in.
            // AAC in CAF it times with the encoder's priming and remainder frames, 2,112 and 892.
            const double frame = record("kind") == "mpeg-audio-file"  ? 1152.0 / record("sample_rate").get<double>()
                                 : record("codec") == "opus" ? 312.0 / 48000
                                 : record("kind") == "caf-file" && record("codec") == "aac" ? (2112.0 + 892) / 44100
                                                             : 0;
            ASSERT_TRUE(record("duration_seconds").is_number()) << name << ": " << whole;
            EXPECT_NEAR(std::stod(format["duration"].get<std::string>()), record("duration_seconds").get<double>(),
                        0.0005 + frame)
                << name;
            ++compared;
        }
        for (const std::string key : {"title", "artist", "album", "date"}) {
            const std::optional<std::string> tag = tagOf(reading, key);
            if (!tag) continue;
            EXPECT_EQ(record(key), *tag) << name << " " << key;
            ++compared;
        }
        EXPECT_GE(compared, 2) << name << ": ffprobe says " << probe.output;
    }
}

}  // namespace
}  // namespace modpeek
