// The index of a results file, as a whole process: one pass that finds every
// series, its samples and its bounds.
//
//   index_probe FILE   prints how many series the file holds

#include "results/seriesindex.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: index_probe FILE\n");
        return 2;
    }
    try {
        const ResultsIndex index = indexResultsFile(argv[1]);
        std::printf("%zu\n", index.series.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
