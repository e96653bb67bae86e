#pragma once

// Runs part of a test in a child process, for what changes the whole
// process: its user, its limits, its mounts. The child's result comes back
// as text, so that the test compares it in the parent. Plain C++: the core's
// tests use it without Qt.

#include <cerrno>
#include <exception>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

// Runs `body` (returning std::string) in a child process and returns what
// it returned; an exception, a crash or a signal gives a text saying so.
template <typename Body> std::string inChildProcess(Body body) {
    int channel[2];
    if (::pipe(channel) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child < 0)
        return "(no child process)";
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("(exception: ") + e.what() + ")";
        }
        const char* p = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(child process ended abnormally, status " + std::to_string(status) + ")";
    return result;
}

// In a child process: a root process becomes "nobody" (groups, group, then
// user, so that it cannot come back); any other user stays as it is. False
// when root could not let go.
inline bool dropRootToNobody() {
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(kNobodyGid) == 0 && ::setuid(kNobodyUid) == 0);
}

// As inChildProcess, with the child running as "nobody" when the tests run
// as root (as CI does: root passes every rights check), as the tests' own
// user otherwise.
template <typename Body> std::string asUnprivilegedUser(Body body) {
    return inChildProcess([&]() -> std::string {
        if (!dropRootToNobody())
            return "(could not become nobody)";
        return body();
    });
}

// Makes `path` belong to the user asUnprivilegedUser runs as.
inline void giveToUnprivilegedUser(const std::string& path) {
    if (::geteuid() == 0)
        (void)::lchown(path.c_str(), kNobodyUid, kNobodyGid);
}
