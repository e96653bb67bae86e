// The floor of the converter's figure: reads a results file in 1 MiB chunks
// into a page-aligned buffer until it has met the marker text five times,
// then stops. Whatever the converter does beyond that is its own cost.
// With --all, the floor of the index: it reads the whole file and finds
// every marker.
//
//   markerfloor FILE         prints the offset just past the fifth marker
//   markerfloor --all FILE   prints how many markers the file holds

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const bool all = argc == 3 && std::strcmp(argv[1], "--all") == 0;
    if (argc != 2 && !all) {
        std::fprintf(stderr, "usage: markerfloor [--all] FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        return 2;
    }
    const long long wanted = all ? -1 : 5;
    constexpr char kMarker[] = "      1   ";
    constexpr std::size_t kLength = sizeof kMarker - 1;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    // The last bytes of one chunk stay in front of the next, so that a
    // marker across the boundary is found.
    char* buffer = static_cast<char*>(std::aligned_alloc(4096, kChunk + 4096));
    if (!buffer)
        return 2;
    char* const start = buffer + 4096;
    std::size_t kept = 0;
    long long offset = 0;
    long long found = 0;
    for (ssize_t got; found != wanted && (got = ::read(fd, start, kChunk)) > 0; offset += got) {
        const char* p = start - kept;
        const char* e = start + got;
        while (found != wanted) {
            const void* hit = ::memmem(p, static_cast<std::size_t>(e - p), kMarker, kLength);
            if (!hit)
                break;
            ++found;
            p = static_cast<const char*>(hit) + kLength;
        }
        kept = std::min<std::size_t>(kLength - 1, static_cast<std::size_t>(e - p));
        std::memcpy(start - kept, e - kept, kept);
    }
    if (all) {
        std::printf("%lld\n", found);
        return 0;
    }
    std::printf("%lld\n", offset);
    return found == 5 ? 0 : 1;
}
