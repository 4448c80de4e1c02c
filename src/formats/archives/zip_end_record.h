// A zip archive's end of central directory record, which the archive's record reads its member
// count from, and which the scan of its members checks what libarchive gave against.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/held_bytes.h"

namespace modpeek {

// The record's signature, 18 bytes of counts and offsets, then a comment of up to 65,535
// bytes, which ends the file: the file's last bytes that can hold it.
constexpr std::uint64_t kZipEndRecordSize = 22;
constexpr std::uint64_t kZipTailSize = kZipEndRecordSize + 0xFFFF;

// The end record in `tail`, the file's last bytes (at most kZipTailSize of them): searched for
// from the end back, the one whose comment reaches exactly to the end.
std::optional<HeldBytes> zipEndRecordIn(const HeldBytes& tail);

// The members of the whole archive that the end record states; none for a ZIP64 archive,
// which keeps its count elsewhere and 0xFFFF here.
std::optional<std::int64_t> zipStatedMembers(const HeldBytes& endRecord);

}  // namespace modpeek
