#pragma once

// What the desktop offers a program with windows.

#include <string>

namespace os {

// Whether the default Qt platform reaches the desktop through DISPLAY or
// WAYLAND_DISPLAY: true on POSIX (X11, Wayland), false on Windows.
bool desktopNeedsDisplayVariable() noexcept;

// The user's own Documents folder, where a program started in its install
// folder begins its work instead; empty where the system names none (POSIX,
// where the desktop starts programs in the home folder).
std::string documentsFolder();

} // namespace os
