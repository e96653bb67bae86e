#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a series of an FFTSES results file is, and the files it becomes:
// the format's constants and the words every reader of the file and every
// chart shares. Nothing here reads or writes a file.

// The module template that a conversion reads and the module file it
// writes, by the names the wizard and velunor-convert give them.
inline constexpr const char* kTemplateFileName = "pusty.mod";
inline constexpr const char* kModuleFileName = "transit.mod";

// The points the results window charts: the first four series.
inline constexpr int kPointCount = 4;

// One row of samples per point, holding only the samples that were stored:
// sample 1 is element 0. A row never holds more than kMaxSamples.
using SampleRow = std::vector<std::int32_t>;
// Rows 1 to 4 are elements 0 to 3; row r belongs to the chart of point r.
using SampleTable = std::array<SampleRow, kPointCount>;

// The text of the line that opens a series (its sample 1), anywhere in it.
inline constexpr std::string_view kMarkerText = "      1   ";
// The samples a chart row or a module's series keeps at most.
inline constexpr int kMaxSamples = 1001;
// The module takes samples 1 to 512, at template lines 19 on.
inline constexpr int kLastAssignedSample = 512;
inline constexpr int kFirstAssignmentIndex = 19;
inline constexpr const char* kNoSeriesError =
    "W pliku wyników nie znaleziono serii wartości punktu";

// Characters 26 to 34 of a line (counted from 1): fewer when the line ends
// earlier, empty below 26 characters.
inline std::string_view valueField(std::string_view line) noexcept {
    constexpr std::size_t kFieldStart = 25; // position 26, counted from 1
    constexpr std::size_t kFieldLength = 9;
    if (line.size() <= kFieldStart)
        return {};
    return line.substr(kFieldStart, kFieldLength);
}

// "W pliku wyników nie ma punktu <point> (znaleziono <found>)".
std::string noSuchPointError(int point, std::size_t found);

// A point of a chart in its own values (sample number, value).
struct ChartValue {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartValue&, const ChartValue&) = default;
};
