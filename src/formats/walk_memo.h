// What the walks of one file found, kept for everything that asks again: the signature and each
// field that needs a structure (a movie's tracks, a module's instruments, a stream's frames)
// share one walk of it.
#pragma once

#include <memory>
#include <vector>

namespace modpeek {

class WalkMemo {
public:
    // What `walk` finds from `from`: walked on the first call, kept for every later one.
    template <typename Found, typename From>
    const Found& of(Found (*walk)(From&), From& from) {
        const auto key = reinterpret_cast<void (*)()>(walk);
        for (const Entry& entry : entries_) {
            if (entry.walk == key) return *static_cast<const Found*>(entry.found.get());
        }
        // A walk may ask for another on its way, so the entry is added once this one is done.
        auto found = std::make_shared<const Found>(walk(from));
        const Found& kept = *found;
        entries_.push_back({key, std::move(found)});
        return kept;
    }

private:
    struct Entry {
        void (*walk)();
        std::shared_ptr<const void> found;
    };
    std::vector<Entry> entries_;
};

}  // namespace modpeek
