// The check of a run's files against each other (common/fileclash.h) on the
// names velunor-convert gives it for N results files with one template:
// per file its results file, the template, and a module still to be made
// beside the results file. Timed at 3,000 and 30,000 files, beside a floor
// that looks at each of those names once (one stat), the least a check by
// file identity does.
//
// The folders are made once in VELUNOR_BENCH_DIR (clash-N/cNNNNN/FT01.F85).

#include "common/fileclash.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<FileUse> usesOf(int files) {
    const char* bench = std::getenv("VELUNOR_BENCH_DIR");
    const fs::path dir = fs::path(bench ? bench : ".") / ("clash-" + std::to_string(files));
    const std::string moduleTemplate = (dir / "pusty.mod").string();
    std::vector<FileUse> uses;
    const bool make = !fs::exists(dir / "pusty.mod");
    for (int i = 0; i < files; ++i) {
        const fs::path folder = dir / ("c" + std::to_string(100000 + i));
        if (make) {
            fs::create_directories(folder);
            std::ofstream(folder / "FT01.F85") << "x\n";
        }
        const std::string results = (folder / "FT01.F85").string();
        uses.push_back({(folder / "transit.mod").string(), "moduł dla '" + results + "'", true});
        uses.push_back({results, "plik wyników"});
        uses.push_back({moduleTemplate, "szablon"});
    }
    if (make)
        std::ofstream(dir / "pusty.mod") << "T\n";
    return uses;
}

void ClashCheck(benchmark::State& state) {
    const std::vector<FileUse> uses = usesOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (fileUseClash(uses))
            state.SkipWithError("a clash where there is none");
}

void Floor_StatEachName(benchmark::State& state) {
    const std::vector<FileUse> uses = usesOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const FileUse& use : uses) {
            struct stat info {};
            benchmark::DoNotOptimize(::stat(use.path.c_str(), &info));
        }
}

} // namespace

BENCHMARK(ClashCheck)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_StatEachName)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
