#include "common/textbuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr std::size_t kMapThreshold = std::size_t{4} << 20; // 4 MiB
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

TextBuffer::TextBuffer(TextBuffer&& other) noexcept {
    swap(other);
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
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
        ::munmap(mData, mCapacity);
    else
        std::free(mData);
    mData = nullptr;
    mSize = mCapacity = 0;
    mMapped = false;
}

void TextBuffer::swap(TextBuffer& other) noexcept {
    std::swap(mData, other.mData);
    std::swap(mSize, other.mSize);
    std::swap(mCapacity, other.mCapacity);
    std::swap(mMapped, other.mMapped);
}

void TextBuffer::reserve(std::size_t capacity) {
    if (capacity <= mCapacity)
        return;
    if (capacity < kMapThreshold) {
        void* grown = std::realloc(mMapped ? nullptr : mData, capacity);
        if (!grown)
            throw std::bad_alloc();
        mData = static_cast<char*>(grown);
        mCapacity = capacity;
        return;
    }
    capacity = roundUp(capacity, kHugePage);
    void* grown = MAP_FAILED;
    if (mMapped)
        grown = ::mremap(mData, mCapacity, capacity, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) {
        grown =
            ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        if (mSize > 0)
            std::memcpy(grown, mData, mSize);
        if (mMapped)
            ::munmap(mData, mCapacity);
        else
            std::free(mData);
    }
    ::madvise(grown, capacity, MADV_HUGEPAGE);
    mData = static_cast<char*>(grown);
    mCapacity = capacity;
    mMapped = true;
}

char* TextBuffer::spare(std::size_t extra) {
    if (mCapacity - mSize < extra) {
        const std::size_t needed = mSize + extra;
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
    std::memmove(mData + pos + bytes.size(), mData + pos, mSize - pos);
    std::memcpy(mData + pos, bytes.data(), bytes.size());
    mSize += bytes.size();
}

void TextBuffer::erase(std::size_t pos, std::size_t n) noexcept {
    if (pos >= mSize)
        return;
    if (n > mSize - pos)
        n = mSize - pos;
    std::memmove(mData + pos, mData + pos + n, mSize - pos - n);
    mSize -= n;
}
