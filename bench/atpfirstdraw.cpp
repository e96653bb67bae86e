// What the first drawing of a few variables of an ATP output file costs:
// the file opened for a window and the values of the variables read, or
// the floor, a plain loop that reads the same columns of the newer layout
// with fread and checks nothing.
//
//   atpfirstdraw FILE K...         opens FILE and reads variables K (counted
//                                  from 1); prints the samples held (the
//                                  times and the values) and the milliseconds
//   atpfirstdraw --floor FILE K... the same columns by the plain loop

#include "common/usererror.h"
#include "results/atp/atpfile.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The newer layout's header as the writer lays it out: twice the number
// of variables at byte 48, the 1-based position of the samples at 52.
std::size_t plainColumns(const char* path, const std::vector<std::size_t>& columns,
                         std::vector<std::vector<double>>& into) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    unsigned char header[56];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return 0;
    std::int32_t twice, position;
    std::memcpy(&twice, header + 48, 4);
    std::memcpy(&position, header + 52, 4);
    const std::size_t row = 4 * (static_cast<std::size_t>(twice) / 2 + 1);
    std::fseek(file, position - 1, SEEK_SET);
    const std::size_t rows = (std::size_t{1} << 20) / row;
    char* buffer = static_cast<char*>(std::aligned_alloc(4096, (rows * row + 4095) / 4096 * 4096));
    into.assign(columns.size() + 1, {});
    for (std::size_t got; (got = std::fread(buffer, row, rows, file)) > 0;)
        for (std::size_t r = 0; r < got; ++r) {
            const char* at = buffer + r * row;
            float value;
            std::memcpy(&value, at, 4);
            into[0].push_back(value);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                std::memcpy(&value, at + 4 * columns[c], 4);
                into[c + 1].push_back(value);
            }
        }
    std::free(buffer);
    std::fclose(file);
    return into[0].size();
}

} // namespace

int main(int argc, char** argv) {
    const bool floor = argc > 1 && std::strcmp(argv[1], "--floor") == 0;
    const int first = floor ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: atpfirstdraw [--floor] FILE K...\n");
        return 2;
    }
    std::vector<std::size_t> columns;
    for (int i = first + 1; i < argc; ++i)
        columns.push_back(std::strtoul(argv[i], nullptr, 10));
    const auto start = Clock::now();
    std::size_t held = 0;
    std::vector<std::vector<double>> shown;
    try {
        if (floor) {
            held = plainColumns(argv[first], columns, shown) * (columns.size() + 1);
        } else {
            const std::unique_ptr<AtpFile> file = openAtpFile(argv[first]);
            held = file->time().size();
            for (const std::size_t k : columns) {
                shown.push_back(file->values(k - 1));
                held += shown.back().size();
            }
        }
    } catch (const UserError& error) {
        std::fprintf(stderr, "atpfirstdraw: %s\n", error.what());
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (held == 0)
        return 1;
    std::printf("%zu %.3f\n", held, ms);
    return 0;
}
