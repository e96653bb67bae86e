// Big blocks of memory on POSIX systems.

#include "common/os/memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace os {

std::size_t bigBlockUnit() noexcept {
    return std::size_t{2} << 20; // a huge page
}

void* allocateBig(std::size_t size) noexcept {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    // Huge pages: a file of a hundred megabytes does not pay a page fault
    // every four kilobytes.
    ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void* growBig(void* block, std::size_t oldSize, std::size_t newSize) noexcept {
    void* grown = ::mremap(block, oldSize, newSize, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        return nullptr;
    ::madvise(grown, newSize, MADV_HUGEPAGE);
    return grown;
}

void freeBig(void* block, std::size_t size) noexcept {
    ::munmap(block, size);
}

} // namespace os
