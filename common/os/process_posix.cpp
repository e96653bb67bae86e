// Windows programs started through Wine on POSIX systems.

#include "common/os/process.h"

#include "common/wineprefix.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    std::string_view rest(path);
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate(dir);
            if (candidate.back() != '/')
                candidate += '/';
            candidate += name;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// Children that end are not kept as zombies. An existing SIGCHLD handler
// stays in place; only the flag is added.
void reapChildrenAutomatically() {
    struct sigaction current {};
    if (::sigaction(SIGCHLD, nullptr, &current) != 0)
        return;
    if (current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0)
        return;
    current.sa_flags |= SA_NOCLDWAIT;
    ::sigaction(SIGCHLD, &current, nullptr);
}

} // namespace

namespace os {

ProgramStart startWindowsProgram(const std::string& program) noexcept {
    ProgramStart outcome;
    try {
        // Without the program in the prefix, wine would only report that,
        // and on a machine without a prefix it would first create one, with
        // windows of its own, after the wizard has gone.
        if (!isInWinePrefix(program, outcome.notInPrefixAt))
            return outcome;
        const std::string wine = findOnPath("wine");
        if (wine.empty())
            return outcome;
        // Windows paths are handed to wine as UTF-8, its own command-line
        // encoding.
        std::string argument = program;
        std::string argv0 = "wine";
        char* argv[] = {argv0.data(), argument.data(), nullptr};

        reapChildrenAutomatically();

        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return outcome;
        posix_spawnattr_t attributes;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return outcome;
        }
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

        // The program gets ordinary signal handling, not the ignored
        // SIGXFSZ of this process nor whatever mask the caller holds.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);

        pid_t child = 0;
        posix_spawn(&child, wine.c_str(), &actions, &attributes, argv, environ);

        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    } catch (...) {
    }
    return outcome;
}

unsigned usableProcessors() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

} // namespace os
