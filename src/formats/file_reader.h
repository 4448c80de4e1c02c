// A file's bytes as one record reads them: the first read, and past it positioned reads of the
// blocks that the values lie in, each block read once, within a budget for the file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "formats/byte_source.h"
#include "formats/held_bytes.h"
#include "formats/walk_memo.h"

namespace modpeek {

class FileReader {
public:
    // Fields that lie close together share one read: a module's tables and its headers, which
    // lie between samples of some kilobytes each, are seldom more than a block apart.
    static constexpr std::uint64_t kBlockSize = 16 * 1024;
    // What one file may cost past its first read; a value past this is no value. A Fast Tracker
    // module keeps each instrument's header after the samples of the one before, a block or so
    // apart: a hundred instruments take about a hundred reads.
    static constexpr int kMostReads = 128;
    static constexpr std::uint64_t kMostBytes = 2 * 1024 * 1024;

    // `first` is the first read, whose file size is the file's length; `rest` reads the file
    // past it, or is null where nothing more can be read. `stopRequested`, where given, ends the
    // work on the file once it says so (see WorkBudget).
    FileReader(const HeldBytes& first, ByteSource* rest, bool (*stopRequested)() = nullptr)
        : budget_(stopRequested), first_(first.withBudget(&budget_)), rest_(rest) {}
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::uint64_t fileSize() const { return first_.fileSize(); }
    // The first read, its walks counted against the file's work budget.
    const HeldBytes& held() const { return first_; }
    WorkBudget& budget() { return budget_; }
    // A step of a walk through the file (see WorkBudget).
    bool step(std::uint64_t count = 1) { return budget_.step(count); }

    // All `width` bytes from `offset`, as long as the reader lives; none where they reach past
    // the end of the file or the budget, or where a read failed or came back short.
    std::optional<HeldBytes> bytes(std::uint64_t offset, std::uint64_t width);

    // Past this, the reads past the first come from `rest`, the same file's bytes held elsewhere:
    // in memory, once the whole file was read for another reader.
    void readRestFrom(ByteSource* rest) { rest_ = rest; }

    // The positioned reads made so far.
    int reads() const { return reads_; }

    // What `walk` finds in the file, walked once for every signature and field that asks.
    template <typename Found>
    const Found& walked(Found (*walk)(FileReader&)) {
        return walks_.of(walk, *this);
    }

private:
    std::optional<std::span<const std::uint8_t>> block(std::uint64_t index);

    WorkBudget budget_;
    HeldBytes first_;
    ByteSource* rest_;
    // Each block read so far: a view into the file where it is held in memory, else into a copy
    // of its own. Both count as reads alike, so that a value never depends on where the bytes
    // came from.
    std::map<std::uint64_t, std::span<const std::uint8_t>> blocks_;
    std::vector<ReadBuffer> copies_;
    // Bytes that span more than one block, each copied once into a piece of its own.
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> spans_;
    std::uint64_t copied_ = 0;
    int reads_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool failed_ = false;
    WalkMemo walks_;
};

}  // namespace modpeek
