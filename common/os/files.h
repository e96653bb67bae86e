#pragma once

// Files read and folders made.

#include "common/os/error.h"
#include "common/os/identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace os {

// A file open for reading, in binary mode. Opening never waits and refuses
// anything that is not a regular file (a folder, a FIFO, a device) with an
// error code whose text fits, so that no read can block.
class InputFile {
public:
    InputFile() = default;
    InputFile(InputFile&& other) noexcept
        : mHandle(std::exchange(other.mHandle, -1))
        , mSize(other.mSize) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(InputFile&&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Returns 0 or the error.
    ErrorCode open(const std::string& path);
    // The size the file had when opened.
    std::uint64_t size() const noexcept { return mSize; }
    // Reads up to `n` bytes into `into`; `got` is 0 at the end of the file.
    // Returns 0 or the error.
    ErrorCode read(char* into, std::size_t n, std::size_t& got);
    // Reads up to `n` bytes that start `offset` bytes from the file's start
    // into `into`; `got` is 0 at or past the end. Several threads may read
    // so at once. Where read() goes on afterwards is not said. Returns 0 or
    // the error.
    ErrorCode readAt(char* into, std::size_t n, std::uint64_t offset, std::size_t& got);
    // The next read starts `offset` bytes from the file's start. Returns 0
    // or the error.
    ErrorCode seek(std::uint64_t offset);
    // What the open file is now (FileStamp, common/os/identity.h). Returns 0
    // or the error.
    ErrorCode stamp(FileStamp& into) const;

private:
    std::intptr_t mHandle = -1;
    std::uint64_t mSize = 0;
};

// Makes the folder `path` (its parent must exist), its path walked as the
// save walks a file's (common/safefile.h: links in shared sticky folders).
// Returns 0 when it was made or a folder of that name was there already, or
// the error (POSIX: ENOTDIR where a file of another kind has the name;
// Windows: ERROR_INVALID_NAME for a name ending in "." or " ", which the
// system would drop, so that the files saved into it would be looked for
// where there is no folder).
ErrorCode makeFolder(const std::string& path);

} // namespace os
