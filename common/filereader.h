#pragma once

#include "common/os/identity.h"
#include "common/safefile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A file opened for reading (openFileForReading: regular files only, the
// open never waits), read in chunks.
class FileReader {
public:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;

    // Throws UserError "Cannot open file ..." as openFileForReading does.
    explicit FileReader(const std::string& path);
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    // The size when the file was opened.
    std::uint64_t size() const noexcept { return mFile.size(); }

    // Up to `n` bytes into `into`; 0 at the end of the file. Throws
    // "Cannot open file ..." on a read error.
    std::size_t read(char* into, std::size_t n);
    // Up to `n` bytes from `offset` on, as many as the file holds there (0
    // at or past its end), also from several threads at once; where read()
    // and next() go on afterwards is not said. Throws as read() does.
    std::size_t readAt(char* into, std::size_t n, std::uint64_t offset);
    // The next chunk (at most kChunk bytes) in a page-aligned buffer of the
    // reader's own; empty at the end. Valid until the next call.
    std::string_view next();
    // Reading goes on `offset` bytes from the file's start. Throws "Cannot
    // open file ..." when the system refuses.
    void seek(std::uint64_t offset);
    // What the file is now. Throws "Cannot open file ..." when the system
    // cannot say.
    os::FileStamp stamp() const;

private:
    std::string mPath;
    ReadableFile mFile;
    std::unique_ptr<char, void (*)(char*)> mChunk{nullptr, nullptr};
};
