/*
 * Serves views of a file's bytes while reading each block from the source at most once. A request
 * is answered from the first bytes where they cover it; otherwise it is mapped onto blocks, which
 * are fetched and cached as needed. The limits on reads and bytes are shared by all requests, and
 * one failed read stops further fetching. Copied and joined bytes belong to the reader, so views
 * of them must not outlive it.
 */
#include "formats/file_reader.h"

#include <algorithm>

namespace modpeek {

// A cached block is returned before the limits are looked at, so it stays available after a
// failure or a stop.
std::optional<std::span<const std::uint8_t>> FileReader::block(std::uint64_t index) {
    if (const auto found = blocks_.find(index); found != blocks_.end()) return found->second;
    const std::uint64_t start = index * kBlockSize;
    // The index must lie within the file, or this subtraction wraps; bytes checks the range before
    // it asks for a block.
    const std::uint64_t length = std::min(kBlockSize, fileSize() - start);
    // A file that cannot be read, or that has shrunk, is read no further.
    if (rest_ == nullptr || failed_ || reads_ >= kMostReads || bytesRead_ + length > kMostBytes) return std::nullopt;
    // On slow storage a read is a wait of its own: a scan asked to stop makes no more.
    if (budget_.stopRequested()) return std::nullopt;
    // Charged before the bytes are fetched, so failed reads count, and a file in memory meets the
    // same limits as one on disk.
    ++reads_;
    bytesRead_ += length;
    const std::optional<std::span<const std::uint8_t>> memory = rest_->inMemory();
    if (memory && memory->size() >= start + length) {
        const auto view = memory->subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
        return blocks_.emplace(index, view).first->second;
    }
    ReadBuffer copy(static_cast<std::size_t>(length));
    const std::optional<std::size_t> count = rest_->readAt(start, copy.get(), static_cast<std::size_t>(length));
    // The length was already cut at the file's stated end, so a short count means the file now
    // ends sooner.
    if (!count || *count != length) {
        failed_ = true;
        return std::nullopt;
    }
    // Moving the buffer hands over its allocation without moving the bytes, so spans cached
    // earlier keep pointing at them.
    copies_.push_back(std::move(copy));
    return blocks_.emplace(index, std::span<const std::uint8_t>(copies_.back().get(), static_cast<std::size_t>(length)))
        .first->second;
}

std::optional<HeldBytes> FileReader::bytes(std::uint64_t offset, std::uint64_t width) {
    if (first_.holds(offset, width)) return first_.part(offset, width);
    // The offset is tested first so that the subtraction cannot wrap; once past this line, offset
    // + width cannot overflow either.
    if (offset > fileSize() || width > fileSize() - offset || width > kMostBytes) return std::nullopt;
    if (width == 0) return HeldBytes({}, 0, &budget_);
    const std::uint64_t firstBlock = offset / kBlockSize;
    const std::uint64_t lastBlock = (offset + width - 1) / kBlockSize;
    // Cuts a block to the part the request covers. If blocks had 100 bytes, 30 bytes from 90 would
    // take 90 to 100 of block 0 and 0 to 20 of block 1.
    const auto within = [&](std::span<const std::uint8_t> bytes, std::uint64_t index) {
        const std::uint64_t blockStart = index * kBlockSize;
        const std::uint64_t from = std::max(offset, blockStart) - blockStart;
        const std::uint64_t to = std::min(offset + width, blockStart + bytes.size()) - blockStart;
        return bytes.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    if (firstBlock == lastBlock) {
        const std::optional<std::span<const std::uint8_t>> bytes = block(firstBlock);
        if (!bytes) return std::nullopt;
        return HeldBytes(within(*bytes, firstBlock), width, &budget_);
    }
    // Charged before it is known whether a copy is needed, so a range over adjacent blocks counts
    // as well.
    if (copied_ + width > kMostBytes) return std::nullopt;
    copied_ += width;
    std::vector<std::span<const std::uint8_t>> parts;
    for (std::uint64_t index = firstBlock; index <= lastBlock; ++index) {
        const std::optional<std::span<const std::uint8_t>> bytes = block(index);
        if (!bytes) return std::nullopt;
        parts.push_back(within(*bytes, index));
    }
    // Blocks that lie side by side in memory are one view; others are joined in a copy.
    bool adjacent = true;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        adjacent = adjacent && parts[i].data() == parts[i - 1].data() + parts[i - 1].size();
    }
    if (adjacent) return HeldBytes(std::span(parts.front().data(), static_cast<std::size_t>(width)), width, &budget_);
    auto joined = std::make_unique<std::vector<std::uint8_t>>();
    joined->reserve(static_cast<std::size_t>(width));
    for (const std::span<const std::uint8_t> part : parts) joined->insert(joined->end(), part.begin(), part.end());
    // Each joined copy is held through a pointer, so adding more leaves its bytes where earlier
    // views expect them.
    spans_.push_back(std::move(joined));
    return HeldBytes(*spans_.back(), width, &budget_);
}

}  // namespace modpeek
