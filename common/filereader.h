#pragma once

#include "common/safefile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A file opened for reading (openFileForReading: regular files only, the
// open never waits), read in chunks or mapped whole.
class FileReader {
public:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;

    // Throws UserError "Cannot open file ..." as openFileForReading does.
    explicit FileReader(const std::string& path);

    // The size when the file was opened.
    std::uint64_t size() const noexcept { return mFile.size(); }

    // Up to `n` bytes into `into`; 0 at the end of the file. Throws
    // "Cannot open file ..." on a read error.
    std::size_t read(char* into, std::size_t n);
    // The next chunk (at most kChunk bytes) in a page-aligned buffer of the
    // reader's own; empty at the end. Valid until the next call.
    std::string_view next();

    // The whole file (size() bytes) mapped copy-on-write, or null when it
    // is empty or cannot be mapped (the caller then reads it). Writes to the
    // mapping never reach the file. The mapping is released with
    // releaseMapping(). A file cut short by another program while it is
    // mapped makes the pages past its new end unreadable: hold a mapping
    // only as long as a load needs it.
    char* mapWhole();
    static void releaseMapping(char* data, std::size_t size) noexcept;

private:
    std::string mPath;
    ReadableFile mFile;
    std::unique_ptr<char, void (*)(char*)> mChunk{nullptr, nullptr};
};
