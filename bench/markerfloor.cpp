// The floor of the converter's figure: reads a results file in 1 MiB chunks
// into a page-aligned buffer until it has met the marker text five times,
// then stops. Whatever the converter does beyond that is its own cost.
// With --all, the floor of the index: it reads the whole file and finds
// every marker. With --read, the floor under both: plain read() calls into
// the same buffer and nothing else, of the whole file or of its first BYTES
// (the part the converter must read, as the plain form prints it).
//
//   markerfloor FILE                prints the offset just past the fifth marker
//   markerfloor --all FILE          prints how many markers the file holds
//   markerfloor --read FILE         prints how many bytes it read
//   markerfloor --read BYTES FILE   the same, stopping after BYTES

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int readOnly(int fd, long long limit) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    char* buffer = static_cast<char*>(std::aligned_alloc(4096, kChunk));
    if (!buffer)
        return 2;
    long long total = 0;
    for (ssize_t got; (limit < 0 || total < limit) && (got = ::read(fd, buffer, kChunk)) > 0;)
        total += got;
    std::printf("%lld\n", total);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool all = argc == 3 && std::strcmp(argv[1], "--all") == 0;
    const bool plain = (argc == 3 || argc == 4) && std::strcmp(argv[1], "--read") == 0;
    if (argc != 2 && !all && !plain) {
        std::fprintf(stderr, "usage: markerfloor [--all | --read [BYTES]] FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        return 2;
    }
    if (plain)
        return readOnly(fd, argc == 4 ? std::atoll(argv[2]) : -1);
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
