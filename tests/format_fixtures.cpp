#include "format_fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace modpeek::testing {

namespace {

// The first read takes at most 1,084 bytes, as the scan's does; the rest of the bytes are the
// file past it.
Record recordOfFile(const std::string& bytes, std::string_view path, std::uint64_t fileSize, bool play = false) {
    const std::span all(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    MemoryFile file(all);
    RecordContext context;
    context.play = play;
    context.workers = play ? &workers() : nullptr;
    context.fileName = path;
    return Record::parse(
        fileRecordLine(path, all.first(std::min<std::size_t>(all.size(), FileStart::kSize)), fileSize, &file, context));
}

}  // namespace

WorkerPool& workers() {
    static WorkerPool pool([] {
        WorkerSettings settings;
        settings.program = MODPEEK_WORKER_EXECUTABLE;
        settings.most = 4;
        // An emulator takes ten times as long, and more on a busy machine.
        if (!std::string_view(MODPEEK_TEST_EMULATOR).empty()) settings.seconds = 120;
        return settings;
    }());
    return pool;
}

Record recordOf(const std::string& bytes, std::string_view path) { return recordOfFile(bytes, path, bytes.size()); }
Record recordOf(const std::string& bytes, std::uint64_t fileSize) { return recordOfFile(bytes, "file", fileSize); }
Record playedRecordOf(const std::string& bytes, std::string_view path) {
    return recordOfFile(bytes, path, bytes.size(), true);
}

Record valuesFrom(const Record& record, const std::string& from) {
    Record values = Record::object();
    bool on = false;
    for (const auto& [key, value] : record.items()) {
        on = on || key == from;
        if (on && key != "made_by") values[key] = value;
    }
    return values;
}

Bytes& Bytes::text(std::size_t at, std::string_view text) {
    if (bytes_.size() < at + text.size()) bytes_.resize(at + text.size(), '\0');
    bytes_.replace(at, text.size(), text);
    return *this;
}

Bytes& Bytes::fill(std::size_t at, std::size_t count, std::uint8_t value) {
    return text(at, std::string(count, static_cast<char>(value)));
}

Bytes& Bytes::put(std::size_t at, std::uint32_t value, int width, bool bigEndian) {
    std::string field(static_cast<std::size_t>(width), '\0');
    for (int i = 0; i < width; ++i) {
        field[static_cast<std::size_t>(bigEndian ? width - 1 - i : i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return text(at, field);
}

Bytes& Bytes::streamInfo(std::size_t at, std::uint32_t rate, int channels, int bits, std::uint64_t samples) {
    le16(at, 0).be16(at, 4096).be16(at + 2, 4096).be24(at + 4, 14).be24(at + 7, 8000);
    be24(at + 10, rate << 4 | static_cast<std::uint32_t>(channels - 1) << 1 | static_cast<std::uint32_t>(bits - 1) >> 4);
    u8(at + 13, (static_cast<std::uint32_t>(bits - 1) << 4 & 0xF0) | static_cast<std::uint32_t>(samples >> 32 & 0x0F));
    return be32(at + 14, static_cast<std::uint32_t>(samples));
}

std::string mp4Box(std::string_view type, const std::string& content) {
    return Bytes(8).be32(0, static_cast<std::uint32_t>(8 + content.size())).text(4, type).str() + content;
}

namespace {

// Ogg's page checksum: CRC-32 of polynomial 0x04C11DB7, bits taken from the top, of the whole
// page with its checksum field zero.
std::uint32_t oggChecksum(std::string_view page) {
    std::uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Every page of an Ogg fixture with its checksum, as players check it; bytes between pages are
// passed over.
std::string withOggChecksums(std::string file) {
    for (std::size_t at = file.find("OggS"); at != std::string::npos && at + 27 <= file.size();
         at = file.find("OggS", at + 1)) {
        const auto segments = static_cast<unsigned char>(file[at + 26]);
        if (at + 27 + segments > file.size()) break;
        std::size_t length = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) length += static_cast<unsigned char>(file[at + 27 + i]);
        if (at + length > file.size()) break;
        file.replace(at + 22, 4, 4, '\0');
        const std::uint32_t crc = oggChecksum(std::string_view(file).substr(at, length));
        for (int i = 0; i < 4; ++i) file[at + 22 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i) & 0xFF);
    }
    return file;
}

// CRC-32 as zip, gzip and XZ keep it.
std::uint32_t crc32Of(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string le32Bytes(std::uint32_t value) { return Bytes(4).le32(0, value).str(); }

// A gzip file of the data in one stored deflate block, its name in the header.
std::string gzipOf(std::string_view name, std::string_view data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    return Bytes(10).text(0, "\x1F\x8B\x08\x08").u8(9, 3).str() + std::string(name) + '\0' +
           Bytes(5).u8(0, 1).le16(1, size).le16(3, ~size & 0xFFFF).str() + std::string(data) +
           le32Bytes(crc32Of(data)) + le32Bytes(size);
}

// An XZ stream of no blocks: its header (the CRC-64 check), an empty index and the footer.
std::string emptyXz() {
    const std::string flags("\x00\x04", 2);
    const std::string index(4, '\0');
    const std::string footerFields = le32Bytes(static_cast<std::uint32_t>((index.size() + 4) / 4 - 1)) + flags;
    return std::string("\xFD" "7zXZ\0", 6) + flags + le32Bytes(crc32Of(flags)) + index + le32Bytes(crc32Of(index)) +
           le32Bytes(crc32Of(footerFields)) + footerFields + "YZ";
}

// A Zstandard frame of one raw block, its content size stated in `sizeWidth` bytes.
std::string zstdOf(std::string_view data, int sizeWidth) {
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::string header = sizeWidth == 1 ? Bytes(2).u8(0, 0x20).u8(1, size).str()
                                              : Bytes(3).u8(0, 0x60).le16(1, size - 256).str();
    return "\x28\xB5\x2F\xFD" + header + Bytes(3).le24(0, size << 3 | 1).str() + std::string(data);
}

}  // namespace

std::string tarOfOne(std::string_view name, std::string_view data) {
    Bytes header(512);
    header.text(0, name).text(100, "0000644").text(108, "0000000").text(116, "0000000");
    char size[12];
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(data.size()));
    header.text(124, size).text(136, "00000000000").text(148, "        ").u8(156, '0');
    header.text(257, std::string_view("ustar\0" "00", 8));
    unsigned sum = 0;
    for (const char byte : header.str()) sum += static_cast<unsigned char>(byte);
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    header.text(148, std::string_view(checksum, 7));
    const std::size_t padded = (data.size() + 511) / 512 * 512;
    return header.str() + std::string(data) + std::string(padded - data.size(), '\0') + std::string(1024, '\0');
}

namespace {

// CRC-16 as LHA keeps it: the polynomial 0x8005, its bits reflected, from 0.
std::uint32_t crc16Of(std::string_view bytes) {
    std::uint32_t crc = 0;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// An LHA archive of one member at header level 0: the header's size past its first two bytes
// and their sum, "-lh0-" (stored), the sizes, time, attribute, level, the name after its
// length, the data's CRC-16, then the data and the zero byte that ends the archive.
std::string lhaOfOne(std::string_view name, std::string_view data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameLength = static_cast<std::uint32_t>(name.size());
    std::string header = Bytes(22).u8(0, 22 + nameLength).text(2, "-lh0-").le32(7, size).le32(11, size)
                             .le32(15, 0x5A210000).u8(19, 0x20).u8(21, nameLength).str() +
                         std::string(name) + Bytes(2).le16(0, crc16Of(data)).str();
    unsigned sum = 0;
    for (std::size_t i = 2; i < header.size(); ++i) sum += static_cast<unsigned char>(header[i]);
    header[1] = static_cast<char>(sum & 0xFF);
    return header + std::string(data) + std::string(1, '\0');
}

void addArchiveFixtures(std::vector<KindFixture>& f) {
    const std::string module = "IMPM" + std::string(60, '\0');
    f.push_back({"member.zip", zipOfOne("song.it", module, "Made by hand"), "ZIP Archive", "zip-archive",
                 R"({"members":1})", 40, {}});
    // The name is Latin-1, as gzip's format has it, not UTF-8.
    f.push_back({"song.it.gz", gzipOf("Gr\xFC\xDF.it", module), "gzip File", "gzip-file",
                 R"({"original_name":"Grüß.it"})", 12, {}});
    f.push_back({"empty.bz2", std::string("BZh9\x17\x72\x45\x38\x50\x90\0\0\0\0", 14), "bzip2 File",
                 "bzip2-file", "{}", 0, {}});
    f.push_back({"empty.xz", emptyXz(), "XZ File", "xz-file", R"({"check":"crc64"})", 0, {}});
    f.push_back({"song.it.zst", zstdOf(module, 1), "Zstandard File", "zstd-file", R"({"uncompressed_size":64})", 5,
                 {}});
    f.push_back({"long.zst", zstdOf(std::string(300, 'x'), 2), "Zstandard File", "zstd-file",
                 R"({"uncompressed_size":300})", 0, {}});
    f.push_back({"song.lzh", lhaOfOne("song.it", module), "LHA Archive", "lha-archive", "{}", 0, {}});
    // The signature, version 0.4, then the start header's CRC, the next header's offset, size
    // and CRC: here none.
    f.push_back({"empty.7z", Bytes(32).text(0, "7z\xBC\xAF\x27\x1C").u8(7, 4).str(), "7z Archive", "7z-archive",
                 "{}", 0, {}});
    f.push_back({"old.rar", std::string("Rar!\x1A\x07\x00", 7) + std::string(13, '\0'), "RAR Archive",
                 "rar-archive", R"({"format_version":4})", 0, {}});
    f.push_back({"new.rar", std::string("Rar!\x1A\x07\x01\x00", 8) + std::string(12, '\0'), "RAR Archive",
                 "rar-archive", R"({"format_version":5})", 0, {}});
    f.push_back({"member.tar", tarOfOne("song.it", module), "tar Archive", "tar-archive", "{}", 0, {}});
}

std::vector<KindFixture> makeFixtures() {
    std::vector<KindFixture> f;

    f.push_back({"song.xm",
                 Bytes(336).text(0, "Extended Module: ").text(17, "Song Title          ").u8(37, 0x1A)
                     .text(38, "FastTracker v2.00   ").le16(58, 0x0104).le32(60, 276).le16(64, 12).le16(66, 2)
                     .le16(68, 8).le16(70, 10).le16(72, 5).le16(74, 1).le16(76, 6).le16(78, 125).str(),
                 "Fast Tracker module", "fast-tracker-module",
                 R"({"title":"Song Title","tracker_name":"FastTracker v2.00","format_version":260,"orders":12,
                     "restart_position":2,"channels":8,"patterns":10,"instruments":5,"linear_frequencies":true,
                     "initial_speed":6,"initial_tempo":125,"instrument_names":[null,null,null,null,null],
                     "sample_names":null,"tracker":"FastTracker v2.00","expected_size":null,"truncated":true})",
                 69, {"title", "tracker_name", "format_version", "orders", "restart_position", "tracker"}});

    // Two patterns after the header's 276 bytes (one of five packed bytes), then an instrument
    // of two samples (its header of 263 bytes, two sample headers of 40, their 150 bytes of data)
    // and one of none.
    f.push_back({"named.xm",
                 Bytes(881).text(0, "Extended Module: ").text(17, "Named").u8(37, 0x1A)
                     .text(38, "FastTracker v2.00   ").le16(58, 0x0104).le32(60, 276).le16(64, 1)
                     .le16(68, 4).le16(70, 2).le16(72, 2).le16(74, 1).le16(76, 6).le16(78, 125)
                     .le32(336, 9).le16(341, 64).le16(343, 5).le32(350, 9).le16(355, 1)
                     .le32(359, 263).text(363, "Lead").le16(386, 2).le32(388, 40)
                     .le32(622, 100).text(640, "Saw").le32(662, 50).text(680, std::string("Square\x01", 7))
                     .le32(852, 29).text(856, "Empty").str(),
                 "Fast Tracker module", "fast-tracker-module",
                 R"({"title":"Named","tracker_name":"FastTracker v2.00","format_version":260,"orders":1,
                     "restart_position":0,"channels":4,"patterns":2,"instruments":2,"linear_frequencies":true,
                     "initial_speed":6,"initial_tempo":125,"instrument_names":["Lead","Empty"],
                     "sample_names":["Saw","Square\u263a"],"tracker":"FastTracker v2.00","expected_size":881,"truncated":false})",
                 0, {}});

    // A module whose song message and instrument and sample headers lie past the first read,
    // where the offset tables after its three orders point; in instrument mode. ModPlug Tracker
    // 1.00a5 saved it: Impulse Tracker 2.14's IDs, and the reserved field left zero.
    f.push_back({"message.it",
                 Bytes(4100).text(0, "IMPM").text(4, "Tables").le16(0x20, 3).le16(0x22, 2).le16(0x24, 2)
                     .le16(0x28, 0x0214).le16(0x2A, 0x0200).le16(0x2C, 4).le16(0x2E, 1).u8(0x30, 128).u8(0x31, 48)
                     .u8(0x32, 6).u8(0x33, 125).u8(0x34, 128).le16(0x36, 16).le32(0x38, 4000).fill(0x40, 16, 32)
                     .text(0xC0, std::string("\x00\x01\xFF", 3)).le32(0xC3, 2000).le32(0xC7, 2554)
                     .le32(0xCB, 3200).le32(0xCF, 3280).text(2000, "IMPI").text(2032, "Lead").text(2554, "IMPI")
                     .text(2586, "Pad").text(3200, "IMPS").text(3220, "Kick").text(3280, "IMPS").text(3300, "Snare")
                     .text(4000, "Hello\rWorld\rBye").str(),
                 "Impulse Tracker 2", "impulse-tracker-module",
                 R"({"title":"Tables","orders":2,"instruments":2,"samples":2,"patterns":0,"tracker_version":532,
                     "compatible_version":512,"global_volume":128,"mix_volume":48,"initial_speed":6,
                     "initial_tempo":125,"panning_separation":128,
                     "channel_pan":[32,32,32,32,32,32,32,32,32,32,32,32,32,32,32,32],
                     "instrument_names":["Lead","Pad"],"sample_names":["Kick","Snare"],
                     "message":"Hello\nWorld\nBye","tracker":"ModPlug Tracker 1.00a5",
                     "expected_size":4016,"truncated":false})",
                 0, {}});

    f.push_back({"strings.xi",
                 Bytes(298).text(0, "Extended Instrument: ").text(21, "Strings").u8(43, 0x1A)
                     .text(44, "FastTracker v2.00   ").le16(64, 0x0102).str(),
                 "Fast Tracker Instrument", "fast-tracker-instrument",
                 R"({"name":"Strings","tracker_name":"FastTracker v2.00","format_version":258})",
                 63, {"name"}});

    // Three instruments, whose parapointers after the six orders point to 0x500, 0x550 and
    // 0x5A0, past the first read: a sample, an empty slot and an AdLib instrument.
    f.push_back({"song.s3m",
                 Bytes(1520).le16(102, 0x50).le16(104, 0x55).le16(106, 0x5A)
                     .u8(0x500, 1).text(0x501, "KICK.SMP").text(0x530, "Kick drum").text(0x54C, "SCRS")
                     .u8(0x5A0, 2).text(0x5A1, "ORGAN.INS").text(0x5D0, std::string("Organ\x01", 6)).text(0x5EC, "SCRI")
                     .text(0, "Scream song").u8(28, 0x1A).u8(29, 16).le16(32, 6).le16(34, 3).le16(36, 2)
                     .le16(40, 0x1320).le16(42, 2).text(44, "SCRM").u8(48, 64).u8(49, 6).u8(50, 125).u8(51, 0xB0)
                     .u8(53, 252).text(64, std::string("\x00\x01\x02\x03\x10", 5)).fill(69, 27, 255)
                     .text(96, std::string("\x00\x01\x00\xFF\xFF\xFF", 6)).str(),
                 "Scream Tracker III Module", "scream-tracker-3-module",
                 R"({"title":"Scream song","orders":3,"instruments":3,"patterns":2,"tracker_version":4896,
                     "global_volume":64,"initial_speed":6,"initial_tempo":125,"master_volume":48,"stereo":true,
                     "channels":5,"sample_names":["Kick drum","","Organ\u263a"],
                     "sample_file_names":["KICK.SMP","","ORGAN.INS"],"tracker":"Scream Tracker 3.20",
                     "expected_size":1520,"truncated":false})",
                 101, {"title", "instruments", "patterns", "tracker_version", "tracker", "global_volume", "initial_speed",
                       "initial_tempo", "master_volume", "stereo", "channels"}});

    // The whole header, its order, tempo and break lists all zero; no sample list after it.
    f.push_back({"tune.669",
                 Bytes(0x1F1).text(0, "if").text(2, "Line one").text(38, "Line two   ").u8(110, 4).u8(111, 3)
                     .u8(112, 1).str(),
                 "669 Module", "composer-669-module",
                 R"({"message":"Line one\nLine two\n","samples":4,"patterns":3,"loop_order":1,
                     "sample_names":null,"expected_size":null,"truncated":true})",
                 0, {}});  // its kind needs the whole header

    // Two samples of 100 and 50 bytes, whose list follows the 0x1F1-byte header, and one
    // pattern: 0x1F1 + 50 + 0x600 + 150 bytes.
    f.push_back({"named.669",
                 Bytes(0x1F1 + 50 + 0x600 + 150).text(0, "if").text(2, "Two samples").u8(110, 2).u8(111, 1)
                     .text(0x1F1, "BASS.SAM").le32(0x1F1 + 13, 100).text(0x1F1 + 25, "LEAD.SAM")
                     .le32(0x1F1 + 38, 50).str(),
                 "669 Module", "composer-669-module",
                 R"({"message":"Two samples\n\n","samples":2,"patterns":1,"loop_order":0,
                     "sample_names":["BASS.SAM","LEAD.SAM"],"expected_size":2233,"truncated":false})",
                 0, {}});

    f.push_back({"tune-ext.669",
                 Bytes(0x1F1).text(0, "JN").text(2, std::string(36, 'a')).text(38, "b").text(74, "c").u8(110, 64)
                     .u8(111, 128).u8(112, 0).str(),
                 "669 Extended Module", "composer-669-extended-module",
                 R"({"message":")" + std::string(36, 'a') + R"(\nb\nc","samples":64,"patterns":128,"loop_order":0,)"
                 R"("sample_names":null,"expected_size":null,"truncated":true})",
                 0, {}});  // its kind needs the whole header

    f.push_back({"tune.far",
                 Bytes(98).text(0, "FAR\xFE").text(4, "Farandole tune").text(44, "\r\n\x1A").le16(47, 49)
                     .u8(49, 0x10).fill(50, 8, 1).u8(75, 4).str(),
                 "Farandole Composer Module", "farandole-module",
                 R"({"title":"Farandole tune","format_version":16,"channels":8,"default_tempo":4,"message":null,
                     "sample_names":null})",
                 60, {"title", "format_version"}});

    // A song text of two lines of 132 characters after the header, then the order list, the
    // pattern lengths, one pattern and a sample map of no sample.
    f.push_back({"text.far",
                 Bytes(98 + 264 + 256 + 3 + 512 + 4098 + 8).text(0, "FAR\xFE").text(4, "Farandole text")
                     .text(44, "\r\n\x1A").le16(47, 98 + 264 + 256 + 3 + 512).u8(49, 0x10).fill(50, 16, 1)
                     .le16(0x60, 264).text(0x62, "Line one" + std::string(124, ' ') + "Line two")
                     .fill(0x62 + 264 + 1, 255, 255).u8(0x62 + 264 + 256, 1).u8(0x62 + 264 + 257, 1)
                     .le16(0x62 + 264 + 259, 4098).u8(98 + 264 + 256 + 3 + 512 + 1, 4).str(),
                 "Farandole Composer Module", "farandole-module",
                 R"({"title":"Farandole text","format_version":16,"channels":16,"default_tempo":0,
                     "message":"Line one\nLine two","sample_names":[]})",
                 0, {}});

    // No song text, one pattern of 64 rows, then a map of slots 1 and 3 in use and their
    // samples of 100 and 50 bytes.
    f.push_back({"named.far",
                 Bytes(869 + 4098 + 8 + 48 + 100 + 48 + 50).text(0, "FAR\xFE").text(4, "Farandole names")
                     .text(44, "\r\n\x1A").le16(47, 869).u8(49, 0x10).fill(50, 4, 1).fill(0x62 + 1, 255, 255)
                     .u8(0x162, 1).u8(0x163, 1).le16(0x165, 4098).u8(869, 64).u8(869 + 4098, 5)
                     .text(869 + 4098 + 8, "Bass").le32(869 + 4098 + 8 + 32, 100).u8(869 + 4098 + 8 + 37, 64)
                     .text(869 + 4098 + 8 + 148, "Lead").le32(869 + 4098 + 8 + 148 + 32, 50)
                     .u8(869 + 4098 + 8 + 148 + 37, 64).str(),
                 "Farandole Composer Module", "farandole-module",
                 R"({"title":"Farandole names","format_version":16,"channels":4,"default_tempo":0,"message":null,
                     "sample_names":["Bass","","Lead"]})",
                 0, {}});

    // A message block before the song's "IN" block: the walk passes over it.
    f.push_back({"song.mdl",
                 Bytes(113).text(0, "DMDL").u8(4, 0x11).text(5, "ME").le32(7, 5).text(11, "hello")
                     .text(16, "IN").le32(18, 91).text(22, "Digi song").text(54, "Composer").le16(74, 10)
                     .le16(76, 1).u8(78, 255).u8(79, 6).u8(80, 125).fill(81, 6, 0x40).fill(87, 26, 0x80).str(),
                 "Digitrakker II Module", "digitrakker-module",
                 R"({"format_version":17,"title":"Digi song","composer":"Composer","orders":10,
                     "restart_position":1,"global_volume":255,"initial_speed":6,"initial_tempo":125,"channels":6,
                     "message":"hello","sample_names":null})",
                 80, {"format_version", "title", "composer", "orders", "restart_position", "global_volume",
                      "initial_speed", "message"}});

    // The song's samples, past a track block that ends beyond the first read: the samples of
    // slots 1 and 3, as version 1.1 keeps them. It keeps no message.
    f.push_back({"named.mdl",
                 Bytes(11 + 91 + 6 + 17 + 6 + 2000 + 6 + 1 + 2 * 59).text(0, "DMDL").u8(4, 0x11).text(5, "IN")
                     .le32(7, 91).text(11, "Digi names").le16(63, 1).u8(67, 255).u8(68, 6).u8(69, 125)
                     .fill(70, 4, 0x40).fill(74, 28, 0x80).text(102, "PN").le32(104, 17)
                     .text(108, "Pattern one").text(125, "TR").le32(127, 2000).text(2131, "IS").le32(2133, 119)
                     .u8(2137, 2).u8(2138, 1).text(2139, "Kick").text(2171, "KICK.SMP").u8(2197, 3)
                     .text(2198, "Snare").text(2230, "SNARE.SM").str(),
                 "Digitrakker II Module", "digitrakker-module",
                 R"({"format_version":17,"title":"Digi names","composer":"","orders":1,"restart_position":0,
                     "global_volume":255,"initial_speed":6,"initial_tempo":125,"channels":4,
                     "message":null,"sample_names":["Kick","","Snare"]})",
                 0, {}});

    f.push_back({"song.dmf",
                 Bytes(66).text(0, "DDMF").u8(4, 8).text(5, "XTRACKER").text(13, "Delusion song")
                     .text(43, "Composer").str(),
                 "Delusion Digital Music File", "delusion-digital-music-file",
                 R"({"format_version":8,"tracker_name":"XTRACKER","title":"Delusion song","composer":"Composer",
                     "message":null})",
                 50, {"format_version", "tracker_name", "title"}});

    // A message of two lines of 40 characters, after the chunk's first byte.
    f.push_back({"named.dmf",
                 Bytes(66 + 8 + 81 + 8).text(0, "DDMF").u8(4, 8).text(5, "XTRACKER").text(13, "Delusion names")
                     .text(66, "CMSG").le32(70, 81).text(75, "Line one").text(115, "Line two").text(155, "ENDE").str(),
                 "Delusion Digital Music File", "delusion-digital-music-file",
                 R"({"format_version":8,"tracker_name":"XTRACKER","title":"Delusion names","composer":"",
                     "message":"Line one\nLine two"})",
                 0, {}});

    f.push_back({"song.ult",
                 Bytes(64).text(0, "MAS_UTrack_V004").text(15, "Ultra song").str(),
                 "Ultra Tracker Module", "ultra-tracker-module",
                 R"({"format_version":4,"title":"Ultra song","message":null,"sample_names":[],
                     "sample_file_names":[],"tracker":"UltraTracker 1.6"})",
                 40, {"format_version", "tracker"}});

    // Two lines of song text, then two samples of 66 bytes each, as version 4 keeps them.
    f.push_back({"named.ult",
                 Bytes(48 + 64 + 1 + 2 * 66 + 256 + 2).text(0, "MAS_UTrack_V004").text(15, "Named").u8(47, 2)
                     .text(48, "Greetings to").text(80, "everyone").u8(112, 2).text(113, "Bass").text(145, "BASS.WAV")
                     .text(179, "Lead").text(211, "LEAD.WAV").str(),
                 "Ultra Tracker Module", "ultra-tracker-module",
                 R"({"format_version":4,"title":"Named","message":"Greetings to\neveryone",
                     "sample_names":["Bass","Lead"],"sample_file_names":["BASS.WAV","LEAD.WAV"],
                     "tracker":"UltraTracker 1.6"})",
                 0, {}});

    // The sample list's data lies past the read: its length alone counts the samples.
    f.push_back({"song.okt",
                 Bytes(40).text(0, "OKTASONG").text(8, "CMOD").be32(12, 8).be16(16, 0).be16(18, 1).be16(20, 0)
                     .be16(22, 1).text(24, "SAMP").be32(28, 36 * 32).str(),
                 "Oktalyzer Module", "oktalyzer-module",
                 R"({"channels":6,"samples":36,"sample_names":null,"expected_size":null,"truncated":null})",
                 30, {"channels"}});

    // A list of 36 samples, as the tracker writes it, after the channel modes: it ends past the
    // first read, and its last entry's name with it.
    f.push_back({"named.okt",
                 Bytes(24 + 8 + 36 * 32).text(0, "OKTASONG").text(8, "CMOD").be32(12, 8).text(24, "SAMP")
                     .be32(28, 36 * 32).text(32, "Bass").be32(52, 1000).text(64, "Lead").be32(84, 500)
                     .text(32 + 35 * 32, "Last").str(),
                 "Oktalyzer Module", "oktalyzer-module",
                 R"({"channels":4,"samples":36,"sample_names":["Bass","Lead","","","","","","","","","","","","",
                     "","","","","","","","","","","","","","","","","","","","","","Last"],"expected_size":null,
                     "truncated":null})",
                 0, {}});

    // Every chunk the tracker writes: the channel modes, a list of two samples of 10 and 6
    // bytes, the speed, one pattern, the song's length and order list, the pattern's body and
    // the two samples' bodies.
    f.push_back({"whole.okt",
                 Bytes(2416).text(0, "OKTASONG").text(8, "CMOD").be32(12, 8).text(24, "SAMP").be32(28, 36 * 32)
                     .text(32, "Bass").be32(52, 10).text(64, "Lead").be32(84, 6).text(1184, "SPEE").be32(1188, 2)
                     .be16(1192, 6).text(1194, "SLEN").be32(1198, 2).be16(1202, 1).text(1204, "PLEN").be32(1208, 2)
                     .be16(1212, 1).text(1214, "PATT").be32(1218, 128).text(1350, "PBOD").be32(1354, 1026)
                     .be16(1358, 64).text(2384, "SBOD").be32(2388, 10).text(2402, "SBOD").be32(2406, 6).str(),
                 "Oktalyzer Module", "oktalyzer-module",
                 R"({"channels":4,"samples":36,"sample_names":["Bass","Lead","","","","","","","","","","","","",
                     "","","","","","","","","","","","","","","","","","","","","",""],"expected_size":2416,
                     "truncated":false})",
                 0, {}});

    f.push_back({"sound.voc",
                 Bytes(40).text(0, "Creative Voice File\x1A").le16(20, 26).le16(22, 0x010A).le16(24, 0x1129)
                     .u8(26, 1).le24(27, 12).u8(30, 156).u8(31, 0).str(),
                 "Creative Voice File", "creative-voice-file",
                 R"({"format_version":266,"sample_rate":10000,"channels":1,"duration_seconds":null})",
                 30, {"format_version"}});

    // A tenth of a second of sound at 10 kHz, a tenth of silence, a twentieth of 16-bit sound
    // at 8 kHz in the new block, then the terminator.
    f.push_back({"blocks.voc",
                 Bytes(26 + 4 + 1002 + 4 + 3 + 4 + 812 + 1).text(0, "Creative Voice File\x1A").le16(20, 26)
                     .le16(22, 0x0114).le16(24, 0x111F).u8(26, 1).le24(27, 1002).u8(30, 156).u8(1032, 3)
                     .le24(1033, 3).le16(1036, 999).u8(1038, 156).u8(1039, 9).le24(1040, 812).le32(1043, 8000)
                     .u8(1047, 16).u8(1048, 1).le16(1049, 4).str(),
                 "Creative Voice File", "creative-voice-file",
                 R"({"format_version":276,"sample_rate":10000,"channels":1,"duration_seconds":0.25})",
                 0, {}});

    // Stereo: an extended block before the sound block gives both channels' rate.
    // Half a second of Creative's 4-bit ADPCM at 8 kHz in the new block: two samples a byte.
    f.push_back({"adpcm.voc",
                 Bytes(26 + 4 + 12 + 2000 + 1).text(0, "Creative Voice File\x1A").le16(20, 26).le16(22, 0x0114)
                     .le16(24, 0x111F).u8(26, 9).le24(27, 2012).le32(30, 8000).u8(34, 4).u8(35, 1)
                     .le16(36, 0x0200).str(),
                 "Creative Voice File", "creative-voice-file",
                 R"({"format_version":276,"sample_rate":8000,"channels":1,"duration_seconds":0.5})",
                 0, {}});

    f.push_back({"stereo.voc",
                 Bytes(26 + 8 + 4 + 2002 + 1).text(0, "Creative Voice File\x1A").le16(20, 26).le16(22, 0x010A)
                     .le16(24, 0x1129).u8(26, 8).le24(27, 4).le16(30, 65536 - 256000000 / (2 * 10000)).u8(33, 1)
                     .u8(34, 1).le24(35, 2002).u8(38, 0).u8(39, 0).str(),
                 "Creative Voice File", "creative-voice-file",
                 R"({"format_version":266,"sample_rate":10000,"channels":2,"duration_seconds":0.1})",
                 0, {}});

    // A PCM wave of a "fmt " chunk as given and a "data" chunk of `size` bytes, of which the file
    // holds `held`.
    struct PcmFormat {
        std::uint32_t channels, rate, byteRate, block, bits;
    };
    const auto pcmWave = [](const PcmFormat& format, std::uint32_t size, std::uint32_t held) {
        return Bytes(44 + held).text(0, "RIFF").le32(4, 36 + size).text(8, "WAVE").text(12, "fmt ").le32(16, 16)
            .le16(20, 1).le16(22, format.channels).le32(24, format.rate).le32(28, format.byteRate)
            .le16(32, format.block).le16(34, format.bits).text(36, "data").le32(40, size).str();
    };

    // A hundredth of a second of 16-bit stereo at 44.1 kHz.
    f.push_back({"sound.wav", pcmWave({2, 44100, 176400, 4, 16}, 1764, 1764),
                 "Microsoft Wav File", "wave-file",
                 R"({"riff_type":"WAVE","audio_format":1,"channels":2,"sample_rate":44100,"bits_per_sample":16,
                     "sub_format":null,"valid_bits":null,"channel_mask":null,"duration_seconds":0.01,
                     "title":null,"artist":null,"album":null,"date":null,"expected_size":1808,"truncated":false})",
                 30, {"riff_type", "audio_format", "channels", "sample_rate"}});

    // Compressed, with a chunk of odd size before "fmt ": its pad byte is passed over too.
    f.push_back({"adpcm.wav",
                 Bytes(80).text(0, "RIFF").le32(4, 1000).text(8, "WAVE").text(12, "LIST").le32(16, 3)
                     .text(20, "abc").text(24, "fmt ").le32(28, 20).le16(32, 2).le16(34, 1).le32(36, 22050)
                     .le32(40, 11100).le16(44, 512).le16(46, 4).le16(48, 2).le16(50, 1012).text(52, "fact")
                     .le32(56, 4).le32(60, 55125).text(64, "data").le32(68, 900).str(),
                 "Microsoft Wav File", "wave-file",
                 R"({"riff_type":"WAVE","audio_format":2,"channels":1,"sample_rate":22050,"bits_per_sample":4,
                     "sub_format":null,"valid_bits":null,"channel_mask":null,"duration_seconds":2.5,
                     "title":null,"artist":null,"album":null,"date":null,"expected_size":1008,"truncated":true})",
                 47, {"riff_type", "audio_format", "channels", "sample_rate"}});

    // A drum kit's layout: a "PAD " chunk after "fmt " puts "data" at 4,096, past the first
    // read; a tenth of a second of 16-bit stereo at 44.1 kHz.
    f.push_back({"padded.wav",
                 Bytes(4104 + 17640).text(0, "RIFF").le32(4, 4096 + 17640).text(8, "WAVE").text(12, "fmt ")
                     .le32(16, 16).le16(20, 1).le16(22, 2).le32(24, 44100).le32(28, 176400).le16(32, 4).le16(34, 16)
                     .text(36, "PAD ").le32(40, 4052).text(4096, "data").le32(4100, 17640).str(),
                 "Microsoft Wav File", "wave-file",
                 R"({"riff_type":"WAVE","audio_format":1,"channels":2,"sample_rate":44100,"bits_per_sample":16,
                     "sub_format":null,"valid_bits":null,"channel_mask":null,"duration_seconds":0.1,
                     "title":null,"artist":null,"album":null,"date":null,"expected_size":21744,"truncated":false})",
                 0, {}});

    // A header that contradicts itself: 2 channels of 8 bits, but a block of 1 byte and a byte rate
    // of the rate; its 12,252 bytes are 6,126 frames of two bytes, as players count them.
    f.push_back({"contradicts.wav", pcmWave({2, 8363, 8363, 1, 8}, 12252, 12252),
                 "Microsoft Wav File", "wave-file",
                 R"({"riff_type":"WAVE","audio_format":1,"channels":2,"sample_rate":8363,"bits_per_sample":8,
                     "sub_format":null,"valid_bits":null,"channel_mask":null,"duration_seconds":0.733,
                     "title":null,"artist":null,"album":null,"date":null,"expected_size":12296,"truncated":false})",
                 0, {}});

    // Half a second of 8-bit mono at 8 kHz, cut after three eighths of it: it lasts what it holds.
    f.push_back({"cut.wav", pcmWave({1, 8000, 8000, 1, 8}, 4000, 3000),
                 "Microsoft Wav File", "wave-file",
                 R"({"riff_type":"WAVE","audio_format":1,"channels":1,"sample_rate":8000,"bits_per_sample":8,
                     "sub_format":null,"valid_bits":null,"channel_mask":null,"duration_seconds":0.375,
                     "title":null,"artist":null,"album":null,"date":null,"expected_size":4044,"truncated":true})",
                 0, {}});

    // A byte rate stored as 0: the rate, channels and width give it, 8,000 bytes a second.
    f.push_back({"zero-rate.wav",
                 pcmWave({1, 8000, 0, 1, 8}, 16000, 16000),
                 "Microsoft Wav File", "wave-file",
                 R"({"riff_type":"WAVE","audio_format":1,"channels":1,"sample_rate":8000,"bits_per_sample":8,
                     "sub_format":null,"valid_bits":null,"channel_mask":null,"duration_seconds":2.0,
                     "title":null,"artist":null,"album":null,"date":null,"expected_size":16044,"truncated":false})",
                 0, {}});

    // WAVE_FORMAT_EXTENSIBLE: 20 valid bits in 24, front left and right, PCM inside.
    f.push_back({"extensible.wav",
                 Bytes(68 + 2880).text(0, "RIFF").le32(4, 60 + 2880).text(8, "WAVE").text(12, "fmt ").le32(16, 40)
                     .le16(20, 0xFFFE).le16(22, 2).le32(24, 48000).le32(28, 288000).le16(32, 6).le16(34, 24)
                     .le16(36, 22).le16(38, 20).le32(40, 3)
                     .text(44, std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16))
                     .text(60, "data").le32(64, 2880).str(),
                 "Microsoft Wav File", "wave-file",
                 R"({"riff_type":"WAVE","audio_format":65534,"channels":2,"sample_rate":48000,"bits_per_sample":24,
                     "sub_format":1,"valid_bits":20,"channel_mask":3,"duration_seconds":0.01,
                     "title":null,"artist":null,"album":null,"date":null,"expected_size":2948,"truncated":false})",
                 0, {}});

    // The same format cut after a tenth of its data, with a "fact" chunk that counts the whole:
    // it lasts what it holds.
    f.push_back({"cut-extensible.wav",
                 Bytes(80 + 2880).text(0, "RIFF").le32(4, 72 + 28800).text(8, "WAVE").text(12, "fmt ").le32(16, 40)
                     .le16(20, 0xFFFE).le16(22, 2).le32(24, 48000).le32(28, 288000).le16(32, 6).le16(34, 24)
                     .le16(36, 22).le16(38, 20).le32(40, 3)
                     .text(44, std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16))
                     .text(60, "fact").le32(64, 4).le32(68, 4800).text(72, "data").le32(76, 28800).str(),
                 "Microsoft Wav File", "wave-file",
                 R"({"riff_type":"WAVE","audio_format":65534,"channels":2,"sample_rate":48000,"bits_per_sample":24,
                     "sub_format":1,"valid_bits":20,"channel_mask":3,"duration_seconds":0.01,
                     "title":null,"artist":null,"album":null,"date":null,"expected_size":28880,"truncated":true})",
                 0, {}});

    f.push_back({"sound.au",
                 Bytes(32).text(0, ".snd").be32(4, 24).be32(8, 16000).be32(12, 3).be32(16, 8000).be32(20, 1).str(),
                 "AU File", "au-file",
                 R"({"encoding":3,"sample_rate":8000,"channels":1,"duration_seconds":1.0,"expected_size":16024,"truncated":true})",
                 20, {"encoding", "sample_rate"}});

    f.push_back({"song.mid",
                 Bytes(22).text(0, "MThd").be32(4, 6).be16(8, 1).be16(10, 3).be16(12, 480).text(14, "MTrk").str(),
                 "Midi File", "midi-file",
                 R"({"midi_format":1,"tracks":3,"ticks_per_quarter":480,"duration_seconds":null,"expected_size":null,
                     "truncated":true})",
                 11, {"midi_format"}});

    f.push_back({"smpte.mid",
                 Bytes(14).text(0, "MThd").be32(4, 6).be16(8, 0).be16(10, 1).be16(12, 0xE728).str(),
                 "Midi File", "midi-file",
                 R"({"midi_format":0,"tracks":1,"ticks_per_quarter":null,"duration_seconds":null,"expected_size":null,
                     "truncated":true})",
                 13, {"midi_format", "tracks"}});

    // Two tracks: the first changes the tempo from 120 to 240 beats a minute after two quarter
    // notes (a second), the second plays a note until tick 2,400, three quarters later, in
    // running status: 1.75 seconds.
    const auto midiTrack = [](const std::string& events) {
        return Bytes(8).text(0, "MTrk").be32(4, static_cast<std::uint32_t>(events.size())).str() + events;
    };
    const std::string tempos = std::string("\x00\xFF\x51\x03\x07\xA1\x20\x87\x40\xFF\x51\x03\x03\xD0\x90", 15) +
                               std::string("\x87\x40\xFF\x2F\x00", 5);
    const std::string notes = std::string("\x00\x90\x3C\x40\x92\x60\x3C\x00\x00\xFF\x2F\x00", 12);
    f.push_back({"tempo.mid",
                 Bytes(14).text(0, "MThd").be32(4, 6).be16(8, 1).be16(10, 2).be16(12, 480).str() + midiTrack(tempos) +
                     midiTrack(notes),
                 "Midi File", "midi-file",
                 R"({"midi_format":1,"tracks":2,"ticks_per_quarter":480,"duration_seconds":1.75,"expected_size":62,
                     "truncated":false})",
                 0, {}});
    // SMPTE time: 25 frames a second of 40 ticks, 2,500 ticks.
    f.push_back({"frames.mid",
                 Bytes(14).text(0, "MThd").be32(4, 6).be16(8, 0).be16(10, 1).be16(12, 0xE728).str() +
                     midiTrack(std::string("\x93\x44\xFF\x2F\x00", 5)),
                 "Midi File", "midi-file",
                 R"({"midi_format":0,"tracks":1,"ticks_per_quarter":null,"duration_seconds":2.5,"expected_size":27,
                     "truncated":false})",
                 0, {}});

    // 26 frames a second is no SMPTE rate: the division counts no time.
    f.push_back({"odd-frames.mid",
                 Bytes(14).text(0, "MThd").be32(4, 6).be16(8, 0).be16(10, 1).be16(12, 0xE628).str() +
                     midiTrack(std::string("\x93\x44\xFF\x2F\x00", 5)),
                 "Midi File", "midi-file",
                 R"({"midi_format":0,"tracks":1,"ticks_per_quarter":null,"duration_seconds":null,"expected_size":27,
                     "truncated":false})",
                 0, {}});

    f.push_back({"song.cmf",
                 Bytes(80).text(0, "CTMF").le16(4, 0x0101).le16(6, 80).le16(8, 80).le16(10, 120).le16(12, 96)
                     .le16(14, 60).le16(16, 70).le16(18, 0).fill(20, 5, 1).le16(36, 2).le16(38, 500)
                     .text(60, "Tune  ").text(70, "Me").str(),
                 "CMF File", "creative-music-file",
                 R"({"format_version":257,"ticks_per_quarter":120,"ticks_per_second":96,"channels":5,
                     "instruments":2,"title":"Tune","composer":"Me","remarks":null})",
                 70, {"format_version", "ticks_per_quarter", "ticks_per_second", "channels", "instruments",
                      "title"}});

    f.push_back({"old.cmf",
                 Bytes(40).text(0, "CTMF").le16(4, 0x0100).le16(10, 96).le16(12, 96).u8(20, 1).le16(36, 0x0203).str(),
                 "CMF File", "creative-music-file",
                 R"({"format_version":256,"ticks_per_quarter":96,"ticks_per_second":96,"channels":1,
                     "instruments":3,"title":null,"composer":null,"remarks":null})",
                 36, {"format_version", "ticks_per_quarter", "ticks_per_second", "channels"}});

    f.push_back({"song.liq",
                 Bytes(109).text(0, "Liquid Module:").text(14, "Liquid song").text(44, "Composer").u8(64, 0x1A)
                     .text(65, "Liquid Tracker").le16(85, 0x100).le16(87, 6).le16(89, 125).le16(91, 0)
                     .le16(93, 0x5F).le16(95, 8).le32(97, 0).le16(101, 20).le16(103, 10).le16(105, 30).str(),
                 "Liquid Module", "liquid-module",
                 R"({"title":"Liquid song","composer":"Composer","tracker_name":"Liquid Tracker",
                     "format_version":256,"initial_speed":6,"initial_tempo":125,"channels":8,"patterns":20,
                     "instruments":10,"orders":30})",
                 96, {"title", "composer", "tracker_name", "format_version", "initial_speed", "initial_tempo"}});

    f.push_back({"old.liq",
                 Bytes(109).text(0, "Liquid Module:").text(14, "Old").le16(85, 0).le16(87, 3).le16(89, 120)
                     .le16(95, 4).le16(101, 2).le16(103, 1).le16(105, 109).str(),
                 "Liquid Module", "liquid-module",
                 R"({"title":"Old","composer":"","tracker_name":"","format_version":0,"initial_speed":3,
                     "initial_tempo":120,"channels":4,"patterns":2,"instruments":1,"orders":null})",
                 86, {"title", "composer", "tracker_name"}});

    // A PSID tune of three songs for the PAL C64 and the 6581, its load address in front of its
    // data; and an RSID tune, which only a real C64's environment plays, for NTSC and the 8580.
    f.push_back({"commando.sid",
                 Bytes(0x7C + 8).text(0, "PSID").be16(4, 2).be16(6, 0x7C).be16(8, 0).be16(10, 0x1000)
                     .be16(12, 0x1003).be16(14, 3).be16(16, 1).text(22, "Commando").text(54, "Rob Hubbard")
                     .text(86, "1985 Elite").be16(118, 0x0014).le16(0x7C, 0x1000).u8(0x7E, 0x4C).str(),
                 "C64 SID Tune", "sid-tune",
                 R"({"magic":"PSID","format_version":2,"title":"Commando","artist":"Rob Hubbard",
                     "released":"1985 Elite","songs":3,"start_song":1,"clock":"PAL","sid_model":"6581",
                     "load_address":4096,"init_address":4096,"play_address":4099})",
                 118, {"magic", "format_version", "title", "artist", "released", "songs", "start_song",
                       "init_address", "play_address"}});
    f.push_back({"basic.sid",
                 Bytes(0x7C + 4).text(0, "RSID").be16(4, 3).be16(6, 0x7C).be16(14, 1).be16(16, 1)
                     .text(22, "Basic tune").text(54, "Someone").text(86, "2020 Group").be16(118, 0x002A)
                     .le16(0x7C, 0x0801).str(),
                 "C64 SID Tune", "sid-tune",
                 R"({"magic":"RSID","format_version":3,"title":"Basic tune","artist":"Someone",
                     "released":"2020 Group","songs":1,"start_song":1,"clock":"NTSC","sid_model":"8580",
                     "load_address":2049,"init_address":0,"play_address":0})",
                 0, {}});

    // An AHX song of two positions and one instrument, its name table after its tracks; and a
    // HivelyTracker song of eight channels at twice the rate.
    f.push_back({"chip.ahx",
                 Bytes(55).text(0, "THX").u8(3, 0).be16(4, 40).be16(6, 2).u8(10, 64).u8(11, 1).u8(12, 1)
                     .u8(13, 1).text(40, "Chip song").text(50, "Lead").str(),
                 "AHX Song", "ahx-song",
                 R"({"format_version":0,"title":"Chip song","songs":1,"channels":4,"speed_multiplier":1,
                     "positions":2,"instruments":1,"duration_seconds":null})",
                 14, {"format_version", "songs", "channels", "speed_multiplier", "positions", "instruments"}});
    f.push_back({"tune.hvl",
                 Bytes(80).text(0, "HVL").u8(3, 1).be16(4, 60).u8(6, 0x20).u8(7, 3).u8(8, 0x10).u8(10, 64)
                     .u8(11, 2).u8(12, 3).u8(13, 2).u8(14, 100).text(60, "Hively tune").str(),
                 "HivelyTracker Song", "hively-tracker-song",
                 R"({"format_version":1,"title":"Hively tune","songs":2,"channels":8,"speed_multiplier":2,
                     "positions":3,"instruments":3,"duration_seconds":null})",
                 16, {"format_version", "songs", "channels", "speed_multiplier", "positions", "instruments"}});

    // A second of 16-bit stereo WavPack at 44.1 kHz in one block, and an APEv2 tag after it.
    {
        const auto apeItem = [](const std::string& key, const std::string& value) {
            return Bytes(8).le32(0, static_cast<std::uint32_t>(value.size())).str() + key + std::string(1, '\0') +
                   value;
        };
        const std::string items = apeItem("Title", "Pack song") + apeItem("Artist", "Packer");
        const std::string ape = items + Bytes(32).text(0, "APETAGEX").le32(8, 2000)
                                            .le32(12, static_cast<std::uint32_t>(items.size() + 32)).le32(16, 2).str();
        const std::string block = Bytes(64).text(0, "wvpk").le32(4, 56).le16(8, 0x410).le32(12, 44100)
                                      .le32(20, 44100).le32(24, 0x04801801).str();
        f.push_back({"song.wv", block + ape, "WavPack Audio", "wavpack-file",
                     R"({"format_version":1040,"sample_rate":44100,"channels":2,"bits_per_sample":16,
                         "duration_seconds":1.0,"title":"Pack song","artist":"Packer","album":null,"date":null})",
                     32, {"format_version", "sample_rate", "channels", "bits_per_sample", "duration_seconds"}});
    }

    // A patch of two samples, the second after the first's 100 bytes of data.
    f.push_back({"piano.pat",
                 Bytes(581).text(0, "GF1PATCH110").text(12, "ID#000002").text(22, "Piano patch").u8(82, 1)
                     .u8(83, 14).le16(85, 2).le16(87, 127).text(131, "Piano").u8(151, 1).u8(198, 2)
                     .text(239, "C4").le32(247, 100).le16(259, 22050).text(435, "C5").le32(443, 50)
                     .le16(455, 44100).str(),
                 "Gravis UltraSound Patch", "gus-patch",
                 R"({"description":"Piano patch","instruments":1,"channels":0,"samples":2,"name":"Piano",
                     "sample_names":["C4","C5"],"sample_rates":[22050,44100]})",
                 129, {"description", "instruments", "channels", "samples"}});

    // A GoatTracker song of two subtunes, whose six order lists hold 2, 0, 1, 3, 0 and 0 orders,
    // each with its restart position, then four instruments.
    f.push_back({"tune.sng",
                 Bytes(101 + 6 * 2 + 6 + 1).text(0, "GTS5").text(4, "Goat tune").text(36, "Goat Herd")
                     .text(68, "2010 Goats").u8(100, 2).u8(101, 2).u8(105, 0).u8(107, 1).u8(110, 3).u8(115, 0)
                     .u8(117, 0).u8(119, 4).str(),
                 "GoatTracker Song", "goattracker-song",
                 R"({"magic":"GTS5","title":"Goat tune","artist":"Goat Herd","copyright":"2010 Goats","songs":2,
                     "instruments":4,"duration_seconds":null})",
                 101, {"magic", "title", "artist", "copyright", "songs"}});

    // klystrack songs: one of the latest version, four channels, whose title states its length;
    // and one of version 8, of three channels, whose title fills the 17 bytes of the early songs.
    f.push_back({"tune.kt",
                 Bytes(56).text(0, "cyd!song").u8(8, 27).u8(9, 4).le16(10, 0x0404).u8(14, 3).le16(15, 5)
                     .le16(17, 2).le16(19, 2).le16(21, 1).le16(23, 1).le16(25, 32).u8(29, 128).u8(30, 6)
                     .u8(31, 5).u8(32, 50).u8(39, 10).text(40, "Klys tune").str(),
                 "klystrack Song", "klystrack-song",
                 R"({"format_version":27,"title":"Klys tune","channels":4,"instruments":3,"patterns":5,
                     "initial_speed":6,"tick_rate":50})",
                 35, {"format_version", "channels", "instruments", "patterns", "initial_speed", "tick_rate"}});
    f.push_back({"old.kt",
                 Bytes(60).text(0, "cyd!song").u8(8, 8).u8(9, 3).u8(12, 2).le16(13, 7).u8(25, 4).u8(26, 4)
                     .u8(27, 60).text(32, "Old klystrack son").text(49, "after").str(),
                 "klystrack Song", "klystrack-song",
                 R"({"format_version":8,"title":"Old klystrack son","channels":3,"instruments":2,"patterns":7,
                     "initial_speed":4,"tick_rate":60})",
                 20, {"format_version", "channels", "instruments", "patterns"}});

    // The music of consoles, each as its format lays it out: an NSF and a GBS of two songs, each
    // a header of addresses and three texts of 32 bytes, then a few bytes of code; a VGM log of
    // two seconds of the Master System's chip, with its GD3 tag of texts in UTF-16; an SPC
    // snapshot with the ID666 tag that gives its title and its 125 seconds in text.
    f.push_back({"tune.nsf",
                 Bytes(128 + 16).text(0, "NESM\x1A").u8(5, 1).u8(6, 2).u8(7, 1).le16(8, 0x8000).le16(10, 0x8000)
                     .le16(12, 0x8003).text(14, "Nes tune").text(46, "Nes Composer").text(78, "1990 Nes Co")
                     .le16(110, 16666).le16(120, 20000).fill(128, 16, 0x60).str(),
                 "NES Sound Format", "nsf-tune",
                 R"({"format_version":1,"songs":2,"start_song":1,"load_address":32768,"init_address":32768,
                     "play_address":32771,"clock":"NTSC"})",
                 100, {"format_version", "songs", "start_song", "load_address", "init_address", "play_address"}});
    f.push_back({"tune.gbs",
                 Bytes(0x70 + 16).text(0, "GBS\x01").u8(4, 2).u8(5, 1).le16(6, 0x400).le16(8, 0x400)
                     .le16(10, 0x403).le16(12, 0xFFFE).text(16, "Gb tune").text(48, "Gb Composer")
                     .text(80, "1998 Gb Co").fill(0x70, 16, 0xC9).str(),
                 "Game Boy Sound System", "gbs-tune",
                 R"({"format_version":1,"songs":2,"start_song":1,"load_address":1024,"init_address":1024,
                     "play_address":1027})",
                 8, {"format_version", "songs", "start_song", "load_address"}});
    {
        std::string gd3Texts;
        for (const char* text : {"Vgm song", "", "Vgm game", "", "Sega Master System", "", "Vgm Composer", "",
                                 "1987", "Ripper", "Notes"}) {
            for (const char* c = text; *c != '\0'; ++c) gd3Texts += std::string{*c, '\0'};
            gd3Texts += std::string(2, '\0');
        }
        const std::string gd3 =
            Bytes(12).text(0, "Gd3 ").le32(4, 0x100).le32(8, static_cast<std::uint32_t>(gd3Texts.size())).str() +
            gd3Texts;
        const std::uint32_t size = 0x40 + 1 + static_cast<std::uint32_t>(gd3.size());
        f.push_back({"song.vgm",
                     Bytes(0x41).text(0, "Vgm ").le32(4, size - 4).le32(8, 0x150).le32(0x0C, 3579545)
                             .le32(0x14, 0x41 - 0x14).le32(0x18, 88200).le32(0x24, 60).le32(0x34, 0x40 - 0x34)
                             .u8(0x40, 0x66).str() + gd3,
                     "Video Game Music", "vgm-file", R"({"format_version":"1.50","loop_seconds":null})", 10, {}});
    }
    {
        // A minute of it loops: from the start of the data, 2,646,000 of its samples.
        Bytes vgm(0x41);
        vgm.text(0, "Vgm ").le32(4, 0x41 - 4).le32(8, 0x171).le32(0x0C, 3579545).le32(0x18, 2 * 2646000)
            .le32(0x1C, 0x40 - 0x1C).le32(0x20, 2646000).le32(0x34, 0x40 - 0x34).u8(0x40, 0x66);
        f.push_back({"loop.vgm", vgm.str(), "Video Game Music", "vgm-file",
                     R"({"format_version":"1.71","loop_seconds":60.0})", 12, {"format_version"}});
    }
    f.push_back({"song.spc",
                 Bytes(0x10200).text(0, "SNES-SPC700 Sound File Data v0.30").u8(0x21, 26).u8(0x22, 26).u8(0x23, 26)
                     .u8(0x24, 30).text(0x2E, "Spc song").text(0x4E, "Spc game").text(0x6E, "Spc dumper")
                     .text(0x7E, "Spc comment").text(0x9E, "01/02/1995").text(0xA9, "125").text(0xAC, "5000")
                     .text(0xB1, "Spc Composer").str(),
                 "SNES SPC700 Sound", "spc-tune", R"({"format_version":30})", 0x24, {}});
    // An NSFE of two songs, as its chunks lay it out: INFO (the addresses, the clock, two songs),
    // DATA (a return for init and for play), auth (game, artist, copyright, ripper), time (each
    // song's milliseconds), tlbl (their names) and NEND.
    {
        const auto chunk = [](const char* name, const std::string& data) {
            return Bytes(8).le32(0, static_cast<std::uint32_t>(data.size())).text(4, name).str() + data;
        };
        const std::string texts = std::string("Nsfe game") + '\0' + "Nsfe artist" + '\0' + "2001 Nsfe Co" + '\0' +
                                  "Ripper" + '\0';
        f.push_back({"songs.nsfe",
                     "NSFE" + chunk("INFO", Bytes(10).le16(0, 0x8000).le16(2, 0x8000).le16(4, 0x8003).u8(8, 2).str()) +
                         chunk("DATA", Bytes(16).u8(0, 0x60).u8(3, 0x60).str()) + chunk("auth", texts) +
                         chunk("time", Bytes(8).le32(0, 65000).le32(4, 30500).str()) +
                         chunk("tlbl", std::string("First") + '\0' + "Second" + '\0') + chunk("NEND", ""),
                     "Extended NES Sound Format", "nsfe-tune", "{}", 4, {}});
    }
    // The other kinds the emulator plays, each its signature and the header's values, if any;
    // the NSFE has no INFO or DATA, which the emulator is then not handed.
    f.push_back({"tune.nsfe", Bytes(64).text(0, "NSFE").le32(4, 0).text(8, "NEND").str(), "Extended NES Sound Format",
                 "nsfe-tune", "{}", 4, {}});
    f.push_back({"tune.ay", Bytes(64).text(0, "ZXAYEMUL").u8(16, 2).str(), "ZX Spectrum AY", "ay-tune",
                 R"({"songs":3})", 12, {}});
    f.push_back({"tune.hes", Bytes(64).text(0, "HESM").u8(4, 0).str(), "PC Engine HES", "hes-tune",
                 R"({"format_version":0})", 4, {}});
    f.push_back({"tune.kss", Bytes(64).text(0, "KSCC").str(), "MSX KSS", "kss-tune", "{}", 4, {}});
    f.push_back({"tune.sap", std::string("SAP\r\nAUTHOR \"Sap Composer\"\r\nTYPE B\r\nINIT 2000\r\nPLAYER 2003\r\n") +
                                 std::string("\xFF\xFF\x00\x20\x03\x20\x60\x60\x60\x60", 10),
                 "Atari SAP", "sap-tune", "{}", 5, {}});
    f.push_back({"song.gym", Bytes(428 + 4).text(0, "GYMX").str(), "Genesis YM2612 Log", "gym-file", "{}", 4, {}});

    // AdLib music: a DOSBox capture (version 2) of four writes to the OPL2, a delay of 1,024 ms
    // (its long code: 3 + 1 times 256), one of 200 ms (its short code: 199 + 1) and a last
    // write; one of DOSBox's first captures, which states the same as a version of 0, 1; a
    // Reality AdLib Tracker 1.0 song of one instrument and one pattern of one note, at speed 6,
    // with its description; and the signatures of EdLib's packed songs and AdLib Tracker II's
    // modules, with the header values each holds.
    f.push_back({"song.dro",
                 Bytes(30 + 8).text(0, "DBRAWOPL").le16(8, 2).le16(10, 0).le32(12, 7).le32(16, 1224).u8(23, 4)
                     .u8(24, 5).u8(25, 4).u8(26, 0x20).u8(27, 0x40).u8(28, 0xA0).u8(29, 0xB0)
                     .u8(30, 0).u8(31, 0x01).u8(32, 1).u8(33, 0x10).u8(34, 2).u8(35, 0x98).u8(36, 3).u8(37, 0x31)
                     .str() + std::string("\x05\x03\x04\xC7\x03\x11", 6),
                 "DOSBox Raw OPL Capture", "dro-capture",
                 R"({"format_version":2,"chip":"OPL2","stated_seconds":1.224,"expected_size":44,"truncated":false})", 17,
                 {"format_version"}});
    f.push_back({"first.dro",
                 Bytes(24 + 4).text(0, "DBRAWOPL").le16(8, 0).le16(10, 1).le32(12, 500).le32(16, 4).u8(20, 1).str(),
                 "DOSBox Raw OPL Capture", "dro-capture",
                 R"({"format_version":1,"chip":"OPL3","stated_seconds":0.5,"expected_size":28,"truncated":false})", 16,
                 {"format_version", "stated_seconds"}});
    {
        std::string rad = Bytes(18).text(0, "RAD by REALiTY!!").u8(16, 0x10).u8(17, 0x80 | 6).str();
        rad += std::string("Rad tune\x01" "by nobody\0", 19);
        rad += std::string("\x01\x21\x21\x3F\x00\xF0\xF0\x77\x77\x00\x00\x0A", 12) + std::string(1, '\0');
        rad += std::string("\x01\x00", 2);
        const std::size_t pattern = rad.size() + 64;
        rad += Bytes(64).le16(0, static_cast<std::uint32_t>(pattern)).str() + std::string("\x80\x80\x41\x10", 4);
        f.push_back({"tune.rad", rad, "Reality AdLib Tracker Song", "rad-song",
                     R"({"format_version":"1.0","initial_speed":6})", 17, {"format_version"}});
    }
    f.push_back({"tune.d00",
                 Bytes(128).text(0, "JCH\x26\x02\x66").u8(6, 0).u8(7, 4).u8(8, 6).u8(9, 2).text(11, "Ed tune").str(),
                 "EdLib Packed Song", "edlib-song", R"({"format_version":4,"songs":2})", 8, {"format_version"}});
    f.push_back({"tune.a2m", Bytes(64).text(0, "_A2module_").u8(14, 11).str(), "AdLib Tracker II Module",
                 "adlib-tracker-2-module", R"({"format_version":11})", 14, {}});

    // A tenth of a second of 16-bit stereo PCM at 44.1 kHz in CAF, its texts before its data;
    // and AAC, whose "pakt" chunk counts its valid frames, a second's, between the encoder's
    // priming and remainder frames in its 46 packets, and sizes each.
    {
        const auto cafChunk = [](std::string_view type, const std::string& data) {
            return Bytes(12).text(0, type).be32(8, static_cast<std::uint32_t>(data.size())).str() + data;
        };
        const auto description = [](std::string_view format, std::uint32_t bytesPerPacket, std::uint32_t frames,
                                    std::uint32_t bits) {
            return Bytes(32).be32(0, 0x40E58880).text(8, format).be32(16, bytesPerPacket).be32(20, frames)
                .be32(24, 2).be32(28, bits).str();
        };
        const std::string info = Bytes(4).be32(0, 2).str() + std::string("title\0Caf song\0artist\0Cafe\0", 27);
        f.push_back({"song.caf",
                     Bytes(8).text(0, "caff").be16(4, 1).str() + cafChunk("desc", description("lpcm", 4, 1, 16)) +
                         cafChunk("info", info) + cafChunk("data", std::string(4 + 4 * 4410, '\0')),
                     "Core Audio File", "caf-file",
                     R"({"codec":"lpcm","sample_rate":44100,"channels":2,"bits_per_sample":16,"duration_seconds":0.1,
                         "title":"Caf song","artist":"Cafe","album":null,"date":null})",
                     52, {"codec", "sample_rate", "channels", "bits_per_sample"}});
        f.push_back({"aac.caf",
                     Bytes(8).text(0, "caff").be16(4, 1).str() + cafChunk("desc", description("aac ", 0, 1024, 0)) +
                         cafChunk("pakt", Bytes(24).be32(4, 46).be32(12, 44100).be32(16, 2112).be32(20, 892).str() +
                                              std::string(46, '\x0A')) +
                         cafChunk("data", std::string(4 + 46 * 10, '\0')),
                     "Core Audio File", "caf-file",
                     R"({"codec":"aac","sample_rate":44100,"channels":2,"bits_per_sample":null,"duration_seconds":1.0,
                         "title":null,"artist":null,"album":null,"date":null})",
                     52, {"codec", "sample_rate", "channels", "bits_per_sample"}});
    }

    // WebM audio: its EBML header, then a segment of the info (2,500 timecodes of a millisecond,
    // a title), one Opus track of two channels at 48 kHz, a simple tag and a cluster. And a
    // Matroska file of one video track.
    {
        const auto element = [](std::string_view id, const std::string& data) {
            const std::size_t size = data.size();
            const std::string length = size < 127 ? std::string(1, static_cast<char>(0x80 | size))
                                                  : std::string{static_cast<char>(0x40 | size >> 8),
                                                                static_cast<char>(size & 0xFF)};
            return std::string(id) + length + data;
        };
        const auto header = [&](std::string_view docType) {
            return element("\x1A\x45\xDF\xA3", element("\x42\x82", std::string(docType)));
        };
        const std::string info = element("\x15\x49\xA9\x66", element("\x2A\xD7\xB1", std::string("\x0F\x42\x40", 3)) +
                                                                  element("\x44\x89", std::string("\x45\x1C\x40\x00", 4)) +
                                                                  element("\x7B\xA9", "Web song"));
        const std::string audio = element("\xE1", element("\xB5", std::string("\x47\x3B\x80\x00", 4)) +
                                                      element("\x9F", "\x02"));
        const std::string tracks =
            element("\x16\x54\xAE\x6B", element("\xAE", element("\x83", "\x02") + element("\x86", "A_OPUS") + audio));
        const std::string tags = element("\x12\x54\xC3\x67",
                                         element("\x73\x73", element("\x67\xC8", element("\x45\xA3", "ARTIST") +
                                                                                   element("\x44\x87", "Webster"))));
        const std::string cluster = element("\x1F\x43\xB6\x75", std::string(4, '\0'));
        f.push_back({"song.webm", header("webm") + element("\x18\x53\x80\x67", info + tracks + tags + cluster),
                     "Matroska Audio", "matroska-audio-file",
                     R"({"doc_type":"webm","codec":"opus","sample_rate":48000,"channels":2,"bits_per_sample":null,
                         "duration_seconds":2.5,"title":"Web song","artist":"Webster","album":null,"date":null})",
                     0, {}});
        const std::string video =
            element("\x16\x54\xAE\x6B", element("\xAE", element("\x83", "\x01") + element("\x86", "V_VP9")));
        f.push_back({"clip.mkv", header("matroska") + element("\x18\x53\x80\x67", info + video),
                     "Matroska File", "matroska-file", R"({"doc_type":"matroska"})", 0, {}});
    }

    f.push_back({"song.plm",
                 Bytes(96).text(0, "PLM\x1A").u8(4, 96).u8(5, 0x10).text(6, "Disorder song").u8(54, 8)
                     .u8(56, 64).u8(57, 0x40).u8(58, 125).u8(59, 6).u8(92, 12).u8(93, 7).le16(94, 20).str(),
                 "Disorder Tracker II Module", "disorder-tracker-module",
                 R"({"format_version":16,"title":"Disorder song","channels":8,"initial_tempo":125,
                     "initial_speed":6,"samples":12,"patterns":7,"orders":20,"sample_names":null,
                     "sample_file_names":null})",
                 59, {"format_version", "title", "channels", "initial_tempo"}});

    // One order and one pattern, then three sample slots: two headers past the first read and
    // an empty slot between them.
    f.push_back({"named.plm",
                 Bytes(1400).text(0, "PLM\x1A").u8(4, 96).u8(5, 0x10).text(6, "Disorder names").u8(54, 4)
                     .u8(58, 125).u8(59, 6).u8(92, 3).u8(93, 1).le16(94, 1).le32(100, 1100).le32(104, 1200)
                     .le32(112, 1300).text(1200, "PLS\x1A").text(1206, "Kick").text(1238, "KICK.WAV")
                     .text(1300, "PLS\x1A").text(1306, "Hat").text(1338, "HAT.WAV").str(),
                 "Disorder Tracker II Module", "disorder-tracker-module",
                 R"({"format_version":16,"title":"Disorder names","channels":4,"initial_tempo":125,
                     "initial_speed":6,"samples":3,"patterns":1,"orders":1,"sample_names":["Kick","","Hat"],
                     "sample_file_names":["KICK.WAV","","HAT.WAV"]})",
                 0, {}});

    f.push_back({"bass.fsm",
                 Bytes(55).text(0, "FSM\xFE").text(4, "Bass sample").text(36, "\n\r\x1A").le32(39, 1000)
                     .u8(43, 64).le32(45, 100).le32(49, 900).u8(53, 1).u8(54, 8).str(),
                 "FSM Module", "fsm-module",
                 R"({"name":"Bass sample","length":1000,"loop_start":100,"loop_end":900,"bits_per_sample":16,
                     "looped":true})",
                 48, {"name", "length"}});

    f.push_back({"song.fnk",
                 Bytes(300).text(0, "Funk").u8(7, 0x8A).le32(8, 300).text(12, "F216").u8(16, 0)
                     .text(17, std::string("\x00\x01\x02\x01\xFF", 5)).str(),
                 "Funk Tracker Module", "funk-tracker-module",
                 R"({"channels":16,"loop_order":0,"orders":4,"patterns":3,"initial_tempo":120})",
                 16, {"channels", "initial_tempo"}});

    f.push_back({"song.mod",
                 Bytes(1084).text(20, "Kick").text(50, "Snare  ").text(20 + 30 * 30, "Last one").text(0, "ProTracker song").be16(20 + 22, 1000).be16(50 + 22, 2).be16(20 + 30 * 30 + 22, 8)
                     .u8(950, 5).u8(951, 127).text(952, std::string("\x00\x01\x02\x01\x03", 5)).text(1080, "M.K.").str(),
                 "ProTracker Module", "protracker-module",
                 R"({"title":"ProTracker song","channels":4,"samples":3,"orders":5,"patterns":4,
                     "sample_names":["Kick","Snare","","","","","","","","","","","","","","","","","","","","","",
                                     "","","","","","","","Last one"],"tracker":null,"expected_size":7200,"truncated":true})",
                 0, {}});

    f.push_back({"eight.mod",
                 Bytes(1084).text(0, "Startrekker").u8(950, 3).text(952, std::string("\x00\x02\x04", 3))
                     .text(1080, "FLT8").str(),
                 "ProTracker Module", "protracker-module",
                 R"({"title":"Startrekker","channels":8,"samples":0,"orders":3,"patterns":3,
                     "sample_names":["","","","","","","","","","","","","","","","","","","","","","","","","","","","","","",""],"tracker":null,"expected_size":7228,"truncated":true})",
                 0, {}});

    f.push_back({"song.mtm",
                 Bytes(66).text(0, "MTM").u8(3, 0x10).text(4, "MultiTracker song").le16(24, 40).u8(26, 9).u8(27, 19)
                     .le16(28, 0).u8(30, 8).u8(32, 64).u8(33, 6).str(),
                 "MultiTracker Module", "multitracker-module",
                 R"({"format_version":16,"title":"MultiTracker song","patterns":10,"orders":20,"samples":8,
                     "channels":6,"sample_names":null,"message":null,"tracker":"MultiTracker 1.0",
                     "expected_size":null,"truncated":true})",
                 0, {}});  // its signature ends with its channel count

    // Two samples of 100 and 50 bytes, two tracks, one pattern and a comment of two lines: the
    // sample list at 66, the orders at 140, the tracks at 268, the pattern table at 652, the
    // comment at 716 and the samples' data at 796.
    f.push_back({"named.mtm",
                 Bytes(946).text(0, "MTM").u8(3, 0x10).text(4, "Named").le16(24, 2).u8(26, 0).u8(27, 0)
                     .le16(28, 80).u8(30, 2).u8(32, 64).u8(33, 4).text(66, "Bass").le32(88, 100)
                     .text(103, "Lead").le32(125, 50).text(716, "First line").text(756, "Second line").str(),
                 "MultiTracker Module", "multitracker-module",
                 R"({"format_version":16,"title":"Named","patterns":1,"orders":1,"samples":2,"channels":4,
                     "sample_names":["Bass","Lead"],"message":"First line\nSecond line","tracker":"MultiTracker 1.0",
                     "expected_size":946,
                     "truncated":false})",
                 0, {}});

    f.push_back({"song.stm",
                 Bytes(48).text(0, "Scream 2 song").text(20, "!Scream!").u8(28, 0x1A).u8(29, 2).u8(30, 2)
                     .u8(31, 21).u8(32, 0x60).u8(33, 5).u8(34, 64).str(),
                 "Scream Tracker 2 Module", "scream-tracker-2-module",
                 R"({"title":"Scream 2 song","initial_speed":6,"patterns":5,"global_volume":64,"sample_names":null,
                     "expected_size":null,"truncated":true})",
                 34, {"title", "initial_speed", "patterns"}});

    f.push_back({"old.stm",
                 Bytes(48).text(0, "Old song").text(20, "BMOD2STM").u8(28, 0x1A).u8(29, 1).u8(30, 2).u8(31, 10)
                     .u8(32, 60).u8(33, 2).u8(34, 48).str(),
                 "Scream Tracker 2 Module", "scream-tracker-2-module",
                 R"({"title":"Old song","initial_speed":6,"patterns":2,"global_volume":48,"sample_names":null,
                     "expected_size":null,"truncated":true})",
                 31, {"title"}});

    // One pattern after the instruments and the order list, then two samples of 100 and 50
    // bytes where their parapointers point, each on a 16-byte boundary.
    f.push_back({"named.stm",
                 Bytes(2354).text(0, "Named").text(20, "!Scream!").u8(28, 0x1A).u8(29, 2).u8(30, 2).u8(31, 21)
                     .u8(32, 0x60).u8(33, 1).u8(34, 64).text(48, "KICK.SMP").le16(48 + 14, 137).le16(48 + 16, 100)
                     .text(80, "SNARE.SMP").le16(80 + 14, 144).le16(80 + 16, 50).fill(1040, 128, 99).u8(1040, 0).str(),
                 "Scream Tracker 2 Module", "scream-tracker-2-module",
                 R"({"title":"Named","initial_speed":6,"patterns":1,"global_volume":64,
                     "sample_names":["KICK.SMP","SNARE.SMP","","","","","","","","","","","","","","","","","","",
                                     "","","","","","","","","","",""],"expected_size":2354,"truncated":false})",
                 0, {}});

    f.push_back({"song.med",
                 Bytes(52).text(0, "MMD1").be32(4, 5000).str(),
                 "MED Module", "med-module",
                 R"({"format_version":1,"title":null,"instrument_names":null,"message":null,
                     "tracker":"OctaMED Professional"})",
                 0, {}});

    // The expansion structure after the header points to the annotation, the instruments'
    // names and the song's name; then the song of two instruments, one block of 64 lines and
    // four tracks, and no sample data.
    f.push_back({"named.med",
                 Bytes(1819).text(0, "MMD0").be32(4, 1819).be32(8, 249).be32(16, 1037).be32(24, 1811).be32(32, 52)
                     .be32(64, 140).be32(68, 12).be32(72, 160).be16(76, 2).be16(78, 40).be32(96, 240).be32(100, 9)
                     .text(140, "Hello\nWorld").text(160, "Bass").text(200, "Lead").text(240, "MED song")
                     .be16(249 + 504, 1).be16(249 + 506, 1).be16(249 + 764, 125).u8(249 + 769, 6)
                     .fill(249 + 770, 16, 64).u8(249 + 786, 64).u8(249 + 787, 2).be32(1037, 1041).u8(1041, 4)
                     .u8(1042, 63).str(),
                 "MED Module", "med-module",
                 R"({"format_version":0,"title":"MED song","instrument_names":["Bass","Lead"],
                     "message":"Hello\nWorld","tracker":"MED or OctaMED"})",
                 0, {}});

    // Headers alone: their sound chunks, "SSND" and "BODY", declare bytes the files do not hold.
    f.push_back({"sound.aiff",
                 Bytes(54).text(0, "FORM").be32(4, 46).text(8, "AIFF").text(12, "COMM").be32(16, 18).be16(20, 2)
                     .be32(22, 88200).be16(26, 16).be16(28, 0x400E).be32(30, 0xAC440000).be32(34, 0)
                     .text(38, "SSND").be32(42, 352808).str(),
                 "AIFF File", "aiff-file",
                 R"({"riff_type":"AIFF","channels":2,"frames":88200,"bits_per_sample":16,"sample_rate":44100,
                     "duration_seconds":2.0,"title":null,"artist":null,"album":null,"date":null,"expected_size":54,"truncated":true})",
                 30, {"riff_type", "channels", "frames", "bits_per_sample"}});

    // AIFF-C begins with its version chunk. The rate is 22,050.5, which rounds up; 44,101 frames
    // of it last two seconds.
    f.push_back({"sound.aifc",
                 Bytes(64).text(0, "FORM").be32(4, 56).text(8, "AIFC").text(12, "FVER").be32(16, 4)
                     .be32(20, 0xA2805140).text(24, "COMM").be32(28, 24).be16(32, 1).be32(36, 0).be16(34, 0)
                     .be32(34, 44101).be16(38, 8).be16(40, 0x400D).be32(42, 0xAC450000).be32(46, 0)
                     .text(50, "NONE").str(),
                 "AIFF File", "aiff-file",
                 R"({"riff_type":"AIFC","channels":1,"frames":44101,"bits_per_sample":8,"sample_rate":22051,
                     "duration_seconds":2.0,"title":null,"artist":null,"album":null,"date":null,"expected_size":64,"truncated":false})",
                 41, {"riff_type", "channels", "frames", "bits_per_sample"}});

    // IMA ADPCM in AIFF-C counts packets of 64 frames: 8,456 of them are 541,184 frames.
    f.push_back({"ima4.aifc",
                 Bytes(64).text(0, "FORM").be32(4, 56).text(8, "AIFC").text(12, "FVER").be32(16, 4)
                     .be32(20, 0xA2805140).text(24, "COMM").be32(28, 24).be16(32, 1).be32(34, 8456).be16(38, 16)
                     .be16(40, 0x400E).be32(42, 0xAC440000).be32(46, 0).text(50, "ima4").str(),
                 "AIFF File", "aiff-file",
                 R"({"riff_type":"AIFC","channels":1,"frames":8456,"bits_per_sample":16,"sample_rate":44100,
                     "duration_seconds":12.272,"title":null,"artist":null,"album":null,"date":null,
                     "expected_size":64,"truncated":false})",
                 41, {"riff_type", "channels", "frames", "bits_per_sample"}});

    f.push_back({"sound.8svx",
                 Bytes(48).text(0, "FORM").be32(4, 40).text(8, "8SVX").text(12, "VHDR").be32(16, 20)
                     .be32(20, 1000).be32(24, 0).be32(28, 32).be16(32, 8363).u8(34, 1).u8(35, 0).be32(36, 0x10000)
                     .text(40, "BODY").be32(44, 1000).str(),
                 "8SVX Sample", "iff-8svx-file",
                 R"({"sample_rate":8363,"channels":1,"duration_seconds":0.12,"expected_size":48,
                     "truncated":true})",
                 33, {}});

    f.push_back({"sound.flac",
                 Bytes(42).text(0, "fLaC").u8(4, 0x80).be24(5, 34).streamInfo(8, 44100, 2, 16, 441000).str(),
                 "FLAC Audio", "flac-file",
                 R"({"sample_rate":44100,"channels":2,"bits_per_sample":16,"duration_seconds":10.0,"title":null,"artist":null,"album":null,"date":null})",
                 21, {"sample_rate", "channels"}});

    f.push_back({"vorbis.ogg",
                 Bytes(58).text(0, "OggS").u8(5, 2).le32(14, 0x1234).u8(26, 1).u8(27, 30)
                     .text(28, std::string("\x01vorbis", 7)).le32(35, 0).u8(39, 2).le32(40, 44100)
                     .le32(48, 128000).u8(56, 0xB8).u8(57, 1).str(),
                 "Ogg Audio", "ogg-audio-file",
                 R"({"codec":"vorbis","channels":2,"sample_rate":44100,"input_sample_rate":null,"duration_seconds":null,"title":null,"artist":null,"album":null,"date":null})",
                 42, {"codec", "channels"}});

    f.push_back({"opus.ogg",
                 Bytes(47).text(0, "OggS").u8(5, 2).le32(14, 0x4321).u8(26, 1).u8(27, 19).text(28, "OpusHead")
                     .u8(36, 1).u8(37, 2).le16(38, 312).le32(40, 44100).str(),
                 "Ogg Audio", "ogg-audio-file",
                 R"({"codec":"opus","channels":2,"sample_rate":48000,"input_sample_rate":44100,"duration_seconds":null,"title":null,"artist":null,"album":null,"date":null})",
                 42, {"codec", "channels", "sample_rate"}});

    f.push_back({"flac.ogg",
                 Bytes(79).text(0, "OggS").u8(5, 2).le32(14, 0x5555).u8(26, 1).u8(27, 51).text(28, "\x7f" "FLAC")
                     .u8(33, 1).u8(34, 0).be16(35, 1).text(37, "fLaC").u8(41, 0).be24(42, 34)
                     .streamInfo(45, 48000, 1, 24, 96000).str(),
                 "Ogg Audio", "ogg-audio-file",
                 R"({"codec":"flac","channels":1,"sample_rate":48000,"input_sample_rate":null,"duration_seconds":null,"title":null,"artist":null,"album":null,"date":null})",
                 40, {"codec"}});

    // An ID3v2.3 tag of 20 bytes, then a frame of 417 bytes: MPEG-1 layer III, 128 kbit/s,
    // 44.1 kHz, joint stereo.
    f.push_back({"tagged.mp3",
                 Bytes(30 + 417).text(0, "ID3").u8(3, 3).u8(4, 0).u8(5, 0).be32(6, 20).text(10, "TIT2").be32(14, 6)
                     .text(21, "Title").be32(30, 0xFFFB9064).str(),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":3,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":128,
                     "vbr":false,"duration_seconds":0.026,"title":"Title","artist":null,"album":null,"date":null})",
                 0, {}});  // its kind needs the whole first frame

    // A tag's text keeps the blanks that end it, as it stores them.
    f.push_back({"blank-ended.mp3",
                 Bytes(31 + 417).text(0, "ID3").u8(3, 3).u8(4, 0).u8(5, 0).be32(6, 21).text(10, "TIT2").be32(14, 11)
                     .text(21, "Oh lad le ").be32(31, 0xFFFB9064).str(),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":3,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":128,
                     "vbr":false,"duration_seconds":0.026,"title":"Oh lad le ","artist":null,"album":null,
                     "date":null})",
                 0, {}});

    // No tag: two frames of MPEG-2 layer III, 64 kbit/s, 22.05 kHz, mono, of 208 bytes each.
    f.push_back({"bare.mp3",
                 Bytes(416).be32(0, 0xFFF380C4).be32(208, 0xFFF380C4).str(),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":null,"layer":3,"sample_rate":22050,"channels":1,"bitrate_kbps":64,
                     "vbr":false,"duration_seconds":0.052,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});

    // Two frames of MPEG-1 layer I, 384 kbit/s, 44.1 kHz, stereo: (12 * 384000 / 44100) slots of
    // four bytes, 416 bytes each.
    f.push_back({"layer1.mp1",
                 Bytes(832).be32(0, 0xFFFFC000).be32(416, 0xFFFFC000).str(),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":null,"layer":1,"sample_rate":44100,"channels":2,"bitrate_kbps":384,
                     "vbr":false,"duration_seconds":0.017,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});

    // Two frames of the unofficial MPEG 2.5, layer III, 64 kbit/s, 11.025 kHz, mono: 72 * 64000
    // / 11025 bytes, 417 each.
    f.push_back({"mpeg25.mp3",
                 Bytes(834).be32(0, 0xFFE380C0).be32(417, 0xFFE380C0).str(),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":null,"layer":3,"sample_rate":11025,"channels":1,"bitrate_kbps":64,
                     "vbr":false,"duration_seconds":0.104,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});

    // Two frames of MPEG-1 layer II, 192 kbit/s, 48 kHz, stereo, of 576 bytes each.
    f.push_back({"layer2.mp2",
                 Bytes(1152).be32(0, 0xFFFDA400).be32(576, 0xFFFDA400).str(),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":null,"layer":2,"sample_rate":48000,"channels":2,"bitrate_kbps":192,
                     "vbr":false,"duration_seconds":0.048,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});

    // The first frame holds a header of the whole stream, after its 32 bytes of side information
    // (Xing, Info) or 32 bytes after its own header (VBRI): MPEG-1 layer III at 44.1 kHz.
    const auto described = [](std::size_t at, const std::string& header) {
        return Bytes(834).be32(0, 0xFFFB9064).text(at, header).be32(417, 0xFFFB9064).str();
    };
    f.push_back({"xing.mp3", described(36, Bytes(16).text(0, "Xing").be32(4, 3).be32(8, 1000).be32(12, 417000).str()),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":null,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":128,"vbr":true,
                     "duration_seconds":26.122,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});
    // The Info header counts the frames after its own, and the bytes of all of them, its own too,
    // as lame writes it: ten frames of 417 bytes and the Info frame.
    f.push_back({"info.mp3", described(36, Bytes(16).text(0, "Info").be32(4, 3).be32(8, 10).be32(12, 4587).str()),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":null,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":128,"vbr":false,
                     "duration_seconds":0.261,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});
    f.push_back({"vbri.mp3",
                 described(36, Bytes(18).text(0, "VBRI").be16(4, 1).be32(10, 300000).be32(14, 500).str()),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":null,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":183,"vbr":true,
                     "duration_seconds":13.061,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});
    // A constant bitrate with an ID3v1 tag at the end: the audio is the file less its 128 bytes.
    f.push_back({"id3v1.mp3",
                 Bytes(416 + 128).be32(0, 0xFFF380C4).be32(208, 0xFFF380C4).text(416, "TAGTitle").str(),
                 "MPEG Audio", "mpeg-audio-file",
                 R"({"id3_version":null,"layer":3,"sample_rate":22050,"channels":1,"bitrate_kbps":64,"vbr":false,
                     "duration_seconds":0.052,"title":"Title","artist":null,"album":null,"date":null})",
                 0, {}});

    // A FLAC stream after an ID3v2.4 tag of no frames: 10 seconds at 44.1 kHz.
    f.push_back({"tagged.flac",
                 Bytes(52).text(0, "ID3").u8(3, 4).text(10, "fLaC").u8(14, 0x80).be24(15, 34)
                     .streamInfo(18, 44100, 2, 16, 441000).str(),
                 "FLAC Audio", "flac-file",
                 R"({"sample_rate":44100,"channels":2,"bits_per_sample":16,"duration_seconds":10.0,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});

    // Two ADTS frames of 100 bytes: AAC LC, 44.1 kHz, two channels; bare and after a tag.
    const std::string adts = Bytes(200).text(0, "\xFF\xF1\x50\x80\x0C\x9F\xFC")
                                 .text(100, "\xFF\xF1\x50\x80\x0C\x9F\xFC").str();
    // Two frames of 1,024 samples each.
    f.push_back({"bare.aac", adts, "AAC Audio", "aac-file",
                 R"({"id3_version":null,"profile":"LC","sample_rate":44100,"channels":2,
                     "duration_seconds":0.046,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});
    f.push_back({"tagged.aac", Bytes(20).text(0, "ID3").u8(3, 3).u8(9, 10).str() + adts, "AAC Audio", "aac-file",
                 R"({"id3_version":3,"profile":"LC","sample_rate":44100,"channels":2,
                     "duration_seconds":0.046,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});
    // The second frame holds four raw data blocks, and the file ends with an ID3v1 tag after 50
    // bytes of a third frame of 200: five blocks are whole.
    f.push_back({"blocks.aac",
                 adts.substr(0, 100) + Bytes(100).text(0, "\xFF\xF1\x50\x80\x0C\x9F\xFF").str() +
                     Bytes(50).text(0, "\xFF\xF1\x50\x80\x19\x1F\xFC").str() + Bytes(128).text(0, "TAG").str(),
                 "AAC Audio", "aac-file",
                 R"({"id3_version":null,"profile":"LC","sample_rate":44100,"channels":2,
                     "duration_seconds":0.116,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});

    // Streams whose last page lies far past the first read: ten seconds of Vorbis at 44.1 kHz,
    // and five of Opus after its pre-skip of 312 samples. A page of another stream comes after
    // the Vorbis stream's last.
    const auto lastPage = [](std::uint32_t serial, std::uint64_t granule) {
        return Bytes(28).text(0, "OggS").u8(5, 4).le32(6, static_cast<std::uint32_t>(granule))
            .le32(10, static_cast<std::uint32_t>(granule >> 32)).le32(14, serial).u8(26, 1).str();
    };
    const std::string vorbis = f[static_cast<std::size_t>(std::find_if(f.begin(), f.end(), [](const KindFixture& k) {
                                                              return k.name == "vorbis.ogg";
                                                          }) - f.begin())].bytes;
    f.push_back({"long.ogg",
                 vorbis + Bytes(20000).str() + lastPage(0x1234, 441000) + lastPage(0x9999, 5),
                 "Ogg Audio", "ogg-audio-file",
                 R"({"codec":"vorbis","channels":2,"sample_rate":44100,"input_sample_rate":null,
                     "duration_seconds":10.0,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});
    const std::string opus = f[static_cast<std::size_t>(std::find_if(f.begin(), f.end(), [](const KindFixture& k) {
                                                            return k.name == "opus.ogg";
                                                        }) - f.begin())].bytes;
    f.push_back({"long.opus", opus + Bytes(20000).str() + lastPage(0x4321, 48000 * 5 + 312), "Ogg Audio",
                 "ogg-audio-file",
                 R"({"codec":"opus","channels":2,"sample_rate":48000,"input_sample_rate":44100,
                     "duration_seconds":5.0,"title":null,"artist":null,"album":null,"date":null})",
                 0, {}});

    // The first packets of a Theora video and of a Speex recording, 16 kHz mono.
    f.push_back({"theora.ogv",
                 Bytes(70).text(0, "OggS").u8(5, 2).u8(26, 1).u8(27, 42).text(28, "\x80theora").u8(35, 3).str(),
                 "Ogg File", "ogg-file", R"({"codec":"theora"})", 0, {}});
    f.push_back({"speex.spx",
                 Bytes(108).text(0, "OggS").u8(5, 2).u8(26, 1).u8(27, 80).text(28, "Speex   ").text(36, "1.2")
                     .le32(56, 1).le32(60, 80).le32(64, 16000).le32(68, 1).le32(76, 1).str(),
                 "Ogg Audio", "ogg-audio-file",
                 R"({"codec":"speex","channels":1,"sample_rate":16000,"input_sample_rate":null,"duration_seconds":null,"title":null,"artist":null,"album":null,"date":null})", 0, {}});

    // Big-endian wave, a second of 16-bit stereo at 44.1 kHz, cut after its headers.
    f.push_back({"big.wav",
                 Bytes(44).text(0, "RIFX").be32(4, 36 + 176400).text(8, "WAVE").text(12, "fmt ").be32(16, 16)
                     .be16(20, 1).be16(22, 2).be32(24, 44100).be32(28, 176400).be16(32, 4).be16(34, 16)
                     .text(36, "data").be32(40, 176400).str(),
                 "RIFX Wav File", "rifx-wave-file",
                 R"({"riff_type":"WAVE","audio_format":1,"channels":2,"sample_rate":44100,"bits_per_sample":16,
                     "duration_seconds":1.0,"expected_size":176444,"truncated":true})",
                 0, {}});

    // RF64: the "ds64" chunk's sizes stand for the RIFF and data sizes of 0xFFFFFFFF; two seconds.
    f.push_back({"long.rf64",
                 Bytes(80).text(0, "RF64").le32(4, 0xFFFFFFFF).text(8, "WAVE").text(12, "ds64").le32(16, 28)
                     .le32(20, 352872).le32(28, 352800).le32(36, 88200).text(48, "fmt ").le32(52, 16).le16(56, 1)
                     .le16(58, 2).le32(60, 44100).le32(64, 176400).le16(68, 4).le16(70, 16).text(72, "data")
                     .le32(76, 0xFFFFFFFF).str(),
                 "RF64 Wav File", "rf64-wave-file",
                 R"({"audio_format":1,"channels":2,"sample_rate":44100,"bits_per_sample":16,"duration_seconds":2.0,
                     "expected_size":352880,"truncated":true})",
                 0, {}});

    // Wave64: a second of 16-bit mono at 8 kHz, cut after the data chunk's header.
    const std::string tail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
    f.push_back({"sound.w64",
                 Bytes(104).text(0, std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16))
                     .le32(16, 16104).text(24, std::string("wave") + tail)
                     .text(40, std::string("fmt ") + tail).le32(56, 40).le16(64, 1).le16(66, 1)
                     .le32(68, 8000).le32(72, 16000).le16(76, 2).le16(78, 16)
                     .text(80, std::string("data") + tail).le32(96, 24 + 16000).str(),
                 "Sony Wave64 File", "wave64-file",
                 R"({"audio_format":1,"channels":1,"sample_rate":8000,"bits_per_sample":16,"duration_seconds":1.0,
                     "expected_size":16104,"truncated":true})",
                 0, {}});

    // An M4A file as encoders write it for streaming from the start of a download: the media
    // data first, the movie after it, its one sound track AAC at 44.1 kHz in stereo, ten
    // seconds long.
    const auto box = mp4Box;
    const auto track = [&](std::string_view handler, const std::string& sampleEntry) {
        const std::string mediaHeader = Bytes(24).be32(12, 44100).be32(16, 441000).str();
        const std::string handlerBox = Bytes(24).text(8, handler).str();
        const std::string descriptions = Bytes(8).be32(4, 1).str() + sampleEntry;
        return box("trak", box("tkhd", Bytes(84).str()) +
                               box("mdia", box("mdhd", mediaHeader) + box("hdlr", handlerBox) +
                                               box("minf", box("stbl", box("stsd", descriptions)))));
    };
    // The sample entry: its 28 bytes of channels, sample size and rate, then the "esds" box whose
    // decoder configuration names AAC (0x40).
    const std::string esds = Bytes(4).str() + std::string("\x03\x19\x00\x01\x00\x04\x11\x40", 8) + Bytes(16).str();
    const std::string aac =
        box("mp4a", Bytes(28).be16(6, 1).be16(16, 2).be16(18, 16).be32(24, 44100u << 16).str() + box("esds", esds));
    const std::string ftyp = box("ftyp", Bytes(12).text(0, "M4A ").text(8, "isom").str());
    const std::string movieHeader = box("mvhd", Bytes(100).be32(12, 44100).be32(16, 441000).str());
    const std::string movie = box("moov", movieHeader + track("soun", aac));
    f.push_back({"song.m4a", ftyp + box("mdat", Bytes(2000).str()) + movie, "MPEG-4 Audio", "m4a-file",
                 R"({"brand":"M4A","codec":"aac","sample_rate":44100,"channels":2,"duration_seconds":10.0,
                     "title":null,"artist":null,"album":null,"date":null})",
                 0, {}});

    // Its tags in the movie's user data: a "meta" full box whose list holds a "data" box an item.
    const auto item = [&](std::string_view type, std::string_view text) {
        return box(type, box("data", Bytes(8).be32(0, 1).str() + std::string(text)));
    };
    const std::string tagged = box("moov", movieHeader + track("soun", aac) +
                                               box("udta", box("meta", Bytes(4).str() + box("hdlr", Bytes(25).str()) +
                                                                           box("ilst", item("\xA9nam", "Tune") +
                                                                                           item("\xA9" "ART", "Player") +
                                                                                           item("\xA9" "day", "2015")))));
    f.push_back({"tagged.m4a", ftyp + tagged + box("mdat", Bytes(100).str()), "MPEG-4 Audio", "m4a-file",
                 R"({"brand":"M4A","codec":"aac","sample_rate":44100,"channels":2,"duration_seconds":10.0,
                     "title":"Tune","artist":"Player","album":null,"date":"2015"})",
                 0, {}});

    // A mono AAC track, as encoders write it: the sample entry says 2 channels, the decoder's
    // configuration (LC at 44.1 kHz) 1. The media lasts 146,548 samples, of which the edit list
    // plays 3.3 s from sample 1,024, leaving out the encoder's priming.
    {
        const std::string config = std::string("\x04\x11\x40\x15", 4) + Bytes(11).str() + std::string("\x05\x02\x12\x08", 4);
        const std::string monoEsds = Bytes(4).str() + std::string("\x03\x19\x00\x01\x00", 5) + config;
        const std::string entry = box("mp4a", Bytes(28).be16(6, 1).be16(16, 2).be16(18, 16).be32(24, 44100u << 16).str() +
                                                  box("esds", monoEsds));
        const std::string media =
            box("mdia", box("mdhd", Bytes(24).be32(12, 44100).be32(16, 146548).str()) +
                            box("hdlr", Bytes(24).text(8, "soun").str()) +
                            box("minf", box("stbl", box("stsd", Bytes(8).be32(4, 1).str() + entry))));
        const std::string edits =
            box("edts", box("elst", Bytes(20).be32(4, 1).be32(8, 3300).be32(12, 1024).be16(16, 1).str()));
        const std::string mono = box("moov", box("mvhd", Bytes(100).be32(12, 1000).be32(16, 3300).str()) +
                                                 box("trak", box("tkhd", Bytes(84).str()) + edits + media));
        f.push_back({"mono.m4a", ftyp + mono + box("mdat", Bytes(100).str()), "MPEG-4 Audio", "m4a-file",
                     R"({"brand":"M4A","codec":"aac","sample_rate":44100,"channels":1,"duration_seconds":3.3,
                         "title":null,"artist":null,"album":null,"date":null})",
                     0, {}});
    }

    // A video: a movie with a video track beside its sound track.
    const std::string video = box("moov", box("mvhd", Bytes(100).str()) + track("vide", box("avc1", Bytes(78).str())) +
                                              track("soun", aac));
    f.push_back({"clip.mp4", box("ftyp", Bytes(8).text(0, "isom").str()) + video + box("mdat", Bytes(100).str()),
                 "MPEG-4 File", "mp4-file", R"({"brand":"isom"})", 0, {}});

    // Tags. An ID3v2.3 tag larger than the first read: a Latin-1 title, an artist in UTF-16
    // after its byte order mark, cover art of 20,000 bytes that the walk passes over, then the
    // year; the audio after it; an ID3v1 tag at the end, which the ID3v2 tag wins over.
    const auto frame3 = [](std::string_view id, const std::string& data) {
        return Bytes(10).text(0, id).be32(4, static_cast<std::uint32_t>(data.size())).str() + data;
    };
    const auto syncsafe = [](Bytes bytes, std::size_t at, std::uint32_t size) {
        return bytes.u8(at, size >> 21 & 0x7F).u8(at + 1, size >> 14 & 0x7F).u8(at + 2, size >> 7 & 0x7F)
            .u8(at + 3, size & 0x7F);
    };
    const std::string mpegFrames = Bytes(834).be32(0, 0xFFFB9064).be32(417, 0xFFFB9064).str();
    {
        const std::string frames = frame3("TIT2", std::string("\0Caf\xE9", 5)) +
                                   frame3("TPE1", std::string("\x01\xFF\xFE" "A\0r\0t\0", 9)) +
                                   frame3("APIC", Bytes(20000).str()) + frame3("TYER", std::string("\0" "1999", 5));
        const std::string header = syncsafe(Bytes(10).text(0, "ID3").u8(3, 3), 6, static_cast<std::uint32_t>(frames.size())).str();
        const std::string v1 = Bytes(128).text(0, "TAG").text(3, "V1 title").text(63, "V1 album").str();
        f.push_back({"tags23.mp3", header + frames + mpegFrames + v1, "MPEG Audio", "mpeg-audio-file",
                     R"({"id3_version":3,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":128,"vbr":false,
                         "duration_seconds":0.052,"title":"Café","artist":"Art","album":null,
                         "date":"1999"})",
                     0, {}});
    }
    // ID3v2.4: an extended header, sizes in seven bits a byte, a title in UTF-8, an artist in
    // UTF-16 big-endian whose frame is unsynchronised (0xFF then an inserted zero), the date.
    {
        const auto frame4 = [&](std::string_view id, const std::string& data, std::uint32_t flags) {
            return syncsafe(Bytes(10).text(0, id).be16(8, flags), 4, static_cast<std::uint32_t>(data.size())).str() +
                   data;
        };
        const std::string frames = frame4("TIT2", "\x03\xC3\x9C" "ber", 0) +
                                   frame4("TPE1", std::string("\x02\x00" "A\x00\xFF\x00\x00" "B", 8), 0x02) +
                                   frame4("TDRC", std::string("\x00" "2024-05-01", 11), 0);
        const std::string extended = syncsafe(Bytes(6).u8(4, 1), 0, 6).str();
        const std::string header =
            syncsafe(Bytes(10).text(0, "ID3").u8(3, 4).u8(5, 0x40), 6, static_cast<std::uint32_t>(6 + frames.size())).str();
        f.push_back({"tags24.mp3", header + extended + frames + mpegFrames, "MPEG Audio", "mpeg-audio-file",
                     R"({"id3_version":4,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":128,"vbr":false,
                         "duration_seconds":0.052,"title":"Über","artist":"A\u00ffB","album":null,
                         "date":"2024-05-01"})",
                     0, {}});
    }
    // ID3v2.2's three-letter frames, and an ID3v2.3 tag unsynchronised as a whole.
    {
        const auto frame2 = [](std::string_view id, const std::string& data) {
            return Bytes(6).text(0, id).be24(3, static_cast<std::uint32_t>(data.size())).str() + data;
        };
        const std::string frames = frame2("TT2", std::string("\0Two", 4)) + frame2("TP1", std::string("\0Band", 5)) +
                                   frame2("TAL", std::string("\0Disc", 5)) + frame2("TYE", std::string("\0" "1987", 5));
        const std::string header = syncsafe(Bytes(10).text(0, "ID3").u8(3, 2), 6, static_cast<std::uint32_t>(frames.size())).str();
        f.push_back({"tags22.mp3", header + frames + mpegFrames, "MPEG Audio", "mpeg-audio-file",
                     R"({"id3_version":2,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":128,"vbr":false,
                         "duration_seconds":0.052,"title":"Two","artist":"Band","album":"Disc","date":"1987"})",
                     0, {}});
        // "a", 0xFF, "b": unsynchronisation writes a zero after the 0xFF, the frame's size counting
        // the bytes without it.
        const std::string stored = Bytes(10).text(0, "TIT2").be32(4, 4).str() + std::string("\0a\xFF\0b", 5);
        const std::string unsyncHeader =
            syncsafe(Bytes(10).text(0, "ID3").u8(3, 3).u8(5, 0x80), 6, static_cast<std::uint32_t>(stored.size())).str();
        f.push_back({"unsync.mp3", unsyncHeader + stored + mpegFrames, "MPEG Audio", "mpeg-audio-file",
                     R"({"id3_version":3,"layer":3,"sample_rate":44100,"channels":2,"bitrate_kbps":128,"vbr":false,
                         "duration_seconds":0.052,"title":"a\u00ffb","artist":null,"album":null,"date":null})",
                     0, {}});
    }
    // Vorbis comments: FLAC's VORBIS_COMMENT block after a picture of 20,000 bytes, its keys in
    // any case; and an Ogg Vorbis stream's comment packet on its second page.
    const auto comments = [](std::initializer_list<std::string_view> entries) {
        std::string block = Bytes(4).le32(0, 3).str() + "ref" + Bytes(4).le32(0, static_cast<std::uint32_t>(entries.size())).str();
        for (std::string_view entry : entries) block += Bytes(4).le32(0, static_cast<std::uint32_t>(entry.size())).str() + std::string(entry);
        return block;
    };
    {
        const std::string block = comments({"TITLE=Song", "artist=Singer", "Album=Record", "DATE=2001", "TITLE=Later"});
        f.push_back({"tags.flac",
                     Bytes(8).text(0, "fLaC").u8(4, 0x00).be24(5, 34).str() + Bytes(34).streamInfo(0, 44100, 2, 16, 441000).str() +
                         Bytes(4).u8(0, 6).be24(1, 20000).str() + Bytes(20000).str() +
                         Bytes(4).u8(0, 0x84).be24(1, static_cast<std::uint32_t>(block.size())).str() + block,
                     "FLAC Audio", "flac-file",
                     R"({"sample_rate":44100,"channels":2,"bits_per_sample":16,"duration_seconds":10.0,"title":"Song",
                         "artist":"Singer","album":"Record","date":"2001"})",
                     0, {}});
        const std::string packet = std::string("\x03vorbis", 7) + comments({"TITLE=Ogg song", "ARTIST=Ogg band"}) + "\x01";
        const std::string second = Bytes(28).text(0, "OggS").le32(14, 0x1234).le32(18, 1).u8(26, 1)
                                       .u8(27, static_cast<std::uint32_t>(packet.size())).str() + packet;
        f.push_back({"tags.ogg", vorbis + second, "Ogg Audio", "ogg-audio-file",
                     R"({"codec":"vorbis","channels":2,"sample_rate":44100,"input_sample_rate":null,
                         "duration_seconds":null,"title":"Ogg song","artist":"Ogg band","album":null,"date":null})",
                     0, {}});
    }
    // A whole Opus stream: its header page, its tags page, then two pages of a packet each, the
    // last at five seconds after the pre-skip.
    {
        const auto page = [](std::uint32_t flags, std::uint64_t granule, std::uint32_t sequence, const std::string& packet) {
            return Bytes(28).text(0, "OggS").u8(5, flags).le32(6, static_cast<std::uint32_t>(granule))
                       .le32(14, 0x4321).le32(18, sequence).u8(26, 1).u8(27, static_cast<std::uint32_t>(packet.size()))
                       .str() + packet;
        };
        const std::string opusTags = std::string("OpusTags") + comments({"TITLE=Opus", "ARTIST=Band"});
        f.push_back({"tagged.opus",
                     opus + page(0, 0, 1, opusTags) + page(0, 96000, 2, "\xF8\xFF\xFE") +
                         page(4, 48000 * 5 + 312, 3, "\xF8\xFF\xFE"),
                     "Ogg Audio", "ogg-audio-file",
                     R"({"codec":"opus","channels":2,"sample_rate":48000,"input_sample_rate":44100,
                         "duration_seconds":5.0,"title":"Opus","artist":"Band","album":null,"date":null})",
                     0, {}});
        // A comment keeps the blanks that end it.
        f.push_back({"blank-ended.opus",
                     opus + page(0, 0, 1, std::string("OpusTags") + comments({"TITLE=Oh lad le ", "ARTIST=Band"})) +
                         page(0, 96000, 2, "\xF8\xFF\xFE") + page(4, 48000 * 5 + 312, 3, "\xF8\xFF\xFE"),
                     "Ogg Audio", "ogg-audio-file",
                     R"({"codec":"opus","channels":2,"sample_rate":48000,"input_sample_rate":44100,
                         "duration_seconds":5.0,"title":"Oh lad le ","artist":"Band","album":null,"date":null})",
                     0, {}});
        // The same stream as older encoders wrote it: its last page without the end-of-stream flag.
        f.push_back({"unflagged.opus",
                     opus + page(0, 0, 1, opusTags) + page(0, 96000, 2, "\xF8\xFF\xFE") +
                         page(0, 48000 * 5 + 312, 3, "\xF8\xFF\xFE"),
                     "Ogg Audio", "ogg-audio-file",
                     R"({"codec":"opus","channels":2,"sample_rate":48000,"input_sample_rate":44100,
                         "duration_seconds":5.0,"title":"Opus","artist":"Band","album":null,"date":null})",
                     0, {}});
    }
    // RIFF INFO after the format chunk, and AIFF's NAME and AUTH chunks.
    {
        const std::string info = std::string("INFO") + Bytes(8).text(0, "INAM").le32(4, 5).str() + "Wave" +
                                 std::string(2, '\0') + Bytes(8).text(0, "IART").le32(4, 4).str() + std::string("Duo\0", 4) +
                                 Bytes(8).text(0, "ICRD").le32(4, 4).str() + "2010";
        const std::string wave = Bytes(36).text(0, "RIFF").le32(4, static_cast<std::uint32_t>(28 + 8 + info.size() + 8))
                                     .text(8, "WAVE").text(12, "fmt ").le32(16, 16).le16(20, 1).le16(22, 1).le32(24, 8000)
                                     .le32(28, 8000).le16(32, 1).le16(34, 8).str() +
                                 Bytes(8).text(0, "LIST").le32(4, static_cast<std::uint32_t>(info.size())).str() + info +
                                 Bytes(8).text(0, "data").str();
        f.push_back({"info.wav", wave, "Microsoft Wav File", "wave-file",
                     R"({"riff_type":"WAVE","audio_format":1,"channels":1,"sample_rate":8000,"bits_per_sample":8,
                         "sub_format":null,"valid_bits":null,"channel_mask":null,"duration_seconds":0.0,
                         "title":"Wave","artist":"Duo","album":null,"date":"2010","expected_size":94,
                         "truncated":false})",
                     0, {}});
    }

    // AIFF's text chunks before its sound.
    f.push_back({"named.aiff",
                 Bytes(38).text(0, "FORM").be32(4, 30 + 8 + 10 + 8 + 6).text(8, "AIFF").text(12, "COMM").be32(16, 18)
                         .be16(20, 1).be32(22, 0).be16(26, 8).be16(28, 0x400B).be32(30, 0xFA000000).str() +
                     Bytes(8).text(0, "NAME").be32(4, 10).str() + "AIFF title" + Bytes(8).text(0, "AUTH").be32(4, 6).str() +
                     "Author",
                 "AIFF File", "aiff-file",
                 R"({"riff_type":"AIFF","channels":1,"frames":0,"bits_per_sample":8,"sample_rate":8000,
                     "duration_seconds":0.0,"title":"AIFF title","artist":"Author","album":null,"date":null,
                     "expected_size":70,"truncated":false})",
                 0, {}});

    // An AIFF file whose tags are an ID3v2.3 tag in an "ID3 " chunk, which players take over
    // its NAME chunk, and a wave whose INFO title is UTF-8, as ffmpeg writes it.
    {
        const std::string title = std::string(1, '\0') + "Tagged";
        const std::string tag = Bytes(10).text(0, "ID3").u8(3, 3).u8(9, 10 + 7).str() +
                                Bytes(10).text(0, "TIT2").be32(4, 7).str() + title;
        f.push_back({"id3.aiff",
                     Bytes(38).text(0, "FORM").be32(4, 30 + 8 + 4 + 8 + 28).text(8, "AIFF").text(12, "COMM")
                             .be32(16, 18).be16(20, 1).be32(22, 0).be16(26, 8).be16(28, 0x400B).be32(30, 0xFA000000)
                             .str() +
                         Bytes(8).text(0, "NAME").be32(4, 4).str() + "Name" + Bytes(8).text(0, "ID3 ").be32(4, 27).str() +
                         tag + '\0',
                     "AIFF File", "aiff-file",
                     R"({"riff_type":"AIFF","channels":1,"frames":0,"bits_per_sample":8,"sample_rate":8000,
                         "duration_seconds":0.0,"title":"Tagged","artist":null,"album":null,"date":null,
                         "expected_size":86,"truncated":false})",
                     0, {}});
        const std::string info = std::string("INFO") + Bytes(8).text(0, "INAM").le32(4, 7).str() + "T\xC3\xAFtle" + '\0' +
                                 '\0';
        f.push_back({"utf8.wav",
                     Bytes(36).text(0, "RIFF").le32(4, static_cast<std::uint32_t>(28 + 8 + info.size() + 8 + 8))
                             .text(8, "WAVE").text(12, "fmt ").le32(16, 16).le16(20, 1).le16(22, 1).le32(24, 8000)
                             .le32(28, 8000).le16(32, 1).le16(34, 8).str() +
                         Bytes(8).text(0, "LIST").le32(4, static_cast<std::uint32_t>(info.size())).str() + info +
                         Bytes(8).text(0, "data").le32(4, 8).str() + Bytes(8).str(),
                     "Microsoft Wav File", "wave-file",
                     R"({"riff_type":"WAVE","audio_format":1,"channels":1,"sample_rate":8000,"bits_per_sample":8,
                         "sub_format":null,"valid_bits":null,"channel_mask":null,"duration_seconds":0.001,
                         "title":"Tïtle","artist":null,"album":null,"date":null,"expected_size":80,
                         "truncated":false})",
                     0, {}});
    }

    addArchiveFixtures(f);
    for (KindFixture& fixture : f) {
        if (fixture.kind.starts_with("ogg")) fixture.bytes = withOggChecksums(fixture.bytes);
    }
    return f;
}

}  // namespace

std::string zipOfOne(std::string_view name, std::string_view data, std::string_view comment) {
    const auto crc = crc32Of(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameLength = static_cast<std::uint32_t>(name.size());
    // The local header: version 2.0, no flags, stored, 1980-01-01, the CRC and both sizes.
    const std::string local = Bytes(30).text(0, "PK\x03\x04").le16(4, 20).le16(12, 0x21).le32(14, crc)
                                  .le32(18, size).le32(22, size).le16(26, nameLength).str() + std::string(name);
    const std::string central = Bytes(46).text(0, "PK\x01\x02").le16(4, 20).le16(6, 20).le16(14, 0x21)
                                    .le32(16, crc).le32(20, size).le32(24, size).le16(28, nameLength).str() +
                                std::string(name);
    const auto centralAt = static_cast<std::uint32_t>(local.size() + data.size());
    const std::string end = Bytes(22).text(0, "PK\x05\x06").le16(8, 1).le16(10, 1)
                                .le32(12, static_cast<std::uint32_t>(central.size())).le32(16, centralAt)
                                .le16(20, static_cast<std::uint32_t>(comment.size())).str();
    return local + std::string(data) + central + end + std::string(comment);
}

const std::vector<KindFixture>& kindFixtures() {
    static const std::vector<KindFixture> fixtures = makeFixtures();
    return fixtures;
}

const KindFixture& kindFixture(std::string_view name) {
    const auto fixture =
        std::find_if(kindFixtures().begin(), kindFixtures().end(), [&](const auto& f) { return f.name == name; });
    if (fixture == kindFixtures().end()) throw std::invalid_argument("no fixture " + std::string(name));
    return *fixture;
}

std::string fuzzInputOf(const KindFixture& fixture) { return fuzzInputOf(fixture.name, fixture.bytes); }

std::string fuzzInputOf(std::string_view name, std::string_view bytes) {
    const std::string_view shown = name.substr(0, 127);
    return static_cast<char>(shown.size()) + std::string(shown) + std::string(bytes);
}

}  // namespace modpeek::testing
