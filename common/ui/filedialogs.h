#pragma once

#include <optional>
#include <string>

class Platform;
class QWidget;

// Runs the open-file dialog. A chosen file's folder becomes the process's
// working directory; the file's absolute path (UTF-8, as the core takes
// it) is returned. Empty when the user cancels.
std::optional<std::string> runOpenDialog(Platform& platform, QWidget* parent);
// The same with the save-file dialog; a name that the system keeps for a
// device (refuseDeviceName) throws its UserError instead, and the working
// directory stays.
std::optional<std::string> runSaveDialog(Platform& platform, QWidget* parent);
