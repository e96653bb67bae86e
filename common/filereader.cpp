#include "common/filereader.h"

#include "common/fileerror.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t kPage = 4096;

void freeChunk(char* p) {
    std::free(p);
}

} // namespace

FileReader::FileReader(const std::string& path)
    : mPath(path)
    , mFile(openFileForReading(path)) {}

std::size_t FileReader::read(char* into, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(mFile.fd(), into, n);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throwCannotOpen(mPath, errno);
    }
}

std::string_view FileReader::next() {
    if (!mChunk) {
        // Page-aligned: a copy out of the page cache into a buffer that
        // starts off a page boundary runs several times slower on some
        // virtual machines.
        void* buffer = std::aligned_alloc(kPage, kChunk);
        if (!buffer)
            throw std::bad_alloc();
        mChunk = {static_cast<char*>(buffer), freeChunk};
    }
    return {mChunk.get(), read(mChunk.get(), kChunk)};
}

char* FileReader::mapWhole() {
    if (mFile.size() == 0 || mFile.size() > SIZE_MAX)
        return nullptr;
    const auto size = static_cast<std::size_t>(mFile.size());
    void* data =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE, mFile.fd(), 0);
    return data == MAP_FAILED ? nullptr : static_cast<char*>(data);
}

void FileReader::releaseMapping(char* data, std::size_t size) noexcept {
    ::munmap(data, size);
}
