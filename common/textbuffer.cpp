/*
 * Keeps a growable block of bytes that lives on the heap while small and comes from the system
 * once a request reaches 4 MiB. Writers ask for room first, which may move the block, and then
 * write at the new address and raise the size. The free functions at the end apply the same
 * threshold to raw arrays, without a stored flag.
 */
#include "common/textbuffer.h"

#include "common/os/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kMapThreshold = std::size_t{4} << 20; // 4 MiB

// With units of 4096, 5000 becomes 8192 and 8192 stays as it is.
std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

TextBuffer::TextBuffer(TextBuffer&& other) noexcept {
    swap(other);
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        // Releasing first means the swap hands `other` an empty buffer, not the old block.
        release();
        swap(other);
    }
    return *this;
}

TextBuffer::~TextBuffer() {
    release();
}

void TextBuffer::release() noexcept {
    if (mMapped)
        os::freeBig(mData, mCapacity);
    else
        std::free(mData);
    mData = nullptr;
    mSize = mCapacity = 0;
    mMapped = false;
}

// The four fields travel together, because mMapped and mCapacity decide how mData is freed.
void TextBuffer::swap(TextBuffer& other) noexcept {
    std::swap(mData, other.mData);
    std::swap(mSize, other.mSize);
    std::swap(mCapacity, other.mCapacity);
    std::swap(mMapped, other.mMapped);
}

void TextBuffer::reserve(std::size_t capacity) {
    if (capacity <= mCapacity)
        return;
    // A mapped block holds at least 4 MiB, so a request that gets this far finds a heap block or
    // none.
    if (capacity < kMapThreshold) {
        void* grown = std::realloc(mMapped ? nullptr : mData, capacity);
        if (!grown)
            throw std::bad_alloc();
        mData = static_cast<char*>(grown);
        mCapacity = capacity;
        return;
    }
    capacity = roundUp(capacity, os::bigBlockUnit());
    void* grown = mMapped ? os::growBig(mData, mCapacity, capacity) : nullptr;
    // Growing in place failed or did not apply. The old block is freed only after the copy, so a
    // bad_alloc leaves the buffer as it was.
    if (grown == nullptr) {
        grown = os::allocateBig(capacity);
        if (grown == nullptr)
            throw std::bad_alloc();
        if (mSize > 0)
            std::memcpy(grown, mData, mSize);
        if (mMapped)
            os::freeBig(mData, mCapacity);
        else
            std::free(mData);
    }
    mData = static_cast<char*>(grown);
    mCapacity = capacity;
    mMapped = true;
}

char* TextBuffer::spare(std::size_t extra) {
    if (mCapacity - mSize < extra) {
        const std::size_t needed = mSize + extra;
        // At least doubling keeps repeated small appends cheap: a full buffer of 100 asked for 1
        // more goes to 200, asked for 300 more to 400.
        reserve(needed > 2 * mCapacity ? needed : 2 * mCapacity);
    }
    return mData + mSize;
}

void TextBuffer::append(std::string_view bytes) {
    if (bytes.empty())
        return;
    std::memcpy(spare(bytes.size()), bytes.data(), bytes.size());
    mSize += bytes.size();
}

void TextBuffer::insert(std::size_t pos, std::string_view bytes) {
    if (bytes.empty())
        return;
    spare(bytes.size());
    // The tail overlaps its new place, hence memmove; mData is read only after spare(), which may
    // have changed it.
    std::memmove(mData + pos + bytes.size(), mData + pos, mSize - pos);
    std::memcpy(mData + pos, bytes.data(), bytes.size());
    mSize += bytes.size();
}

void TextBuffer::erase(std::size_t pos, std::size_t n) noexcept {
    if (pos >= mSize)
        return;
    // Compared by subtraction, so a huge `n` cannot wrap around and simply means "to the end".
    if (n > mSize - pos)
        n = mSize - pos;
    std::memmove(mData + pos, mData + pos + n, mSize - pos - n);
    mSize -= n;
}

void* allocateLarge(std::size_t bytes) {
    if (bytes < kMapThreshold) {
        void* p = std::malloc(bytes);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    void* p = os::allocateBig(roundUp(bytes, os::bigBlockUnit()));
    if (!p)
        throw std::bad_alloc();
    return p;
}

// `bytes` must equal the size that was allocated: it alone selects the way of freeing and the
// mapped length.
void releaseLarge(void* p, std::size_t bytes) noexcept {
    if (bytes < kMapThreshold)
        std::free(p);
    else
        os::freeBig(p, roundUp(bytes, os::bigBlockUnit()));
}
