/*
 * Passes a program path to the system layer as UTF-8 and reports one outcome, a program not found
 * in the Wine prefix, on standard error.
 */
#include "common/ui/programstart.h"

#include "common/os/process.h"
#include "common/ui/corebytes.h"

#include <cstdio>

void startWindowsProgram(const QString& windowsPath) noexcept {
    // An exception leaving a noexcept function would end the process.
    try {
        const os::ProgramStart outcome = os::startWindowsProgram(toCore(windowsPath));
        if (outcome.notInPrefixAt)
            std::fprintf(stderr,
                         "velunor: nie uruchomiono programu wsadowego: nie ma go w prefiksie Wine "
                         "(szukano: %s)\n",
                         outcome.notInPrefixAt->c_str());
    } catch (...) {
    }
}
