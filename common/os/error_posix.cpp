// The system's error texts and codes on POSIX systems.

#include "common/os/error.h"

#include <cerrno>
#include <cstring>

namespace os {

std::string errorText(ErrorCode code) {
    return std::strerror(code);
}

bool isOutOfRoom(ErrorCode code) noexcept {
    return code == ENOSPC || code == EDQUOT || code == EFBIG;
}

} // namespace os
