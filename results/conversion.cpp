#include "results/conversion.h"

#include "common/strtoint.h"
#include "common/usererror.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kFieldStart = 25; // position 26, counted from 1
constexpr std::size_t kFieldLength = 9;
constexpr std::size_t kShortestValueText = 6;
constexpr int kBlockEndBeforeNextMarker = 6;

std::vector<int> scanMarkers(const LineList& results, std::size_t most) {
    std::vector<int> markers;
    const int lines = results.count();
    for (int i = 0; i < lines && markers.size() < most; ++i)
        if (results.get(i).find(kMarkerText) != std::string_view::npos)
            markers.push_back(i);
    return markers;
}

// Row r (0-based here) reads from marker r through 6 lines before marker
// r + 1, or through the last line when no further marker was found.
struct Block {
    int first = 0;
    int last = -1;
};

Block blockOf(const std::vector<int>& markers, std::size_t row, int lineCount) {
    if (row >= markers.size())
        return {};
    const int last =
        row + 1 < markers.size() ? markers[row + 1] - kBlockEndBeforeNextMarker : lineCount - 1;
    return {markers[row], last};
}

// One pass over a block. The module's series throws on a value that is not an integer and
// collects its assignment lines; the other rows end at such a value.
void readPass(const LineList& results, Block block, SampleRow& row,
              std::vector<std::string>* assignments) {
    for (int i = block.first; i <= block.last && row.size() < kMaxSamples; ++i) {
        const std::string_view field = valueField(results.get(i));
        // The first sample of a pass takes the whole field, a later one its
        // integer part only; the length test counts the blanks too.
        std::string_view text = field;
        if (!row.empty()) {
            const std::size_t point = field.find('.');
            text = point == std::string_view::npos ? std::string_view{} : field.substr(0, point);
        }
        if (text.size() < kShortestValueText)
            continue;

        std::int32_t sample = 0;
        if (assignments) {
            sample = strToInt(text);
        } else if (const std::optional<std::int32_t> parsed = tryStrToInt(text)) {
            sample = *parsed;
        } else {
            return;
        }
        row.push_back(sample);

        const int n = static_cast<int>(row.size());
        if (assignments && n <= kLastAssignedSample)
            assignments->push_back("W[" + std::to_string(n) + "]:=" + std::string(field));
    }
}

ConversionResult convertModulePoint(const LineList& results, const LineList& moduleTemplate,
                                    int point) {
    ConversionResult result;
    result.modulePoint = point;
    // The wizard's eleven, or as many as series `point` needs to find its
    // end; a file with fewer is then scanned to its end, so that their count
    // is the file's.
    const std::size_t needed = point > 1 ? static_cast<std::size_t>(point) + 1 : 0;
    result.markerLines = scanMarkers(results, std::max(kMaxMarkerLines, needed));
    if (result.markerLines.empty())
        throw UserError(kNoSeriesError);
    if (point < 1 || static_cast<std::size_t>(point) > result.markerLines.size())
        throw UserError(noSuchPointError(point, result.markerLines.size()));

    // Row 1 is the module's series in the wizard; another series is read
    // for the module alone.
    SampleRow otherSeries;
    SampleRow& series = point == 1 ? result.samples[0] : otherSeries;
    std::vector<std::string> assignments;
    readPass(results,
             blockOf(result.markerLines, static_cast<std::size_t>(point - 1), results.count()),
             series, &assignments);
    result.moduleSamples = series.size();

    result.module.setText(moduleTemplate.text());
    // The run lands at indices 19, 20, ... exactly as one insert per sample
    // would; below 19 template lines every index lies past the end.
    if (moduleTemplate.count() >= kFirstAssignmentIndex) {
        result.module.insertRun(kFirstAssignmentIndex, assignments);
        result.assignmentLines = static_cast<int>(assignments.size());
    }
    return result;
}

void readFurtherPoints(const LineList& results, ConversionResult& result) {
    for (std::size_t row = result.modulePoint == 1 ? 1 : 0; row < result.samples.size(); ++row)
        readPass(results, blockOf(result.markerLines, row, results.count()), result.samples[row],
                 nullptr);
}

} // namespace

std::string_view valueField(std::string_view line) noexcept {
    if (line.size() <= kFieldStart)
        return {};
    return line.substr(kFieldStart, kFieldLength);
}

ConversionResult convertResults(const LineList& results, const LineList& moduleTemplate,
                                int modulePoint) {
    ConversionResult result = convertModulePoint(results, moduleTemplate, modulePoint);
    readFurtherPoints(results, result);
    return result;
}

std::string noSuchPointError(int point, std::size_t found) {
    return "W pliku wyników nie ma punktu " + std::to_string(point) + " (znaleziono " +
           std::to_string(found) + ")";
}

NoSamples noSamplesIn(const ConversionResult& result) noexcept {
    if (result.assignmentLines > 0)
        return NoSamples::None;
    // With a sample and a template long enough, the first sample has its line.
    return result.moduleSamples == 0 ? NoSamples::EmptyFirstPoint : NoSamples::ShortTemplate;
}

ConversionResult convertResultFiles(const std::string& resultsPath, const std::string& templatePath,
                                    const std::string& modulePath,
                                    const std::function<void(const ConversionResult&)>& beforeSave,
                                    int modulePoint) {
    LineList results;
    results.loadFromFile(resultsPath);
    LineList moduleTemplate;
    moduleTemplate.loadFromFile(templatePath);

    // The module depends on its own series alone, so it is saved before the
    // other rows are read.
    ConversionResult result = convertModulePoint(results, moduleTemplate, modulePoint);
    if (beforeSave)
        beforeSave(result);
    result.module.saveToFile(modulePath);
    readFurtherPoints(results, result);
    return result;
}
