#include "formats/tracker_readings.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "formats/chunks.h"
#include "formats/impulse_headers.h"
#include "formats/readings.h"

namespace modpeek::readings {

namespace {

// Where a header keeps its name, after the signature it begins with, and how the name is
// decoded.
struct NameField {
    std::string_view signature;
    std::uint64_t at;
    std::uint64_t width;
    std::string (*decode)(std::string_view stored, Charset charset) = decodedText;
    Charset charset = Charset::Cp437;
};

// The name in the header that a slot's offset points to; none where it cannot be read or is no
// such header, and an empty name for an offset of 0, which trackers write for a slot they keep
// no header for.
Value nameInHeader(FileReader& reader, std::uint64_t offset, const NameField& name) {
    if (offset == 0) return std::string();  // a slot with no header stored: the file's own start
    if (!reader.step()) return {};
    const std::optional<HeldBytes> header = reader.bytes(offset, name.at + name.width);
    if (!header || !header->startsWith(0, name.signature)) return {};
    return name.decode(*header->raw(name.at, name.width), name.charset);
}

// The names of `count` slots whose headers an offset table of `entryWidth`-byte entries at
// `tableAt` points to, each offset multiplied by `scale`; none where the table cannot be read.
Value namesOfTable(FileReader& reader, std::uint64_t tableAt, std::uint64_t count, std::uint64_t entryWidth,
                   std::uint64_t scale, const NameField& name) {
    const std::optional<HeldBytes> table = reader.bytes(tableAt, count * entryWidth);
    if (!table) return {};
    ValueList names;
    names.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t slot = 0; slot < count; ++slot) {
        const std::uint64_t at = slot * entryWidth;
        const std::uint64_t offset = entryWidth == 4 ? *table->le32(at) : *table->le16(at);
        names.push_back(nameInHeader(reader, offset * scale, name));
    }
    return names;
}

// Impulse Tracker's offset tables follow the order list at 0xC0: the instruments', the
// samples', then the patterns', four bytes an entry.
struct ImpulseCounts {
    std::uint64_t orders;
    std::uint64_t instruments;
    std::uint64_t samples;
};

std::optional<ImpulseCounts> impulseCounts(const ModuleHeader& header) {
    if (!header.holdsThrough(ModuleHeader::kSampleCount)) return std::nullopt;
    return ImpulseCounts{static_cast<std::uint64_t>(header.storedOrderCount()),
                         static_cast<std::uint64_t>(header.instrumentCount()),
                         static_cast<std::uint64_t>(header.sampleCount())};
}

}  // namespace

Value impulseInstrumentNames(const Examined& file) {
    const std::optional<ImpulseCounts> counts = impulseCounts(ModuleHeader(file.header()));
    if (!counts) return {};
    return namesOfTable(file.reader(), 0xC0 + counts->orders, counts->instruments, 4, 1,
                        {"IMPI", 0x20, 26, decodedName, impulseCharset(file)});
}

Value impulseSampleNames(const Examined& file) {
    const std::optional<ImpulseCounts> counts = impulseCounts(ModuleHeader(file.header()));
    if (!counts) return {};
    return namesOfTable(file.reader(), 0xC0 + counts->orders + 4 * counts->instruments, counts->samples, 4, 1,
                        {"IMPS", 0x14, 26, decodedName, impulseCharset(file)});
}

Value impulseTitle(const Examined& file) {
    const ModuleHeader header(file.header());
    if (!header.holdsThrough(ModuleHeader::kSongName)) return {};
    return decodedText(header.songName(), impulseCharset(file));
}

Value fastTrackerTitle(const HeldBytes& bytes) {
    const std::optional<std::string_view> title = bytes.raw(17, 20);
    if (!title) return {};
    return decodedText(*title, fastTrackerCharset(bytes));
}

// Disorder Tracker: after the header, whose size is its byte 4, the orders of four bytes each,
// then the patterns' offsets and the samples', four bytes each; a sample's header begins
// "PLS", 0x1A, and holds its name of 32 bytes at 6 and its DOS file name of 12 at 38.
namespace {

Value disorderNames(const Examined& file, std::uint64_t nameAt, std::uint64_t width) {
    const HeldBytes& bytes = file.bytes();
    const auto headerSize = bytes.byte(4);
    const auto samples = bytes.byte(92);
    const auto patterns = bytes.byte(93);
    const auto orders = bytes.le16(94);
    if (!headerSize || !samples || !patterns || !orders) return {};
    const std::uint64_t tableAt = *headerSize + 4 * std::uint64_t{*orders} + 4 * std::uint64_t{*patterns};
    return namesOfTable(file.reader(), tableAt, *samples, 4, 1, {"PLS\x1A", nameAt, width});
}

}  // namespace

Value disorderSampleNames(const Examined& file) { return disorderNames(file, 6, 32); }
Value disorderSampleFileNames(const Examined& file) { return disorderNames(file, 38, 12); }

namespace {

constexpr std::uint64_t kImpulseInstrument = 554;
constexpr std::uint64_t kImpulseSample = 80;
constexpr std::uint64_t kImpulsePatternHeader = 8;

// The end of everything a module's offsets point to, the furthest one counting: each
// instrument and sample header, each sample's data, each pattern, and the message. Found past
// the end of the file, a header makes its end a bound; past the budget, the end is unknown.
class FurthestEnd {
public:
    explicit FurthestEnd(FileReader& reader) : reader_(reader) {}

    // The part at `offset`, and its end counted; none where it cannot be read, or the work
    // budget is spent, which leaves the end unknown.
    std::optional<HeldBytes> reach(std::uint64_t offset, std::uint64_t width) {
        if (!settled()) return std::nullopt;
        std::optional<HeldBytes> part = walkedPart(reader_, offset, width, stopped_);
        if (part) extend(offset + width);
        unknown_ = !part && !stopped_;
        return part;
    }
    void extend(std::uint64_t end) { furthest_ = std::max(furthest_, end); }
    bool settled() const { return !stopped_ && !unknown_; }

    std::optional<LeastLength> least() const {
        if (unknown_) return std::nullopt;
        if (stopped_) return LeastLength{std::max(furthest_, stopped_->bytes), false};
        return LeastLength{furthest_, true};
    }

    // Where a compressed sample's blocks end, for each start and count of blocks walked
    // already: many headers may point at one sample, whose blocks are walked once.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> compressedEnds;

private:
    FileReader& reader_;
    std::uint64_t furthest_ = 0;
    std::optional<LeastLength> stopped_;
    bool unknown_ = false;
};

// A sample's data: its length in samples, by width and channels; compressed, a walk of blocks
// that each start with their own length, each holding 0x8000 bytes of sound once expanded.
void reachSampleData(FurthestEnd& end, const HeldBytes& header) {
    const std::uint32_t flags = *header.byte(0x12);
    const std::uint64_t length = *header.le32(0x30);
    const std::uint64_t pointer = *header.le32(0x48);
    if ((flags & 1) == 0 || length == 0) return;
    const std::uint64_t width = (flags & 2) != 0 ? 2 : 1;
    const std::uint64_t channels = (flags & 4) != 0 ? 2 : 1;
    if ((flags & 8) == 0) {
        end.extend(pointer + length * width * channels);
        return;
    }
    const std::uint64_t perBlock = 0x8000 / width;
    const std::uint64_t blocks = (length + perBlock - 1) / perBlock * channels;
    const auto walked = end.compressedEnds.find({pointer, blocks});
    if (walked != end.compressedEnds.end()) {
        end.extend(walked->second);
        return;
    }
    std::uint64_t at = pointer;
    for (std::uint64_t block = 0; block < blocks && end.settled(); ++block) {
        const std::optional<HeldBytes> size = end.reach(at, 2);
        if (!size) return;
        at += 2 + *size->le16(0);
        end.extend(at);
    }
    if (end.settled()) end.compressedEnds.emplace(std::pair(pointer, blocks), at);
}

}  // namespace

std::optional<LeastLength> impulseLeastLength(const Examined& file) {
    const ModuleHeader header(file.header());
    const std::optional<ImpulseCounts> counts = impulseCounts(header);
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 0xC0)) return cut;
    if (!counts || !header.holdsThrough(ModuleHeader::kMessageOffset)) return std::nullopt;
    FurthestEnd end(file.reader());
    const std::uint64_t slots =
        counts->instruments + counts->samples + static_cast<std::uint64_t>(header.patternCount());
    const std::optional<HeldBytes> tables = end.reach(0xC0 + counts->orders, 4 * slots);
    if (!tables) return end.least();
    if (header.hasMessage() && header.messageLength() > 0) {
        end.extend(std::uint64_t{header.messageOffset()} + static_cast<std::uint64_t>(header.messageLength()));
    }
    for (std::uint64_t slot = 0; slot < slots && end.settled(); ++slot) {
        const std::uint64_t offset = *tables->le32(4 * slot);
        if (offset == 0) continue;  // an empty slot or pattern
        if (slot < counts->instruments) {
            end.reach(offset, kImpulseInstrument);
        } else if (slot < counts->instruments + counts->samples) {
            if (const std::optional<HeldBytes> header = end.reach(offset, kImpulseSample)) reachSampleData(end, *header);
        } else if (const std::optional<HeldBytes> header = end.reach(offset, kImpulsePatternHeader)) {
            end.extend(offset + kImpulsePatternHeader + *header->le16(0));
        }
    }
    return end.least();
}

// Bit 0 of the special flags says a message is stored: its length and offset are in the
// header, and a carriage return ends each of its lines.
Value impulseMessage(const Examined& file) {
    const ModuleHeader header(file.header());
    if (!header.holdsThrough(ModuleHeader::kMessageOffset) || !header.hasMessage()) return {};
    const auto length = static_cast<std::uint64_t>(header.messageLength());
    const std::optional<HeldBytes> stored = file.reader().bytes(header.messageOffset(), length);
    if (!stored) return {};
    return textLines(*stored->raw(0, length), impulseCharset(file));
}

namespace {

// The instruments follow the patterns, which follow the header: the header's size is counted
// from 60, each pattern's header gives its own length and its packed data's, and each
// instrument is its header, its samples' headers, then their data. A header shorter than its
// own fields is no header, so every step moves on by at least that much and a walk through a
// file's bytes stays as short as the file; a header that cannot be read leaves its instrument's
// name none, and the sample names none, since their slots can no longer be counted.
struct FastTrackerWalk {
    ValueList instruments;
    std::optional<ValueList> samples;
    std::optional<LeastLength> least;
};

std::optional<FastTrackerWalk> fastTrackerWalk(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    const auto headerSize = bytes.le32(60);
    const auto patterns = bytes.le16(70);
    const auto instruments = bytes.le16(72);
    if (!headerSize || !patterns || !instruments) return std::nullopt;
    FileReader& reader = file.reader();
    const Charset charset = fastTrackerCharset(bytes);
    FastTrackerWalk walk{{}, ValueList(), std::nullopt};
    std::uint64_t at = 60 + std::uint64_t{*headerSize};
    for (std::uint32_t pattern = 0; pattern < *patterns; ++pattern) {
        const std::optional<HeldBytes> header = walkedPart(reader, at, 9, walk.least);
        if (!header || *header->le32(0) < 9) return FastTrackerWalk{ValueList(*instruments), std::nullopt, walk.least};
        at += std::uint64_t{*header->le32(0)} + *header->le16(7);
    }
    // Once a header cannot be read, where the next one lies is no longer known.
    bool lost = false;
    for (std::uint32_t instrument = 0; instrument < *instruments; ++instrument) {
        const std::optional<HeldBytes> header = lost ? std::nullopt : walkedPart(reader, at, 29, walk.least);
        if (!header || *header->le32(0) < 29) {
            walk.instruments.emplace_back();
            lost = true;
            continue;
        }
        walk.instruments.push_back(decodedText(*header->raw(4, 22), charset));
        const std::uint32_t samples = *header->le16(27);
        const std::optional<HeldBytes> sampleHeaderSize =
            samples > 0 ? walkedPart(reader, at + 29, 4, walk.least) : std::nullopt;
        lost = samples > 0 && (!sampleHeaderSize || *sampleHeaderSize->le32(0) < 40);
        std::uint64_t sampleAt = at + *header->le32(0);
        std::uint64_t data = 0;
        for (std::uint32_t sample = 0; sample < samples && !lost; ++sample) {
            const std::optional<HeldBytes> sampleHeader = walkedPart(reader, sampleAt, 40, walk.least);
            if (!sampleHeader) {
                lost = true;
                break;
            }
            walk.samples->push_back(decodedText(*sampleHeader->raw(18, 22), charset));
            data += *sampleHeader->le32(0);
            sampleAt += *sampleHeaderSize->le32(0);
        }
        at = sampleAt + data;
    }
    if (lost) {
        walk.samples.reset();
    } else {
        walk.least = LeastLength{at, true};
    }
    return walk;
}

}  // namespace

Value fastTrackerInstrumentNames(const Examined& file) {
    std::optional<FastTrackerWalk> walk = fastTrackerWalk(file);
    if (!walk) return {};
    return std::move(walk->instruments);
}

Value fastTrackerSampleNames(const Examined& file) {
    std::optional<FastTrackerWalk> walk = fastTrackerWalk(file);
    if (!walk || !walk->samples) return {};
    return std::move(*walk->samples);
}

// Every header holds its fields through the initial tempo, at 78.
std::optional<LeastLength> fastTrackerLeastLength(const Examined& file) {
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 80)) return cut;
    const std::optional<FastTrackerWalk> walk = fastTrackerWalk(file);
    return walk ? walk->least : std::nullopt;
}

// The header, the patterns of the order list, and every slot's sample, whose length is
// counted in words.
std::optional<LeastLength> protrackerLeastLength(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    const Value patterns = protrackerPatterns(file);
    const auto* count = std::get_if<std::int64_t>(&patterns);
    if (count == nullptr || !file.facts().channels || !bytes.holds(20, 31 * 30)) return std::nullopt;
    std::uint64_t length = 1084 + static_cast<std::uint64_t>(*count) * 64 * 4 * static_cast<std::uint64_t>(*file.facts().channels);
    for (std::uint32_t slot = 0; slot < 31; ++slot) length += 2 * std::uint64_t{*bytes.be16(20 + 30 * slot + 22)};
    return LeastLength{length, true};
}

namespace {

// After the 66-byte header: a sample list of 37 bytes a sample, the 128-entry order list,
// tracks of 192 bytes, the pattern table of 32 track numbers of two bytes for each pattern,
// the comment, then the samples' data.
constexpr std::uint64_t kMultitrackerSample = 37;

struct MultitrackerLayout {
    std::uint64_t samples;
    std::uint64_t comment;  // where it starts
    std::uint64_t commentLength;
};

std::optional<MultitrackerLayout> multitrackerLayout(const HeldBytes& bytes) {
    const auto tracks = bytes.le16(24);
    const auto lastPattern = bytes.byte(26);
    const auto commentLength = bytes.le16(28);
    const auto samples = bytes.byte(30);
    if (!tracks || !lastPattern || !commentLength || !samples) return std::nullopt;
    const std::uint64_t comment = 66 + kMultitrackerSample * *samples + 128 + 192 * std::uint64_t{*tracks} +
                                  64 * (std::uint64_t{*lastPattern} + 1);
    return MultitrackerLayout{*samples, comment, *commentLength};
}

}  // namespace

Value multitrackerSampleNames(const Examined& file) {
    const std::optional<MultitrackerLayout> layout = multitrackerLayout(file.bytes());
    if (!layout) return {};
    const std::optional<HeldBytes> list = file.reader().bytes(66, kMultitrackerSample * layout->samples);
    if (!list) return {};
    return namesInList(*list, kMultitrackerSample, 0, 22);
}

// Lines of 40 characters, each ending at its first zero.
Value multitrackerComment(const Examined& file) {
    const std::optional<MultitrackerLayout> layout = multitrackerLayout(file.bytes());
    if (!layout || layout->commentLength == 0) return {};
    const std::optional<HeldBytes> comment = file.reader().bytes(layout->comment, layout->commentLength);
    if (!comment) return {};
    return fixedWidthLines(*comment->raw(0, layout->commentLength), 40);
}

std::optional<LeastLength> multitrackerLeastLength(const Examined& file) {
    const std::optional<MultitrackerLayout> layout = multitrackerLayout(file.bytes());
    if (!layout) return std::nullopt;
    std::optional<LeastLength> least;
    const std::optional<HeldBytes> list = walkedPart(file.reader(), 66, kMultitrackerSample * layout->samples, least);
    if (!list) return least;
    return LeastLength{layout->comment + layout->commentLength + sumOfLengths(*list, kMultitrackerSample, 22), true};
}

namespace {

constexpr std::uint64_t kComposer669Header = 0x1F1;
constexpr std::uint64_t kComposer669Sample = 25;

}  // namespace

Value composer669SampleNames(const Examined& file) {
    const auto samples = file.bytes().byte(110);
    if (!samples) return {};
    const std::optional<HeldBytes> list = file.reader().bytes(kComposer669Header, kComposer669Sample * *samples);
    if (!list) return {};
    return namesInList(*list, kComposer669Sample, 0, 13);
}

std::optional<LeastLength> composer669LeastLength(const Examined& file) {
    const auto samples = file.bytes().byte(110);
    const auto patterns = file.bytes().byte(111);
    if (!samples || !patterns) return std::nullopt;
    std::optional<LeastLength> least;
    const std::optional<HeldBytes> list =
        walkedPart(file.reader(), kComposer669Header, kComposer669Sample * *samples, least);
    if (!list) return least;
    return LeastLength{kComposer669Header + list->size() + 0x600 * std::uint64_t{*patterns} +
                           sumOfLengths(*list, kComposer669Sample, 13),
                       true};
}

// Each entry of the list is 32 bytes, its name the first 20.
Value oktalyzerSampleNames(const HeldBytes& sampleList) {
    if (sampleList.size() / 32 != sampleList.fileSize() / 32) return {};
    return namesInList(sampleList, 32, 0, 20);
}

Value screamTracker2SampleNames(const HeldBytes& bytes) {
    if (!bytes.holds(48, 31 * 32)) return {};
    return namesInList(bytes.part(48, 31 * 32), 32, 0, 12);
}

// File version 2 lays out 31 instruments of 32 bytes after the 48-byte header, an order list
// of 128 entries, then the patterns of 1,024 bytes; each sample's data lies where the
// parapointer at 14 of its instrument points, as long as the length at 16 says; a song (type
// 1) stores no samples. Version 1 files were laid out otherwise and have no length here.
std::optional<LeastLength> screamTracker2LeastLength(const Examined& file) {
    constexpr std::uint64_t kInstruments = 48;
    constexpr std::uint64_t kInstrument = 32;
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, kInstruments + 31 * kInstrument)) return cut;
    const HeldBytes& bytes = file.bytes();
    const auto type = bytes.byte(29);
    const auto major = bytes.byte(30);
    const auto patterns = bytes.byte(33);
    if (!type || !major || *major != 2 || !patterns || !bytes.holds(kInstruments, 31 * kInstrument)) {
        return std::nullopt;
    }
    std::uint64_t end = kInstruments + 31 * kInstrument + 128 + 1024 * std::uint64_t{*patterns};
    if (*type == 1) return LeastLength{end, true};
    for (std::uint64_t at = kInstruments; at < kInstruments + 31 * kInstrument; at += kInstrument) {
        const std::uint64_t length = *bytes.le16(at + 16);
        if (length > 0) end = std::max(end, 16 * std::uint64_t{*bytes.le16(at + 14)} + length);
    }
    return LeastLength{end, true};
}

// The chunks from 8 on, until the walk has passed a pattern body ("PBOD") for each pattern that
// "SLEN" counts and a sample body ("SBOD") for each sample of the list whose length, at 20 of
// its entry, is not zero.
std::optional<LeastLength> oktalyzerLeastLength(const Examined& file) {
    // "OKTASONG", then the channel modes' chunk, which comes first.
    if (const std::optional<LeastLength> cut = cutInsideHeader(file, 8 + 16)) return cut;
    const std::optional<HeldBytes> list = file.part(oktalyzerSampleList);
    const std::optional<ChunkPlace> slen = chunkPlaceInFile(file.reader(), 8, kOktalyzerChunks, "SLEN");
    if (!list || list->size() != list->fileSize() || !slen) return std::nullopt;
    const std::optional<HeldBytes> patterns = file.reader().bytes(slen->data, 2);
    if (!patterns) return std::nullopt;
    std::uint64_t bodies = *patterns->be16(0);
    for (std::uint64_t at = 0; list->holds(at, 32); at += 32) bodies += *list->be32(at + 20) != 0;
    std::optional<LeastLength> least;
    std::uint64_t at = 8;
    for (std::uint64_t found = 0; found < bodies;) {
        const std::optional<HeldBytes> chunk = walkedPart(file.reader(), at, 8, least);
        if (!chunk) return least;
        found += chunk->startsWith(0, "PBOD") || chunk->startsWith(0, "SBOD") ? 1 : 0;
        at += 8 + std::uint64_t{*chunk->be32(4)};
    }
    return LeastLength{std::max<std::uint64_t>(at, slen->data + 2), true};
}


Value protrackerSampleNames(const HeldBytes& bytes) {
    if (!bytes.holds(20, 31 * 30)) return {};
    return namesInList(bytes.part(20, 31 * 30), 30, 0, 22);
}

namespace {

// The instruments' parapointers follow the order list at 0x60, two bytes each, counting
// 16-byte paragraphs; each instrument keeps its DOS file name at 1 and its name at 0x30.
Value screamTracker3Names(const Examined& file, std::uint64_t nameAt, std::uint64_t width) {
    const auto orders = file.bytes().le16(32);
    const auto instruments = file.bytes().le16(34);
    if (!orders || !instruments) return {};
    return namesOfTable(file.reader(), 0x60 + std::uint64_t{*orders}, *instruments, 2, 16, {"", nameAt, width});
}

}  // namespace

// The furthest end of the instruments' headers and samples' data, and of the patterns, whose
// first two bytes give their whole length. A sample's data lies where its three-byte
// paragraph pointer says, of its length in samples by width and channels; a packed sample says
// no length here.
std::optional<LeastLength> screamTracker3LeastLength(const Examined& file) {
    const auto orders = file.bytes().le16(32);
    const auto instruments = file.bytes().le16(34);
    const auto patterns = file.bytes().le16(36);
    if (!orders || !instruments || !patterns) return std::nullopt;
    FurthestEnd end(file.reader());
    const std::uint64_t slots = std::uint64_t{*instruments} + *patterns;
    const std::optional<HeldBytes> pointers = end.reach(0x60 + std::uint64_t{*orders}, 2 * slots);
    if (!pointers) return end.least();
    for (std::uint64_t slot = 0; slot < slots && end.settled(); ++slot) {
        const std::uint64_t offset = 16 * std::uint64_t{*pointers->le16(2 * slot)};
        if (offset == 0) continue;
        if (slot >= *instruments) {
            if (const std::optional<HeldBytes> pattern = end.reach(offset, 2)) end.extend(offset + *pattern->le16(0));
            continue;
        }
        const std::optional<HeldBytes> header = end.reach(offset, 80);
        if (!header || *header->byte(0) != 1) continue;
        if (*header->byte(0x1E) != 0) return std::nullopt;
        const std::uint64_t data = 16 * (std::uint64_t{*header->byte(0x0D)} << 16 | *header->le16(0x0E));
        const std::uint32_t flags = *header->byte(0x1F);
        end.extend(data + std::uint64_t{*header->le32(0x10)} * ((flags & 4) != 0 ? 2 : 1) * ((flags & 2) != 0 ? 2 : 1));
    }
    return end.least();
}

Value screamTracker3SampleNames(const Examined& file) { return screamTracker3Names(file, 0x30, 28); }
Value screamTracker3SampleFileNames(const Examined& file) { return screamTracker3Names(file, 1, 12); }

// Scream Tracker 3 keeps end markers and padding in its order count: the song is the entries
// before the first 255, read only when all counted entries are held.
Value screamTracker3Orders(const HeldBytes& bytes) {
    const auto count = bytes.le16(32);
    if (!count || !bytes.holds(96, *count)) return {};
    std::int64_t orders = 0;
    while (orders < *count && *bytes.byte(96 + static_cast<std::uint64_t>(orders)) != 255) ++orders;
    return orders;
}

// A channel setting of 128 and more is a channel switched off.
Value screamTracker3Channels(const HeldBytes& bytes) {
    if (!bytes.holds(64, 32)) return {};
    std::int64_t channels = 0;
    for (std::uint32_t i = 0; i < 32; ++i) channels += *bytes.byte(64 + i) < 128;
    return channels;
}

// The song message: three lines of 36 characters.
Value composer669Message(const HeldBytes& bytes) {
    if (!bytes.holds(2, 108)) return {};
    return fixedWidthLines(*bytes.raw(2, 108), 36);
}

// The text is lines of 132 characters with nothing between them, as the composer's screen
// showed it; none where it is empty.
Value farandoleMessage(const Examined& file) {
    constexpr std::uint64_t kLine = 132;
    const auto length = file.bytes().le16(0x60);
    if (!length || *length == 0) return {};
    const std::optional<HeldBytes> text = file.reader().bytes(0x62, *length);
    if (!text) return {};
    return fixedWidthLines(*text->raw(0, *length), kLine);
}

// Digitrakker keeps the song's values in its "IN" block.
std::optional<HeldBytes> digitrakkerInfo(const Examined& file) {
    return firstChunk(file.bytes(), 5, kDigitrakkerBlocks, "IN");
}

// The channels are those up to the last one whose setting has bit 7 (switched off) clear.
Value digitrakkerChannels(const HeldBytes& info) {
    if (!info.holds(59, 32)) return {};
    std::int64_t channels = 0;
    for (std::uint32_t i = 0; i < 32; ++i) {
        if ((*info.byte(59 + i) & 0x80) == 0) channels = i + 1;
    }
    return channels;
}

Value ultraTrackerVersion(const HeldBytes& bytes) { return valueOf(digitAt(bytes, 14)); }

namespace {

constexpr std::uint64_t kUltraTrackerText = 48;

// The text's lines, each of 32 bytes; none where the file holds them not all.
std::optional<std::string> ultraTrackerText(const Examined& file, std::uint64_t lines) {
    const std::optional<HeldBytes> text = file.reader().bytes(kUltraTrackerText, 32 * lines);
    if (!text) return std::nullopt;
    return fixedWidthLines(*text->raw(0, 32 * lines), 32);
}

// Version 4 adds a C-2 frequency to each sample's 64 bytes.
Value ultraTrackerNames(const Examined& file, std::uint64_t nameAt, std::uint64_t width) {
    const auto lines = file.bytes().byte(47);
    const auto version = digitAt(file.bytes(), 14);
    if (!lines || !version) return {};
    const std::uint64_t listAt = kUltraTrackerText + 32 * std::uint64_t{*lines};
    const std::optional<HeldBytes> count = file.reader().bytes(listAt, 1);
    if (!count) return {};
    const std::uint64_t sampleSize = *version >= 4 ? 66 : 64;
    const std::optional<HeldBytes> list = file.reader().bytes(listAt + 1, sampleSize * *count->byte(0));
    if (!list) return {};
    return namesInList(*list, sampleSize, nameAt, width);
}

}  // namespace

Value ultraTrackerMessage(const Examined& file) {
    const auto lines = file.bytes().byte(47);
    if (!lines || *lines == 0) return {};
    return valueOf(ultraTrackerText(file, *lines));
}

Value ultraTrackerSampleNames(const Examined& file) { return ultraTrackerNames(file, 0, 32); }
Value ultraTrackerSampleFileNames(const Examined& file) { return ultraTrackerNames(file, 32, 12); }

std::optional<HeldBytes> oktalyzerModes(const Examined& file) {
    return firstChunk(file.bytes(), 8, kOktalyzerChunks, "CMOD");
}

// The whole list where it can be read past the first read; else what the first read holds.
std::optional<HeldBytes> oktalyzerSampleList(const Examined& file) {
    const std::optional<ChunkPlace> place = firstChunkPlace(file.bytes(), 8, kOktalyzerChunks, "SAMP");
    if (!place) return std::nullopt;
    if (std::optional<HeldBytes> whole = file.reader().bytes(place->data, place->size)) return whole;
    return file.bytes().part(place->data, place->size);
}

// Four channels, and one more for each pair of the four that is split.
Value oktalyzerChannels(const HeldBytes& modes) {
    if (!modes.holds(0, 8)) return {};
    std::int64_t channels = 4;
    for (std::uint32_t i = 0; i < 4; ++i) channels += *modes.be16(2 * i) != 0;
    return channels;
}

// Each sample takes 32 bytes of the list, however much of it the read holds.
Value oktalyzerSamples(const HeldBytes& sampleList) {
    return static_cast<std::int64_t>(sampleList.fileSize() / 32);
}

// Version 0.00 stores the header's size where later versions keep the order count.
Value liquidOrders(const HeldBytes& bytes) {
    const auto version = bytes.le16(85);
    if (!version || *version < 0x100) return {};
    return valueOf(bytes.le16(105));
}

Value fsmBitsPerSample(const HeldBytes& bytes) {
    const auto type = bytes.byte(53);
    if (!type) return {};
    return std::int64_t{(*type & 1) != 0 ? 16 : 8};
}

// The tag at 12: "F2", "Fk" or "Fv" and two digits name the channels; any other tag is a file
// of eight.
Value funkTrackerChannels(const HeldBytes& bytes) {
    const std::optional<std::string_view> tag = bytes.raw(12, 4);
    if (!tag) return {};
    const std::string_view letters = tag->substr(0, 2);
    if (letters != "F2" && letters != "Fk" && letters != "Fv") return std::int64_t{8};
    const auto tens = digitAt(bytes, 14);
    const auto ones = digitAt(bytes, 15);
    if (!tens || !ones) return {};
    return static_cast<std::int64_t>(*tens * 10 + *ones);
}

// The order list at 17 holds 256 entries, the song ending at the first 255. Its part is the
// entries before that, or none when the list is cut before its end is seen.
std::optional<HeldBytes> funkTrackerSong(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    for (std::uint32_t i = 0; i < 256; ++i) {
        const auto entry = bytes.byte(17 + i);
        if (!entry) return std::nullopt;
        if (*entry == 255) return bytes.part(17, i);
    }
    return bytes.part(17, 256);
}

Value funkTrackerOrders(const HeldBytes& song) { return static_cast<std::int64_t>(song.size()); }

Value funkTrackerPatterns(const HeldBytes& song) {
    std::int64_t highest = -1;
    for (std::uint64_t i = 0; i < song.size(); ++i) highest = std::max<std::int64_t>(highest, *song.byte(i));
    return highest + 1;
}

// Only "F2" files keep a tempo: 125 beats a minute, moved by bits 1 to 6 of byte 7, down where
// its bit 7 is set.
Value funkTrackerTempo(const HeldBytes& bytes) {
    const auto info = bytes.byte(7);
    if (!info || !bytes.startsWith(12, "F2")) return {};
    const std::int64_t change = *info >> 1 & 0x3F;
    return (*info & 0x80) != 0 ? 125 - change : 125 + change;
}


// Sample slots whose length is not zero, of the 31 at 20.
Value protrackerSamples(const HeldBytes& bytes) {
    if (!bytes.holds(20, 31 * 30)) return {};
    std::int64_t samples = 0;
    for (std::uint32_t slot = 0; slot < 31; ++slot) samples += *bytes.be16(20 + 30 * slot + 22) != 0;
    return samples;
}

// One more than the highest pattern of the whole 128-entry order list; the eight-channel
// Startrekker tags count two patterns as one.
Value protrackerPatterns(const Examined& file) {
    const HeldBytes& bytes = file.bytes();
    if (!bytes.holds(952, 128) || !bytes.holds(1080, 4)) return {};
    std::int64_t highest = -1;
    for (std::uint32_t i = 0; i < 128; ++i) {
        const std::int64_t entry = *bytes.byte(952 + i);
        if (entry < 128) highest = std::max(highest, entry);
    }
    if (highest < 0) return std::int64_t{0};
    return (file.facts().pairedPatterns ? highest / 2 : highest) + 1;
}

// From version 2.21 the speed is the upper four bits; before, it was kept ten times over.
Value screamTracker2Speed(const HeldBytes& bytes) {
    const auto major = bytes.byte(30);
    const auto minor = bytes.byte(31);
    const auto speed = bytes.byte(32);
    if (!major || !minor || !speed) return {};
    const bool late = *major > 2 || (*major == 2 && *minor >= 21);
    return static_cast<std::int64_t>(late ? *speed >> 4 : *speed / 10);
}

Value signatureVersion(const Examined& file) { return valueOf(file.facts().version); }

Value signatureChannels(const Examined& file) { return valueOf(file.facts().channels); }

}  // namespace modpeek::readings
