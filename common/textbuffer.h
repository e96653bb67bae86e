#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A growable byte buffer for the text of a box. Large buffers are mapped
// directly from the system and asked for huge pages, so that a file of a
// hundred megabytes does not pay a page fault every four kilobytes, and they
// grow without copying where the system allows.
class TextBuffer {
public:
    TextBuffer() = default;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    ~TextBuffer();

    const char* data() const noexcept { return mData; }
    std::size_t size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }
    std::string_view view() const noexcept { return {mData, mSize}; }

    // Makes room for `extra` more bytes and returns where they go; commit()
    // then counts the bytes actually written there. Throws std::bad_alloc.
    char* spare(std::size_t extra);
    void commit(std::size_t n) noexcept { mSize += n; }

    void reserve(std::size_t capacity);
    void append(std::string_view bytes);
    void insert(std::size_t pos, std::string_view bytes);
    void erase(std::size_t pos, std::size_t n) noexcept;
    void truncate(std::size_t size) noexcept { mSize = size < mSize ? size : mSize; }
    void clear() noexcept { mSize = 0; }
    void swap(TextBuffer& other) noexcept;

private:
    void release() noexcept;

    char* mData = nullptr;
    std::size_t mSize = 0;
    std::size_t mCapacity = 0;
    bool mMapped = false;
};

// Memory of `bytes` bytes: from the system and asked for huge pages from 4
// MiB on, from the heap below. Throws std::bad_alloc.
void* allocateLarge(std::size_t bytes);
void releaseLarge(void* p, std::size_t bytes) noexcept;

// An allocator for large arrays (a text's line index) on huge pages.
template <typename T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { releaseLarge(p, n * sizeof(T)); }
    template <typename U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

// Line start offsets: a text of 100 MB has millions, so they live on huge
// pages like the text.
using LineStarts = std::vector<std::uint32_t, LargeAllocator<std::uint32_t>>;
