#include "results/conversion.h"

#include "common/strtoint.h"
#include "common/usererror.h"
#include "results/seriesreader.h"

#include <string>
#include <utility>

namespace {

constexpr std::size_t kFieldStart = 25; // position 26, counted from 1
constexpr std::size_t kFieldLength = 9;

// A point number below 1 asks for no series at all; the reader then reads
// the first, and the conversion fails as for a point past the last series.
std::size_t seriesFor(int modulePoint) {
    return modulePoint < 1 ? 1 : static_cast<std::size_t>(modulePoint);
}

ConversionResult moduleFrom(const SeriesReader& reader, const LineList& moduleTemplate,
                            int modulePoint) {
    if (reader.markerLines().empty())
        throw UserError(kNoSeriesError);
    // Short of series N the reader went on to the end, so that the count it
    // found is the file's.
    if (modulePoint < 1 || static_cast<std::size_t>(modulePoint) > reader.markerLines().size())
        throw UserError(noSuchPointError(modulePoint, reader.markerLines().size()));
    if (const std::optional<std::string>& bad = reader.badModuleValue())
        throw UserError(notAnIntegerError(*bad));

    ConversionResult result;
    result.markerLines = reader.markerLines();
    result.samples = reader.rows();
    result.modulePoint = modulePoint;
    result.moduleSamples = reader.moduleSamples().size();
    result.module.setText(moduleTemplate.text());
    // The run lands at indices 19, 20, ... exactly as one insert per sample
    // would; below 19 template lines every index lies past the end.
    if (moduleTemplate.count() >= kFirstAssignmentIndex) {
        result.module.insertRun(kFirstAssignmentIndex, reader.assignments());
        result.assignmentLines = static_cast<int>(reader.assignments().size());
    }
    return result;
}

} // namespace

std::string_view valueField(std::string_view line) noexcept {
    if (line.size() <= kFieldStart)
        return {};
    return line.substr(kFieldStart, kFieldLength);
}

ConversionResult convertResults(const LineList& results, const LineList& moduleTemplate,
                                int modulePoint) {
    SeriesReader reader(seriesFor(modulePoint));
    LineStream stream(reader);
    stream.feed(results.text());
    stream.finish();
    return moduleFrom(reader, moduleTemplate, modulePoint);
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
    SeriesReader reader(seriesFor(modulePoint));
    LineStream stream(reader);
    streamFile(resultsPath, stream);
    LineList moduleTemplate;
    moduleTemplate.loadFromFile(templatePath);

    ConversionResult result = moduleFrom(reader, moduleTemplate, modulePoint);
    if (beforeSave)
        beforeSave(result);
    result.module.saveToFile(modulePath);
    return result;
}
