#pragma once

#include <QString>

// Starts the Windows program file `windowsPath` (the whole path names the
// program; no arguments) with its window hidden and without waiting for it.
//
// The start itself is os::startWindowsProgram. On Windows the program is
// started directly. Elsewhere it is started through `wine` when the program
// file is in Wine's prefix (defaultWinePrefix and findInWinePrefix in
// common/wineprefix.h; if not, one line on standard error says where it was
// looked for) and an executable `wine` is found on PATH at the
// moment of the call (absolute PATH entries only, so that the working
// directory, which the file dialogs move into the user's folders, never
// supplies the program). The path is wine's one argument, the child runs
// in a session of its own with its standard streams on /dev/null, and it is
// reaped by the system when it ends (SIGCHLD gets SA_NOCLDWAIT, keeping any
// handler already installed). Without `wine` nothing happens. Never throws,
// never waits, no shell; every failure is ignored.
void startWindowsProgram(const QString& windowsPath) noexcept;
