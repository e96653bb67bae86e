#pragma once

#include <optional>
#include <string>

// The time step the user gave in the viewer, remembered per results folder
// in the user's settings (an INI file of the user's: on Linux
// ~/.config/Velunor/velunor.ini, on Windows in %APPDATA%), keyed by the
// folder's absolute path. Kept as the user wrote it.

// The step text given for `folder` (absolute, as the core's bytes), empty
// when none was.
std::optional<std::string> rememberedStep(const std::string& folder);

// Remembers `text` as the step of `folder`; an empty text forgets it.
void rememberStep(const std::string& folder, const std::string& text);
