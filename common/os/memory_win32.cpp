// Big blocks of memory on Windows.

#include "common/os/memory.h"

#include <windows.h>

namespace os {

std::size_t bigBlockUnit() noexcept {
    return std::size_t{64} << 10; // the allocation granularity
}

void* allocateBig(std::size_t size) noexcept {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void* growBig(void*, std::size_t, std::size_t) noexcept {
    // A reservation cannot be extended in place: the caller copies.
    return nullptr;
}

void freeBig(void* block, std::size_t) noexcept {
    VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace os
