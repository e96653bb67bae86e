#pragma once

#include <optional>
#include <string>
#include <vector>

// What decides, before any Qt object exists, whether the wizard can open a
// window: the platform Qt is told to use and the display variables.
struct DisplayEnvironment {
    std::string qpaPlatform;    // QT_QPA_PLATFORM
    std::string display;        // DISPLAY
    std::string waylandDisplay; // WAYLAND_DISPLAY
    // Whether Qt's default platform needs one of the two display variables
    // (X11 or Wayland); not on Windows.
    bool defaultPlatformNeedsDisplay = true;

    // The variables of this process; an unset one is empty.
    static DisplayEnvironment ofProcess();
};

// An answer given instead of running the wizard: the text for standard
// output or standard error and the exit status.
struct EarlyAnswer {
    int status = 0;
    std::string out;
    std::string err;
};

// Decides a start of `velunor` from its arguments (those after the program
// name) and its environment, without touching the display:
// - the first argument decides: "--help"/"-h" (and the system's own help
//   switch, "/?" on Windows) and "--version" are answered on standard
//   output with status 0; after a first "--" every argument is a file
//   name; a results file name alone opens the
//   point viewer on it (as no arguments run the wizard, below), with more
//   arguments after it one Polish line and status 2; any other argument
//   gets one Polish line on standard error and status 2;
// - with no arguments, the wizard runs (empty result) unless no window can
//   be opened: Qt's platform is not chosen (and its default needs a display
//   variable) or is "xcb", and there is no DISPLAY (nor WAYLAND_DISPLAY for
//   the default choice); that gets one
//   Polish line, status 1. A platform chosen by name ("offscreen",
//   "wayland", ...) is left to Qt.
// The results file named by the first argument (one that is not empty and
// is no option: it does not start with "-" and is not the help switch), or
// by the argument after a first "--", which `velunor FILE` opens in the
// point viewer without the wizard.
std::optional<std::string> resultsFileArgument(const std::vector<std::string>& args);

// Whether `velunor FILE` opens `path` as an ATP output or a COMTRADE
// recording rather than a results file: its name ends in ".pl4" or ".cfg",
// in any case.
bool namesAtpFile(const std::string& path);

std::optional<EarlyAnswer> answerBeforeWindows(const std::vector<std::string>& args,
                                               const DisplayEnvironment& environment);
