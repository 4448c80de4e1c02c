#include "scan/examine/content_hash.h"

#include <algorithm>
#include <memory>

#include <xxhash.h>
// On x86 the library picks the widest vector instructions the processor has (AVX2, AVX-512)
// only through its dispatching functions, which this header puts in place of the plain ones.
#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>
#endif

namespace modpeek {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

std::string canonicalHex(XXH128_hash_t hash) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * sizeof canonical.digest);
    for (const unsigned char byte : canonical.digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

struct StateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};
using State = std::unique_ptr<XXH3_state_t, StateFree>;

// A state ready for a 128-bit hash; none where the library could not make one.
State freshState() {
    State state(XXH3_createState());
    if (state && XXH3_128bits_reset(state.get()) == XXH_ERROR) state.reset();
    return state;
}

// Reads `size` bytes in blocks into `into` (the whole of them: `keep`), hashing each block.
std::optional<std::string> hashedReading(ByteSource& source, std::uint64_t size, std::span<std::uint8_t> into,
                                         bool keep, bool (*stopRequested)()) {
    const State state = freshState();
    if (!state) return std::nullopt;
    for (std::uint64_t offset = 0; offset < size;) {
        if (stopRequested != nullptr && stopRequested()) return std::nullopt;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, kBlockSize));
        std::uint8_t* block = into.data() + (keep ? offset : 0);
        const std::optional<std::size_t> count = source.readAt(offset, block, wanted);
        if (!count || *count != wanted) return std::nullopt;
        XXH3_128bits_update(state.get(), block, wanted);
        offset += wanted;
    }
    return canonicalHex(XXH3_128bits_digest(state.get()));
}

class HashedMusic final : public MusicSink {
public:
    explicit HashedMusic(XXH3_state_t* state) : state_(state) {}
    void add(std::span<const std::uint8_t> bytes) override { XXH3_128bits_update(state_, bytes.data(), bytes.size()); }

private:
    XXH3_state_t* state_;
};

}  // namespace

std::optional<std::string> xxh128Of(ByteSource& source, std::uint64_t size, bool (*stopRequested)()) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockSize));
    const ReadBuffer block(length);
    return hashedReading(source, size, std::span(block.get(), length), false, stopRequested);
}

std::optional<std::string> xxh128Keeping(ByteSource& source, std::span<std::uint8_t> whole) {
    return hashedReading(source, whole.size(), whole, true, nullptr);
}

std::optional<std::string> musicHashOf(MusicReader music, std::span<const std::uint8_t> module) {
    const State state = freshState();
    if (!state) return std::nullopt;
    HashedMusic sink(state.get());
    MusicBytes bytes(module, sink);
    if (!music(bytes)) return std::nullopt;
    return canonicalHex(XXH3_128bits_digest(state.get()));
}

std::string xxh128Of(std::span<const std::uint8_t> bytes) {
    return canonicalHex(XXH3_128bits(bytes.data(), bytes.size()));
}

}  // namespace modpeek
