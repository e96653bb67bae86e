// Core speed against floors measured in the same run on the same bytes. The
// files are made by tools/run-benchmarks and named in VELUNOR_BENCH_DIR.
//
// Floors: reading the file in 1 MiB chunks into a page-aligned buffer and
// counting its line feeds (what a load into memory of its own cannot beat);
// mapping the file and counting them (shown beside it); writing the same bytes to a
// new file and flushing it and its folder to disk (what a save that must
// survive a power cut cannot beat).

#include "common/filereader.h"
#include "common/linelist.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string benchFile(const char* name) {
    const char* dir = std::getenv("VELUNOR_BENCH_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

std::size_t countLineFeeds(const char* p, const char* e) {
    std::size_t lines = 0;
    while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(e - p))) {
        ++lines;
        p = static_cast<const char*>(hit) + 1;
    }
    return lines;
}

std::size_t readAndCountLines(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    // In the load's chunks, page-aligned: 16 bytes off a page, the copy out
    // of the page cache runs several times slower on some virtual machines,
    // and the floor would measure that instead of the read.
    const std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(4096, FileReader::kChunk)), &std::free);
    std::size_t lines = 0;
    for (ssize_t got; (got = ::read(fd, buffer.get(), FileReader::kChunk)) > 0;)
        lines += countLineFeeds(buffer.get(), buffer.get() + got);
    ::close(fd);
    return lines;
}

std::size_t mapAndCountLines(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    struct stat st {};
    ::fstat(fd, &st);
    const auto size = static_cast<std::size_t>(st.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return 0;
    const char* p = static_cast<const char*>(data);
    const std::size_t lines = countLineFeeds(p, p + size);
    ::munmap(data, size);
    return lines;
}

// Writes the bytes to a new file beside the target, flushes it, renames it
// over the target and flushes the folder: the least a save that survives a
// power cut does.
void writeAndFlush(const std::string& target, std::string_view bytes) {
    const std::string temporary = target + ".floor";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (put <= 0)
            break;
        at += static_cast<std::size_t>(put);
    }
    ::fsync(fd);
    ::close(fd);
    std::rename(temporary.c_str(), target.c_str());
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void Floor_ReadCountLines(benchmark::State& state, const char* name) {
    const std::string path = benchFile(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndCountLines(path));
}

void Floor_MapCountLines(benchmark::State& state, const char* name) {
    const std::string path = benchFile(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(mapAndCountLines(path));
}

void Floor_WriteFlush(benchmark::State& state, const char* name) {
    LineList lines;
    lines.loadFromFile(benchFile(name));
    const std::string target = benchFile("saved.out");
    for (auto _ : state)
        writeAndFlush(target, lines.text());
    std::remove(target.c_str());
}

void LineList_Load(benchmark::State& state, const char* name) {
    const std::string path = benchFile(name);
    for (auto _ : state) {
        LineList lines;
        lines.loadFromFile(path);
        benchmark::DoNotOptimize(lines.count());
    }
}

void LineList_Save(benchmark::State& state, const char* name) {
    LineList lines;
    lines.loadFromFile(benchFile(name));
    const std::string target = benchFile("saved.out");
    for (auto _ : state)
        lines.saveToFile(target);
    std::remove(target.c_str());
}

} // namespace

#define VELUNOR_BENCH_FILE(suffix, file)                                                           \
    BENCHMARK_CAPTURE(Floor_ReadCountLines, suffix, file)->Unit(benchmark::kMillisecond);          \
    BENCHMARK_CAPTURE(Floor_MapCountLines, suffix, file)->Unit(benchmark::kMillisecond);           \
    BENCHMARK_CAPTURE(LineList_Load, suffix, file)->Unit(benchmark::kMillisecond);                 \
    BENCHMARK_CAPTURE(Floor_WriteFlush, suffix, file)->Unit(benchmark::kMillisecond);              \
    BENCHMARK_CAPTURE(LineList_Save, suffix, file)->Unit(benchmark::kMillisecond)

VELUNOR_BENCH_FILE(input10, "input-10mb.f05");
VELUNOR_BENCH_FILE(results100, "FT-100mb.F85");

BENCHMARK_MAIN();
