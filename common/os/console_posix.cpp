// The command line and the standard streams on POSIX systems.

#include "common/os/console.h"

#include "common/os/walk_posix.h"

#include <clocale>
#include <csignal>
#include <unistd.h>

namespace os {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

ErrorCode writeStandard(Stream stream, std::string_view utf8) {
    return posix::writeAll(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO, utf8);
}

bool isTerminal(Stream stream) noexcept {
    return ::isatty(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

void initCommandLineProgram() {
    // System error texts in the user's language, as in the wizard.
    std::setlocale(LC_ALL, "");
    // A file-size limit must fail the write ("Stream write error"), not
    // kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A closed standard output fails the write, which ends the run with
    // status 1, instead of killing the program with a signal.
    std::signal(SIGPIPE, SIG_IGN);
}

bool attachParentConsole() {
    return true;
}

std::string_view helpSwitch() noexcept {
    return {};
}

} // namespace os
