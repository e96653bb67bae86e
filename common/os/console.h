#pragma once

// The command line and the console: arguments, standard streams, help.

#include "common/os/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace os {

// The command-line arguments after the program name, as UTF-8 (on Windows
// read from the UTF-16 command line; `argv` is then not used).
std::vector<std::string> commandLineArguments(int argc, char** argv);

enum class Stream { Output, Error };
// Writes UTF-8 text to standard output or standard error: as characters to
// a Windows console, as the bytes themselves to a file or a pipe. Returns 0
// or the error of the write that failed.
ErrorCode writeStandard(Stream stream, std::string_view utf8);

// Whether the stream reaches a terminal (a console on Windows), where a
// line can be rewritten in place.
bool isTerminal(Stream stream) noexcept;

// Set-up of a command-line program: system error texts in the user's
// language, and failed writes reported as errors rather than by a signal
// that ends the process.
void initCommandLineProgram();

// Makes standard output and standard error reach the console the program
// was started from. A Windows program with windows only has none of its
// own: where it inherited no handles it attaches to its parent's console, if
// there is one. Returns false when either stream still leads nowhere (started
// from Explorer or a shortcut); always true on POSIX.
bool attachParentConsole();

// The system's own way to ask a command-line program for help besides
// "--help" and "-h": "/?" on Windows; empty elsewhere, where "/?" is a path.
std::string_view helpSwitch() noexcept;

} // namespace os
