// The index of a results file against a reference reading of its rules:
// every marker line starts a series, which runs through the line 6 before
// the next marker (or the last line); its samples are counted without the
// module's limit, a value that is no integer ends them. The bytes are fed
// to the stream in pieces of the sizes that follow the 0xFE byte, and read
// in chunks of those sizes by the index that runs on several threads, with
// one worker and with several: every reading gives the same index, and the
// same line where a NUL ends the text.
//
// The reference keeps its own reading of where a series ends (a range of
// lines up to 5 before the next marker) rather than the hold ring of the
// readers, on purpose: an oracle that shared the ring would share its
// faults.

#include "common/strtoint.h"
#include "fuzz/fuzzinput.h"
#include "results/seriesindex.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Line {
    std::uint64_t offset;
    std::string text;
};

// The lines as the box loads them: the text ends at its first NUL; CR LF, LF
// and CR each end a line; a line reads 4096 bytes at most.
std::vector<Line> referenceLines(std::string_view bytes) {
    const std::string text(bytes.substr(0, bytes.find('\0')));
    std::vector<Line> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        lines.push_back({at, text.substr(at, std::min<std::size_t>(end - at, 4096))});
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::vector<SeriesSummary> referenceIndex(std::string_view bytes) {
    const std::vector<Line> lines = referenceLines(bytes);
    std::vector<std::size_t> markers;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text.find("      1   ") != std::string::npos)
            markers.push_back(i);
    std::vector<SeriesSummary> series;
    for (std::size_t k = 0; k < markers.size(); ++k) {
        SeriesSummary s;
        s.offset = lines[markers[k]].offset;
        s.line = markers[k];
        std::size_t end = lines.size();
        if (k + 1 < markers.size())
            end = markers[k + 1] < 5 ? 0 : markers[k + 1] - 5;
        for (std::size_t i = markers[k]; i < end; ++i) {
            const std::string& line = lines[i].text;
            const std::string field = line.size() < 26 ? std::string() : line.substr(25, 9);
            std::string text = field;
            if (s.samples > 0) {
                const auto dot = field.find('.');
                text = dot == std::string::npos ? std::string() : field.substr(0, dot);
            }
            if (text.size() <= 5)
                continue;
            const std::optional<std::int32_t> value = tryStrToInt(text);
            if (!value) {
                s.notInteger = s.samples < 1001;
                break;
            }
            s.lowest = s.samples == 0 ? *value : std::min(s.lowest, *value);
            s.highest = s.samples == 0 ? *value : std::max(s.highest, *value);
            ++s.samples;
        }
        series.push_back(s);
    }
    return series;
}

// The line (counted from 1) of the first NUL, 0 without one.
std::uint64_t referenceNulLine(std::string_view bytes) {
    const std::size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos)
        return 0;
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < nul; ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && bytes.substr(i + 1, 1) != "\n"))
            ++line;
    return line;
}

bool same(const SeriesSummary& a, const SeriesSummary& b) {
    return a.offset == b.offset && a.line == b.line && a.samples == b.samples &&
           a.lowest == b.lowest && a.highest == b.highest && a.notInteger == b.notInteger;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [bytes, sizes] = splitFuzzInput(data, size);
    std::vector<std::size_t> pieces;
    for (const char c : sizes)
        pieces.push_back(static_cast<unsigned char>(c));
    const std::vector<SeriesSummary> index = indexResultsBytes(bytes, pieces);
    const std::vector<SeriesSummary> expected = referenceIndex(bytes);
    if (!std::equal(index.begin(), index.end(), expected.begin(), expected.end(), same))
        std::abort();
    const std::uint64_t nulLine = referenceNulLine(bytes);
    for (const unsigned workers : {0u, 1u, 3u}) {
        const IndexedText parallel = indexResultsText(bytes, pieces, workers);
        if (!std::equal(parallel.series.begin(), parallel.series.end(), expected.begin(),
                        expected.end(), same) ||
            parallel.nulLine != nulLine)
            std::abort();
    }
    return 0;
}
