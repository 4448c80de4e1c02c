#include "formats/file_reader.h"

#include <algorithm>

namespace modpeek {

const std::vector<std::uint8_t>* FileReader::block(std::uint64_t index) {
    if (const auto found = blocks_.find(index); found != blocks_.end()) return &found->second;
    const std::uint64_t start = index * kBlockSize;
    const std::uint64_t length = std::min(kBlockSize, fileSize() - start);
    // A file that cannot be read, or that has shrunk, is read no further.
    if (rest_ == nullptr || failed_ || reads_ >= kMostReads || bytesRead_ + length > kMostBytes) return nullptr;
    // On slow storage a read is a wait of its own: a scan asked to stop makes no more.
    if (budget_.stopRequested()) return nullptr;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    ++reads_;
    bytesRead_ += length;
    const std::optional<std::size_t> count = rest_->readAt(start, bytes.data(), bytes.size());
    if (!count || *count != length) {
        failed_ = true;
        return nullptr;
    }
    return &blocks_.emplace(index, std::move(bytes)).first->second;
}

std::optional<HeldBytes> FileReader::bytes(std::uint64_t offset, std::uint64_t width) {
    if (first_.holds(offset, width)) return first_.part(offset, width);
    if (offset > fileSize() || width > fileSize() - offset || width > kMostBytes) return std::nullopt;
    if (width == 0) return HeldBytes({}, 0, &budget_);
    const std::uint64_t firstBlock = offset / kBlockSize;
    const std::uint64_t lastBlock = (offset + width - 1) / kBlockSize;
    if (firstBlock == lastBlock) {
        const std::vector<std::uint8_t>* bytes = block(firstBlock);
        if (bytes == nullptr) return std::nullopt;
        const std::span<const std::uint8_t> all(*bytes);
        return HeldBytes(all.subspan(static_cast<std::size_t>(offset - firstBlock * kBlockSize),
                                     static_cast<std::size_t>(width)),
                         width, &budget_);
    }
    if (copied_ + width > kMostBytes) return std::nullopt;
    copied_ += width;
    auto joined = std::make_unique<std::vector<std::uint8_t>>();
    joined->reserve(static_cast<std::size_t>(width));
    for (std::uint64_t index = firstBlock; index <= lastBlock; ++index) {
        const std::vector<std::uint8_t>* bytes = block(index);
        if (bytes == nullptr) return std::nullopt;
        const std::uint64_t blockStart = index * kBlockSize;
        const std::uint64_t from = std::max(offset, blockStart) - blockStart;
        const std::uint64_t to = std::min(offset + width, blockStart + bytes->size()) - blockStart;
        joined->insert(joined->end(), bytes->begin() + static_cast<std::ptrdiff_t>(from),
                       bytes->begin() + static_cast<std::ptrdiff_t>(to));
    }
    spans_.push_back(std::move(joined));
    return HeldBytes(*spans_.back(), width, &budget_);
}

}  // namespace modpeek
