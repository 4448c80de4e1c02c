// The bytes of a module that make its song play, for a hash of the music alone: the order
// list, the patterns, the samples' data and the values the player uses, without the title,
// the texts, the names, the padding or the offsets that say where the parts lie, so that one
// song saved under another title, with other sample names or in another order of its parts,
// gives the same bytes. Each family of modules defines its own, beside its kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/held_bytes.h"

namespace modpeek {

// Where the music's bytes go, in order.
class MusicSink {
public:
    virtual ~MusicSink() = default;
    virtual void add(std::span<const std::uint8_t> bytes) = 0;
};

// A whole module's bytes, read for its music: each read is checked against the file's end, and
// the work against the file's size. A module's parts may name the same bytes more than once, as
// a hostile one's can without end: past twice the file's bytes added (and 1 MiB), or more reads
// than it has bytes (and 262,144), the music is not read whole.
class MusicBytes {
public:
    MusicBytes(std::span<const std::uint8_t> file, MusicSink& sink)
        : file_(file), sink_(sink), bytesLeft_(2 * std::uint64_t{file.size()} + (1 << 20)),
          readsLeft_(std::uint64_t{file.size()} + (1 << 18)) {}

    std::uint64_t size() const { return file_.size(); }
    std::optional<std::uint32_t> u8(std::uint64_t at) const;
    std::optional<std::uint32_t> le16(std::uint64_t at) const;
    std::optional<std::uint32_t> le32(std::uint64_t at) const;
    std::optional<std::uint32_t> be16(std::uint64_t at) const;
    // The `length` bytes from `at` as held bytes of their own, from 0, for the readers that a
    // family's other values share; none past the file's end.
    std::optional<HeldBytes> part(std::uint64_t at, std::uint64_t length) const;
    // Adds `length` bytes from `at`; false where they reach past the file's end, or past the work
    // the file allows.
    bool add(std::uint64_t at, std::uint64_t length);
    // Adds a number the music holds that the file does not store as such, such as a count.
    void addNumber(std::uint64_t value);

private:
    // Counts a read against the work the file allows; false once it is spent.
    bool read() const;
    HeldBytes held() const { return HeldBytes(file_, file_.size()); }

    std::span<const std::uint8_t> file_;
    MusicSink& sink_;
    std::uint64_t bytesLeft_;
    mutable std::uint64_t readsLeft_;
};

// Adds a module's music to its bytes' sink; false where the file does not hold it whole.
using MusicReader = bool (*)(MusicBytes& module);

}  // namespace modpeek
