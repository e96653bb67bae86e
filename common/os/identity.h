#pragma once

// Which file a name leads to, as the system itself decides it.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace os {

// The identity of an existing file, the same for every name of it: hard
// links, a symbolic link or a bind mount on the way, and on Windows every
// spelling (letter case, "\\?\" and "\\.\" forms, the 8.3 short name).
// POSIX: the device and the inode number; Windows: the volume's serial
// number and the file ID.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t fileHigh = 0;
    std::uint64_t file = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of what `path` leads to, links followed; empty when nothing
// is found there (or it cannot be looked at). On POSIX a path of any
// length, as the loads and saves (InputFile, saveFile) take it. A device
// name is never opened for it on Windows.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Which file, of what size, last written when: two stamps of one name that
// differ mean that the bytes read under it may differ. POSIX: the device,
// the inode, the size, the times of the last write and of the last change
// (which no program can set back); Windows: the volume, the file ID, the
// size and the time of the last write.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t written = 0;
    std::int64_t changed = 0;
    friend auto operator<=>(const FileStamp&, const FileStamp&) = default;
};

} // namespace os
