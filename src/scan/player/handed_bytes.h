// A file's or a member's bytes as a worker is handed them: the descriptor of the file the scan
// holds open, or, for bytes the scan holds in memory (an archive's member), a sealed memory file
// of their own, which neither side can change once it is handed over.
#pragma once

#include <cstdint>

#include "formats/byte_source.h"

namespace modpeek {

class HandedBytes {
public:
    // The first `size` bytes of `source`.
    HandedBytes(ByteSource& source, std::uint64_t size);
    ~HandedBytes();
    HandedBytes(const HandedBytes&) = delete;
    HandedBytes& operator=(const HandedBytes&) = delete;

    // -1 where the bytes could not be put in a memory file.
    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
    bool owned_ = false;
};

}  // namespace modpeek
