#include "common/filereader.h"

#include "common/fileerror.h"
#include "common/os/error.h"
#include "common/os/identity.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kPage = 4096;

void freeChunk(char* p) {
    ::operator delete (p, std::align_val_t{kPage});
}

// The chunk of the reader that ended last, kept for the next one: reading
// one series after another opens a reader for each, and a fresh megabyte
// from the system each time would have its pages faulted in again (how
// often depends on what the program allocated before).
std::atomic<char*> gSpareChunk{nullptr};

} // namespace

FileReader::~FileReader() {
    char* none = nullptr;
    if (mChunk && gSpareChunk.compare_exchange_strong(none, mChunk.get()))
        (void)mChunk.release();
}

FileReader::FileReader(const std::string& path)
    : mPath(path)
    , mFile(openFileForReading(path)) {}

std::size_t FileReader::read(char* into, std::size_t n) {
    std::size_t got = 0;
    if (const os::ErrorCode error = mFile.read(into, n, got))
        throwCannotOpen(mPath, error);
    return got;
}

std::size_t FileReader::readAt(char* into, std::size_t n, std::uint64_t offset) {
    std::size_t total = 0;
    while (total < n) {
        std::size_t got = 0;
        if (const os::ErrorCode error = mFile.readAt(into + total, n - total, offset + total, got))
            throwCannotOpen(mPath, error);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

void FileReader::seek(std::uint64_t offset) {
    if (const os::ErrorCode error = mFile.seek(offset))
        throwCannotOpen(mPath, error);
}

os::FileStamp FileReader::stamp() const {
    os::FileStamp now;
    if (const os::ErrorCode error = mFile.stamp(now))
        throwCannotOpen(mPath, error);
    return now;
}

std::string_view FileReader::next() {
    if (!mChunk) {
        // Page-aligned: a copy out of the page cache into a buffer that
        // starts off a page boundary runs several times slower on some
        // virtual machines.
        char* spare = gSpareChunk.exchange(nullptr);
        mChunk = {spare ? spare
                        : static_cast<char*>(::operator new (kChunk, std::align_val_t{kPage})),
                  freeChunk};
    }
    return {mChunk.get(), read(mChunk.get(), kChunk)};
}
