// Core speed against a floor measured in the same run on the same bytes:
// reading the file and counting its lines with memchr. The files are made by
// tools/run-benchmarks and named in VELUNOR_BENCH_DIR.

#include "common/linelist.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string benchFile(const char* name)
{
    const char* dir = std::getenv("VELUNOR_BENCH_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

// The floor: one read of the file in 1 MiB chunks, counting line feeds.
std::size_t readAndCountLines(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    constexpr std::size_t kChunk = 1 << 20;
    const auto buffer = std::make_unique<char[]>(kChunk);
    std::size_t lines = 0;
    for (ssize_t got; (got = ::read(fd, buffer.get(), kChunk)) > 0;) {
        const char* p = buffer.get();
        const char* e = p + got;
        while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(e - p))) {
            ++lines;
            p = static_cast<const char*>(hit) + 1;
        }
    }
    ::close(fd);
    return lines;
}

void Floor_ReadCountLines(benchmark::State& state, const char* name)
{
    const std::string path = benchFile(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndCountLines(path));
}

void LineList_Load(benchmark::State& state, const char* name)
{
    const std::string path = benchFile(name);
    for (auto _ : state) {
        LineList lines;
        lines.loadFromFile(path);
        benchmark::DoNotOptimize(lines.count());
    }
}

void LineList_Save(benchmark::State& state, const char* name)
{
    LineList lines;
    lines.loadFromFile(benchFile(name));
    const std::string target = benchFile("saved.out");
    for (auto _ : state)
        lines.saveToFile(target);
    std::remove(target.c_str());
}

} // namespace

BENCHMARK_CAPTURE(Floor_ReadCountLines, input10, "input-10mb.f05")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineList_Load, input10, "input-10mb.f05")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineList_Save, input10, "input-10mb.f05")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor_ReadCountLines, results100, "FT-100mb.F85")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineList_Load, results100, "FT-100mb.F85")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineList_Save, results100, "FT-100mb.F85")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
