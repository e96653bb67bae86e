#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Wine's side of starting a Windows program on POSIX systems (see
// os::startWindowsProgram): where Wine keeps the program files.

// Where Wine keeps its Windows files: the prefix in $WINEPREFIX when that is
// set and not empty, else ".wine" in $HOME; empty when neither is set.
std::filesystem::path defaultWinePrefix();

// The Unix path that the Windows path `windowsPath` ("C:\dir\file.exe") has
// in the Wine prefix `prefix`, spelled as given: prefix/drive_c/dir/file.exe.
// Empty for a path without a drive letter and a backslash after it.
std::filesystem::path pathInWinePrefix(const std::filesystem::path& prefix,
                                       std::string_view windowsPath);

// The file `windowsPath` names in `prefix` when it exists there as a regular
// file (symbolic links followed), its folder and file names matched without
// regard to ASCII case as Wine matches them ("program files" finds
// "Program Files"), an exact name first. Empty for a relative prefix, a
// ".." in the path, or nothing found. Never throws.
std::optional<std::filesystem::path> findInWinePrefix(const std::filesystem::path& prefix,
                                                      std::string_view windowsPath);

// True when the Windows program file `windowsPath` is in the default prefix
// (defaultWinePrefix, findInWinePrefix). Otherwise `lookedAt` is where it
// was looked for (pathInWinePrefix, or `windowsPath` itself where that names
// no place in a prefix); it stays empty when not even that can be told.
// Never throws.
bool isInWinePrefix(const std::string& windowsPath, std::optional<std::string>& lookedAt) noexcept;
