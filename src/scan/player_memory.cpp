// The program's operator new and delete, which count a thread's allocations against its
// allowance while it loads a module. Every allocation of the program, the player's library's
// among them, comes here; outside a load it is the C library's malloc, as the standard one is.
#include "scan/player_memory.h"

#include <cstdlib>
#include <new>

namespace modpeek {
namespace {

thread_local PlayerAllowance* current = nullptr;

}  // namespace

PlayerAllowance::PlayerAllowance(std::uint64_t bytes) : left_(bytes), outer_(current) { current = this; }

PlayerAllowance::~PlayerAllowance() { current = outer_; }

// An allowance inside another takes from both.
bool takeFromAllowance(std::uint64_t bytes) {
    for (PlayerAllowance* allowance = current; allowance != nullptr; allowance = allowance->outer_) {
        if (allowance->spent_ || bytes > allowance->left_) {
            allowance->spent_ = true;
            return false;
        }
    }
    for (PlayerAllowance* allowance = current; allowance != nullptr; allowance = allowance->outer_) {
        allowance->left_ -= bytes;
    }
    return true;
}

}  // namespace modpeek

namespace {

void* allocated(std::size_t size) noexcept {
    if (!modpeek::takeFromAllowance(size)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* alignedAllocated(std::size_t size, std::align_val_t alignment) noexcept {
    const auto align = static_cast<std::size_t>(alignment);
    if (size > SIZE_MAX - align || !modpeek::takeFromAllowance(size)) return nullptr;
    // aligned_alloc takes a size that is a multiple of the alignment.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void* orThrow(void* memory) {
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

void* operator new(std::size_t size) { return orThrow(allocated(size)); }
void* operator new[](std::size_t size) { return orThrow(allocated(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return orThrow(alignedAllocated(size, alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return orThrow(alignedAllocated(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alignedAllocated(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return alignedAllocated(size, alignment);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
