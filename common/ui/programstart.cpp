#include "common/ui/programstart.h"

#include "common/os.h"
#include "common/ui/corebytes.h"

void startWindowsProgram(const QString& windowsPath) noexcept {
    try {
        os::startWindowsProgram(toCore(windowsPath));
    } catch (...) {
    }
}
