#pragma once

// Paths as the system reads them. Paths are UTF-8 throughout the program;
// the Windows side turns them into UTF-16 at every system call and back.

#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// `path` made absolute against the working directory (not normalised on
// POSIX; on Windows the system's full path, "C:\...").
std::string fullPath(const std::string& path);

// The absolute path of the file `path` leads to, as the loads and saves
// find it. POSIX: walked as they walk it, every link and ".." followed on
// disk, so that the path names the file itself ("work/link/../FT01.F85"
// with work/link -> ../real/sub is ".../real/FT01.F85"); a name still to be
// made is the path of its nearest existing folder so resolved, then the rest
// of the name. Windows: the system's full path (fullPath), which resolves
// ".." as the system does when it opens the file and keeps the
// "\\server\share\" and "\\?\" forms.
std::string resolvedPath(const std::string& path);

// A UTF-8 path as a std::filesystem path and back. (A plain std::string is
// read in the system's 8-bit code page on Windows.)
inline std::filesystem::path toPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string fromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// `folder` and the names after it joined as std::filesystem joins them, all
// UTF-8: one separator between the parts (the system's own, "\" on Windows,
// none added after one that is there), the forms of the folder kept
// ("\\server\share\", "\\?\C:\"); a name that is itself absolute takes the
// folder's place.
template <class... Names> std::string joined(std::string_view folder, const Names&... names) {
    std::filesystem::path path = toPath(folder);
    ((path /= toPath(std::string_view(names))), ...);
    return fromPath(path);
}

// A part of a path as the file system compares names: on Windows in upper
// case by the invariant rules, as NTFS and FAT fold letter case; elsewhere
// the bytes themselves.
std::string nameAsCompared(std::string_view name);

// Whether the system keeps the device names (CON, PRN, AUX, NUL, COM1,
// LPT1, ...) in every folder, whatever the extension: Windows does.
bool reservesDeviceNames() noexcept;

// Whether `path` leads to something that is not a file or a folder on a
// disk: on Windows where what it names opens as a device, a pipe or a
// console (a link to one, a drive letter given to one); false for a name
// that leads to nothing yet. The text of the path is not looked at
// (windowsDevicePath in common/devicename.h does that). Always false on
// POSIX, where a save writes a device in place on purpose (/dev/stdout).
bool leadsToDevice(const std::string& path);

} // namespace os
