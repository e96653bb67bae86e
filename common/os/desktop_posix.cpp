// The desktop on POSIX systems.

#include "common/os/desktop.h"

namespace os {

bool desktopNeedsDisplayVariable() noexcept {
    return true;
}

std::string documentsFolder() {
    return {};
}

} // namespace os
