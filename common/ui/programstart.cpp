#include "common/ui/programstart.h"

#include "common/os.h"

#ifndef _WIN32
#include "common/ui/wineprefix.h"

#include <cstdio>
#include <string>
#endif

namespace {

#ifndef _WIN32
// Without the program in the prefix, wine would only report that, and on a
// machine without a prefix it would first create one, with windows of its
// own, after the wizard has gone.
bool isInWinePrefix(const std::string& windowsPath) {
    const std::filesystem::path prefix = defaultWinePrefix();
    if (findInWinePrefix(prefix, windowsPath))
        return true;
    const std::filesystem::path expected = pathInWinePrefix(prefix, windowsPath);
    std::fprintf(stderr,
                 "velunor: nie uruchomiono programu wsadowego: nie ma go w prefiksie Wine "
                 "(szukano: %s)\n",
                 (expected.empty() ? windowsPath : expected.string()).c_str());
    return false;
}
#endif

} // namespace

void startWindowsProgram(const QString& windowsPath) noexcept {
    try {
        const std::string program = windowsPath.toStdString();
#ifndef _WIN32
        if (!isInWinePrefix(program))
            return;
#endif
        os::startWindowsProgram(program);
    } catch (...) {
    }
}
