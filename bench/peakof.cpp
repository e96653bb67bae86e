// The peak memory of a program by itself: a started process counts the
// resident pages of the one that started it until it runs its own program,
// so a program started by a large one (the benchmark script) shows that
// one's size. Started from this small program, it shows its own.
//
//   peakof PROGRAM [ARG...]   runs PROGRAM, prints its peak resident size in
//                             KiB on standard error and exits with its status

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peakof PROGRAM [ARG...]\n");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        ::execvp(argv[1], argv + 1);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return 2;
    std::fprintf(stderr, "peak %ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
