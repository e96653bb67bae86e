// The floor of the converter's figure: reads a results file in 1 MiB chunks
// into a page-aligned buffer until it has met the marker text five times,
// then stops. Whatever the converter does beyond that is its own cost.
//
//   markerfloor FILE   prints the offset just past the fifth marker

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: markerfloor FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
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
    int found = 0;
    for (ssize_t got; found < 5 && (got = ::read(fd, start, kChunk)) > 0; offset += got) {
        const char* p = start - kept;
        const char* e = start + got;
        while (found < 5) {
            const void* hit = ::memmem(p, static_cast<std::size_t>(e - p), kMarker, kLength);
            if (!hit)
                break;
            ++found;
            p = static_cast<const char*>(hit) + kLength;
        }
        kept = std::min<std::size_t>(kLength - 1, static_cast<std::size_t>(e - p));
        std::memcpy(start - kept, e - kept, kept);
    }
    std::printf("%lld\n", offset);
    return found == 5 ? 0 : 1;
}
