/*
 * Maps Windows paths to files below a Wine prefix. One way only spells the path out without
 * touching the disk; the other walks the folders name by name and takes the spelling found there.
 * isInWinePrefix() tries the walk first and falls back on the spelled-out path to report where the
 * file was expected.
 */
#include "common/wineprefix.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The names after "C:\", empty pieces (doubled backslashes) left out.
std::vector<std::string_view> namesAfterDrive(std::string_view windowsPath) {
    std::vector<std::string_view> names;
    // Callers check hasDrive() first, as substr throws on fewer than three characters.
    // "C:\a\\b.exe" gives "a" and "b.exe".
    std::string_view rest = windowsPath.substr(3);
    while (!rest.empty()) {
        const auto slash = rest.find('\\');
        const std::string_view name = rest.substr(0, slash);
        if (!name.empty())
            names.push_back(name);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return names;
}

bool hasDrive(std::string_view windowsPath) {
    return windowsPath.size() >= 3 && isDriveLetter(windowsPath[0]) && windowsPath[1] == ':' &&
           windowsPath[2] == '\\';
}

fs::path driveFolder(const fs::path& prefix, char letter) {
    // Wine names these folders in lower case, so "C:" and "c:" both lead to drive_c.
    return prefix / (std::string("drive_") + asciiLower(letter));
}

// The entry of `folder` called `name`, the exact spelling first.
std::optional<fs::path> entryIgnoringCase(const fs::path& folder, std::string_view name) {
    std::error_code error;
    fs::path exact = folder / name;
    if (fs::exists(exact, error))
        return exact;
    // The error-code forms make an unreadable or missing folder end the search as not found
    // instead of throwing. When several names differ only in case, the first one the directory
    // lists wins.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (sameIgnoringAsciiCase(it->path().filename().string(), name))
            return it->path();
    return std::nullopt;
}

} // namespace

fs::path defaultWinePrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    // A variable set to an empty string counts as unset and falls through to the next choice.
    if (prefix != nullptr && *prefix != '\0')
        return prefix;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return fs::path(home) / ".wine";
    return {};
}

fs::path pathInWinePrefix(const fs::path& prefix, std::string_view windowsPath) {
    if (!hasDrive(windowsPath))
        return {};
    fs::path path = driveFolder(prefix, windowsPath[0]);
    for (const std::string_view name : namesAfterDrive(windowsPath))
        path /= name;
    return path;
}

std::optional<fs::path> findInWinePrefix(const fs::path& prefix, std::string_view windowsPath) {
    try {
        if (!prefix.is_absolute() || !hasDrive(windowsPath))
            return std::nullopt;
        fs::path found = driveFolder(prefix, windowsPath[0]);
        for (const std::string_view name : namesAfterDrive(windowsPath)) {
            // Such a name exists in every folder, so the lookup would accept it, and ".." could
            // climb out of the drive folder.
            if (name == "." || name == "..")
                return std::nullopt;
            std::optional<fs::path> entry = entryIgnoringCase(found, name);
            if (!entry)
                return std::nullopt;
            found = std::move(*entry);
        }
        std::error_code error;
        // Refuses folders too: a bare "C:\" has no names to walk and leaves the drive folder
        // itself here.
        if (!fs::is_regular_file(found, error))
            return std::nullopt;
        return found;
    } catch (...) {
        // Catches what the error codes don't cover, such as failed allocations or path
        // conversions, and reports it as not found.
        return std::nullopt;
    }
}

bool isInWinePrefix(const std::string& windowsPath, std::optional<std::string>& lookedAt) noexcept {
    try {
        const fs::path prefix = defaultWinePrefix();
        if (findInWinePrefix(prefix, windowsPath))
            return true;
        const fs::path expected = pathInWinePrefix(prefix, windowsPath);
        // Without a drive the spelled-out path is empty, so the caller gets the Windows path back
        // as given.
        lookedAt = expected.empty() ? windowsPath : expected.string();
    } catch (...) {
    }
    return false;
}
