// The memory that the player may take for one module. A header states counts and lengths that
// the player sets memory aside for before it reads the data they count: a file of a few
// megabytes can ask for gigabytes. While a thread loads a module, what it allocates is counted,
// and past the allowance an allocation fails as the allocator fails when memory is out, which
// the player answers by not loading the module.
#pragma once

#include <cstdint>

namespace modpeek {

// What one load may allocate in all, freed or not: four times the largest file the player is
// given, which no module that unpacks and plays within the program's limits comes near.
constexpr std::uint64_t kMostPlayerAllocation = 256 * 1024 * 1024;

// Counts the allocations of this thread against `bytes` for as long as it lives, and against
// the allowance it was made inside, where there is one.
class PlayerAllowance {
public:
    explicit PlayerAllowance(std::uint64_t bytes = kMostPlayerAllocation);
    ~PlayerAllowance();
    PlayerAllowance(const PlayerAllowance&) = delete;
    PlayerAllowance& operator=(const PlayerAllowance&) = delete;

    // Whether an allocation was refused.
    bool spent() const { return spent_; }

private:
    std::uint64_t left_;
    bool spent_ = false;
    PlayerAllowance* outer_;

    friend bool takeFromAllowance(std::uint64_t bytes);
};

// Takes `bytes` from this thread's allowances, where any count; false where they are more than
// one of them has left, which is then spent.
bool takeFromAllowance(std::uint64_t bytes);

}  // namespace modpeek
