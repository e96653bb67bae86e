// Paths as the system reads them on POSIX systems.

#include "common/os/paths.h"

#include "common/os/walk_posix.h"

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace os {

using namespace posix;

std::string fullPath(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return path;
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + path;
}

std::string resolvedPath(const std::string& path) {
    // Walked as a save walks it: an existing file is found as a load finds
    // it, and a link to nothing at the end is the place the save would take.
    Place place;
    if (walk(path, Walk::Save, place) == 0) {
        if (place.object.valid()) {
            if (std::string name = nameOfOpen(place.object.get()); !name.empty())
                return name;
        } else if (const std::string folder = nameOfOpen(place.dir.get()); !folder.empty()) {
            if (place.name == ".")
                return folder;
            return (folder == "/" ? "" : folder) + "/" + place.name;
        }
    }
    // A folder on the way is missing (or its name is out of reach): the
    // folder before the last part resolved, then that part as given.
    std::string given = path;
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    const std::size_t slash = given.rfind('/');
    const std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
    const std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : given.substr(0, slash));
    if (name.empty() || name == "." || name == ".." || parent == given)
        return fullPath(path);
    const std::string folder = resolvedPath(parent);
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string nameAsCompared(std::string_view name) {
    return std::string(name);
}

bool reservesDeviceNames() noexcept {
    return false;
}

bool leadsToDevice(const std::string&) {
    return false;
}

} // namespace os
