// Core speed against a floor measured in the same run on the same bytes:
// reading the file and counting its lines with memchr. The files are made by
// tools/run-benchmarks and named in VELUNOR_BENCH_DIR.
//
// "core_bench --peak-memory RESULTS TEMPLATE MODULE" runs one results
// conversion instead and prints the process's peak resident size, so that
// the figure is not mixed with what the benchmarks themselves allocated.

#include "common/linelist.h"
#include "common/usererror.h"
#include "results/conversion.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string benchFile(const char* name) {
    const char* dir = std::getenv("VELUNOR_BENCH_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

// The floor: one read of the file in 1 MiB chunks, counting line feeds.
std::size_t readAndCountLines(const std::string& path) {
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

void Floor_ReadCountLines(benchmark::State& state, const char* name) {
    const std::string path = benchFile(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndCountLines(path));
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

// The whole results step on files: load, marker scan, the four rows and the
// module save (which flushes the module to disk, as every save does).
void Conversion_Files(benchmark::State& state, const char* name) {
    const std::string results = benchFile(name);
    const std::string moduleTemplate = benchFile("pusty.mod");
    const std::string module = benchFile("transit.mod");
    for (auto _ : state) {
        try {
            const ConversionResult result = convertResultFiles(results, moduleTemplate, module);
            benchmark::DoNotOptimize(result.assignmentLines);
        } catch (const UserError& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    std::remove(module.c_str());
}

// Prints "<peak resident KiB> <results file bytes>" after one conversion.
int peakMemory(const char* results, const char* moduleTemplate, const char* module) {
    struct stat st {};
    if (::stat(results, &st) != 0) {
        std::perror(results);
        return 2;
    }
    try {
        const ConversionResult result = convertResultFiles(results, moduleTemplate, module);
        if (result.assignmentLines == 0) {
            std::fprintf(stderr, "conversion wrote no assignment line\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld %lld\n", usage.ru_maxrss, static_cast<long long>(st.st_size));
    return 0;
}

} // namespace

BENCHMARK_CAPTURE(Floor_ReadCountLines, input10, "input-10mb.f05")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineList_Load, input10, "input-10mb.f05")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineList_Save, input10, "input-10mb.f05")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor_ReadCountLines, results100, "FT-100mb.F85")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineList_Load, results100, "FT-100mb.F85")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LineList_Save, results100, "FT-100mb.F85")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Conversion_Files, results100, "FT-100mb.F85")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--peak-memory") == 0)
        return peakMemory(argv[2], argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
