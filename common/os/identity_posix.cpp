// File identities on POSIX systems.

#include "common/os/identity.h"

#include "common/os/walk_posix.h"

#include <cerrno>
#include <sys/stat.h>

namespace os {

using namespace posix;

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    // The kernel's own look, a path too long for it walked as the loads and
    // saves walk it. Both find the same file; only another user's link in a
    // shared sticky folder is followed here and refused there, where the
    // save then fails on its own. (A walk of every name would take the check
    // of 30,000 files several times as long.)
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return identityOf(info);
    if (errno != ENAMETOOLONG)
        return std::nullopt;
    Place place;
    if (walk(path, Walk::Load, place) != 0 || !place.exists)
        return std::nullopt;
    return identityOf(place.info);
}

} // namespace os
