#pragma once

// Memory straight from the system.

#include <cstddef>

namespace os {

// Large blocks of zero-filled memory straight from the system, for buffers
// of many megabytes. Sizes are multiples of bigBlockUnit().
std::size_t bigBlockUnit() noexcept;
// nullptr when the memory cannot be had.
void* allocateBig(std::size_t size) noexcept;
// Grows a block keeping its bytes, moving it where the system allows; nullptr
// when it cannot grow without a copy (the block is then unchanged).
void* growBig(void* block, std::size_t oldSize, std::size_t newSize) noexcept;
void freeBig(void* block, std::size_t size) noexcept;

} // namespace os
