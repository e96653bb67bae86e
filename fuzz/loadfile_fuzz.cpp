// LineList::loadFromFile against the in-memory load of the same bytes. The
// bytes go into a regular file held in memory and are read back with every
// read the loader makes cut short at a size the input chooses, so that
// breaks, a CR at the end of a read, a NUL and the read chunk itself fall
// anywhere; a file may also be repeated past the loader's 1 MiB chunk. The
// held text, the line count and a capacity failure (which keeps the earlier
// text) must all match setText.

#include "common/linelist.h"
#include "common/usererror.h"
#include "fuzz/fuzzinput.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail() {
    std::abort();
}

// The read sizes of the current load, taken in turn and then from the start
// again; none outside a load.
std::string_view gReadSizes;
std::size_t gNextSize = 0;

std::size_t nextReadSize() {
    const auto b = static_cast<unsigned char>(gReadSizes[gNextSize++ % gReadSizes.size()]);
    // Mostly a few bytes; now and then a large piece, up to the whole chunk.
    return b < 0xC0 ? std::size_t{b} + 1 : (std::size_t{b} - 0xBF) * 16384;
}

// The file the loads read: created once, rewritten for each input.
int memoryFile() {
    static const int fd = ::memfd_create("velunor-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        fail();
    return fd;
}

void rewrite(int fd, std::string_view bytes) {
    if (::ftruncate(fd, 0) != 0)
        fail();
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
        if (n <= 0)
            fail();
        at += static_cast<std::size_t>(n);
    }
}

// The text a list holds after `load`, or the failure's message.
template <typename Load> std::string outcome(LineList& lines, Load load) {
    try {
        load();
    } catch (const UserError& e) {
        return std::string("error: ") + e.what() + " / kept: " + std::string(lines.text());
    }
    return std::string(lines.text()) + " / lines: " + std::to_string(lines.count());
}

} // namespace

// Every read of the process while a load runs; the loader's own reads are
// the only ones then. Defined here, it takes the place of the C library's.
extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    if (!gReadSizes.empty())
        count = std::min(count, nextReadSize());
    return ::syscall(SYS_read, fd, buffer, count);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first part is the file; the second the capacity, the repetition
    // and the read sizes.
    auto [file, script] = splitFuzzInput(data, size);
    std::size_t capacity = LineList::kMemoCapacity;
    std::string bytes(file);
    if (script.size() >= 2) {
        const auto cap = static_cast<unsigned char>(script[0]);
        const auto repeat = static_cast<unsigned char>(script[1]);
        script.remove_prefix(2);
        // Now and then (a large load is slow) past the 1 MiB chunk by a few
        // bytes, so that its edge falls inside the repeated text.
        if (repeat >= 0xFC && !file.empty()) {
            const std::size_t target = (std::size_t{1} << 20) + (repeat - 0xFC) * 97;
            bytes.reserve(target + file.size());
            while (bytes.size() < target)
                bytes += file;
        }
        // Around the size of the text, so that both sides of the limit occur.
        // (Never below the earlier text's nine bytes.)
        if (cap != 0)
            capacity = std::max<std::size_t>(9, bytes.size() + 2 * (bytes.size() / 64 + 1) -
                                                    cap % 8 * (bytes.size() / 8));
    }

    const int fd = memoryFile();
    rewrite(fd, bytes);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    LineList fromFile(capacity);
    fromFile.setText("earlier\r\n");
    LineList inMemory(capacity);
    inMemory.setText("earlier\r\n");

    gReadSizes = script;
    gNextSize = 0;
    const std::string loaded = outcome(fromFile, [&] { fromFile.loadFromFile(path); });
    gReadSizes = {};
    const std::string expected = outcome(inMemory, [&] { inMemory.setText(bytes); });
    if (loaded != expected)
        fail();
    return 0;
}
