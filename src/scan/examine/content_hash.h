// A hash of a file's whole contents, by which the same file is found under other names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/byte_source.h"
#include "formats/music.h"

namespace modpeek {

// The XXH3 128-bit hash of the first `size` bytes of `source`, in the canonical hex that
// `xxhsum -H2` prints; none where a read fails or comes back short, or once `stopRequested`
// says so. Read in large blocks, one after another, as storage reads fastest.
std::optional<std::string> xxh128Of(ByteSource& source, std::uint64_t size, bool (*stopRequested)() = nullptr);
// The same, the bytes kept in `whole`, of `size` bytes: each block is hashed as it comes in.
std::optional<std::string> xxh128Keeping(ByteSource& source, std::span<std::uint8_t> whole);

// The same hash of bytes held in memory.
std::string xxh128Of(std::span<const std::uint8_t> bytes);

// The same hash of the music alone of a whole module of that kind, as its family defines it;
// none where the file does not hold it whole.
std::optional<std::string> musicHashOf(MusicReader music, std::span<const std::uint8_t> module);

}  // namespace modpeek
