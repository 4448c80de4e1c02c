// Archives and compressed files, each by the signature its format opens with, and what its
// headers state cheaply: a zip archive's member count in its end record, a gzip file's stored
// name, a Zstandard frame's stated size, an XZ stream's check, a RAR archive's version.
// Nothing is unpacked here.
#include "formats/kinds.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/archives/zip_end_record.h"
#include "formats/readings.h"
#include "text/utf8.h"

namespace modpeek {

std::optional<HeldBytes> zipEndRecordIn(const HeldBytes& tail) {
    const std::uint64_t tailSize = tail.size();
    if (tailSize < kZipEndRecordSize) return std::nullopt;
    for (std::uint64_t at = tailSize - kZipEndRecordSize + 1; at-- > 0;) {
        if (tail.startsWith(at, "PK\x05\x06") && at + kZipEndRecordSize + *tail.le16(at + 20) == tailSize) {
            return tail.part(at, kZipEndRecordSize);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> zipStatedMembers(const HeldBytes& endRecord) {
    const auto members = endRecord.le16(10);
    if (!members || *members == 0xFFFF) return std::nullopt;
    return static_cast<std::int64_t>(*members);
}

namespace {

using namespace readings;

// A zip archive begins with a member's local header, or, empty, with the end record.
std::optional<SignatureFacts> zipSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "PK\x03\x04") || bytes.startsWith(0, "PK\x05\x06"));
}

std::optional<HeldBytes> zipEndRecord(const Examined& file) {
    FileReader& reader = file.reader();
    const std::uint64_t tailSize = std::min<std::uint64_t>(reader.fileSize(), kZipTailSize);
    if (tailSize < kZipEndRecordSize || !reader.step(tailSize)) return std::nullopt;
    const std::optional<HeldBytes> tail = reader.bytes(reader.fileSize() - tailSize, tailSize);
    if (!tail) return std::nullopt;
    return zipEndRecordIn(*tail);
}

Value zipMembers(const HeldBytes& endRecord) { return valueOf(zipStatedMembers(endRecord)); }

constexpr Field kZipArchive[] = {
    fieldIn(zipEndRecord, computedField("members", zipMembers)),
};

// gzip: 0x1F 0x8B, deflate (8), flags with the reserved bits clear.
std::optional<SignatureFacts> gzipSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "\x1F\x8B\x08") && byteIn(bytes, 3, 0, 0x1F));
}

constexpr std::uint32_t kGzipExtra = 0x04, kGzipName = 0x08;

// The name the file had, where the flags say one is stored: after the ten-byte header and the
// extra field, up to its zero byte, within the first read. gzip stores the name's bytes as the
// system gave them; they are read as UTF-8 where they are that, else as Latin-1, as the format
// says.
Value gzipName(const HeldBytes& bytes) {
    const auto flags = bytes.byte(3);
    if (!flags || (*flags & kGzipName) == 0) return {};
    std::uint64_t at = 10;
    if ((*flags & kGzipExtra) != 0) {
        const auto extraLength = bytes.le16(10);
        if (!extraLength) return {};
        at += 2 + *extraLength;
    }
    std::string name;
    for (; bytes.holds(at, 1) && *bytes.byte(at) != 0; ++at) name += static_cast<char>(*bytes.byte(at));
    if (!bytes.holds(at, 1)) return {};
    if (validUtf8(name)) return name;
    std::string latin1;
    for (const char byte : name) appendUtf8(latin1, static_cast<std::uint8_t>(byte));
    return latin1;
}

// The size that gzip keeps in the file's last four bytes is not read: in a file cut short they
// are other bytes, and only unpacking the whole tells the one from the other.
constexpr Field kGzipFile[] = {
    computedField("original_name", gzipName),
};

// bzip2: "BZh", the block size as a digit from 1 to 9, then a block's magic number or, for an
// empty file, the stream's end.
std::optional<SignatureFacts> bzip2Signature(const HeldBytes& bytes, FileReader&) {
    const bool block = bytes.startsWith(4, "\x31\x41\x59\x26\x53\x59");
    const bool end = bytes.startsWith(4, "\x17\x72\x45\x38\x50\x90");
    return matched(bytes.startsWith(0, "BZh") && byteIn(bytes, 3, '1', '9') && (block || end));
}

// XZ: its six magic bytes, then the stream flags, a zero byte and the check's type.
std::optional<SignatureFacts> xzSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, std::string_view("\xFD" "7zXZ\0\0", 7)) && byteIn(bytes, 7, 0, 0x0F));
}

Value xzCheck(const HeldBytes& bytes) {
    const auto check = bytes.byte(7);
    if (!check) return {};
    switch (*check) {
        case 0x00: return std::string("none");
        case 0x01: return std::string("crc32");
        case 0x04: return std::string("crc64");
        case 0x0A: return std::string("sha256");
        default: return {};
    }
}

constexpr Field kXzFile[] = {
    computedField("check", xzCheck),
};

// Zstandard: the frame's magic number, little-endian 0xFD2FB528, then its header descriptor.
std::optional<SignatureFacts> zstdSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "\x28\xB5\x2F\xFD") && bytes.byte(4) && (*bytes.byte(4) & 0x08) == 0);
}

// The first frame's content size, where its header states it: the descriptor's top two bits
// give the field's width (1, 2, 4 or 8 bytes; none, or one byte in a single segment), after
// the window byte (none in a single segment) and the dictionary's identifier (0, 1, 2 or 4
// bytes, by the two low bits). A two-byte size counts from 256.
Value zstdSize(const HeldBytes& bytes) {
    const auto descriptor = bytes.byte(4);
    if (!descriptor) return {};
    const std::uint32_t sizeFlag = *descriptor >> 6, singleSegment = *descriptor >> 5 & 1;
    constexpr std::uint64_t kDictionaryWidths[] = {0, 1, 2, 4};
    constexpr std::uint64_t kSizeWidths[] = {0, 2, 4, 8};
    const std::uint64_t width = sizeFlag == 0 && singleSegment != 0 ? 1 : kSizeWidths[sizeFlag];
    if (width == 0) return {};
    const std::uint64_t at = 5 + (singleSegment != 0 ? 0 : 1) + kDictionaryWidths[*descriptor & 3];
    if (!bytes.holds(at, width)) return {};
    std::uint64_t size = 0;
    for (std::uint64_t i = width; i-- > 0;) size = size << 8 | *bytes.byte(at + i);
    if (width == 2) size += 256;
    if (size > static_cast<std::uint64_t>(INT64_MAX)) return {};
    return static_cast<std::int64_t>(size);
}

constexpr Field kZstdFile[] = {
    computedField("uncompressed_size", zstdSize),
};

// LHA: a header's size and checksum, then its method, such as "-lh5-", or "-lz5-" of LArc.
std::optional<SignatureFacts> lhaSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(2, "-l") && (bytes.startsWith(3, "lh") || bytes.startsWith(3, "lz")) &&
                   bytes.holds(6, 1) && *bytes.byte(6) == '-');
}

std::optional<SignatureFacts> sevenZipSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(0, "7z\xBC\xAF\x27\x1C"));
}

// RAR: "Rar!", 0x1A 0x07, then 0x00 for the format of RAR 1.5 to 4, or 0x01 0x00 for RAR 5's.
std::optional<SignatureFacts> rarSignature(const HeldBytes& bytes, FileReader&) {
    SignatureFacts facts;
    if (bytes.startsWith(0, std::string_view("Rar!\x1A\x07\x00", 7))) {
        facts.version = 4;
    } else if (bytes.startsWith(0, std::string_view("Rar!\x1A\x07\x01\x00", 8))) {
        facts.version = 5;
    } else {
        return std::nullopt;
    }
    return facts;
}

constexpr Field kRarArchive[] = {
    combinedField("format_version", signatureVersion),
};

// tar: a POSIX or GNU member header, "ustar" at 257.
std::optional<SignatureFacts> tarSignature(const HeldBytes& bytes, FileReader&) {
    return matched(bytes.startsWith(257, std::string_view("ustar\0", 6)) || bytes.startsWith(257, "ustar  "));
}

}  // namespace

namespace kinds {

extern const KindDescriptor zipArchive = {
    .kind = "zip-archive",
    .format = "ZIP Archive",
    .test = zipSignature,
    .layout = kZipArchive,
};
extern const KindDescriptor gzipFile = {
    .kind = "gzip-file",
    .format = "gzip File",
    .test = gzipSignature,
    .layout = kGzipFile,
};
extern const KindDescriptor bzip2File = {
    .kind = "bzip2-file",
    .format = "bzip2 File",
    .test = bzip2Signature,
};
extern const KindDescriptor xzFile = {
    .kind = "xz-file",
    .format = "XZ File",
    .test = xzSignature,
    .layout = kXzFile,
};
extern const KindDescriptor zstdFile = {
    .kind = "zstd-file",
    .format = "Zstandard File",
    .test = zstdSignature,
    .layout = kZstdFile,
};
extern const KindDescriptor lhaArchive = {
    .kind = "lha-archive",
    .format = "LHA Archive",
    .test = lhaSignature,
};
extern const KindDescriptor sevenZipArchive = {
    .kind = "7z-archive",
    .format = "7z Archive",
    .test = sevenZipSignature,
};
extern const KindDescriptor rarArchive = {
    .kind = "rar-archive",
    .format = "RAR Archive",
    .test = rarSignature,
    .layout = kRarArchive,
};
extern const KindDescriptor tarArchive = {
    .kind = "tar-archive",
    .format = "tar Archive",
    .test = tarSignature,
};

}  // namespace kinds

bool holdsMembers(const KindDescriptor& kind) {
    static constexpr const KindDescriptor* kArchives[] = {
        &kinds::zipArchive, &kinds::gzipFile,        &kinds::bzip2File,  &kinds::xzFile,     &kinds::zstdFile,
        &kinds::lhaArchive, &kinds::sevenZipArchive, &kinds::rarArchive, &kinds::tarArchive,
    };
    return std::find(std::begin(kArchives), std::end(kArchives), &kind) != std::end(kArchives);
}

}  // namespace modpeek
