#include "results/conversion.h"

#include "common/fileclash.h"
#include "common/filereader.h"
#include "common/os/identity.h"
#include "common/os/paths.h"
#include "common/strtoint.h"
#include "common/usererror.h"
#include "results/seriesreader.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace {

// A point number below 1 asks for no series at all; the reader then reads
// the first, and the conversion fails as for a point past the last series.
std::size_t seriesFor(int modulePoint) {
    return modulePoint < 1 ? 1 : static_cast<std::size_t>(modulePoint);
}

ConversionResult moduleFrom(const SeriesReader& reader, const LineList& moduleTemplate,
                            ReadSeries series) {
    if (reader.markerCount() == 0)
        throw UserError(kNoSeriesError);
    // Short of series N the reader went on to the end, so that the count it
    // found is the file's.
    if (series.readerPoint < 1 ||
        static_cast<std::size_t>(series.readerPoint) > reader.markerCount())
        throw UserError(noSuchPointError(series.readerPoint, reader.markerCount()));
    if (const std::optional<std::string>& bad = reader.badModuleValue())
        throw UserError(notAnIntegerError(*bad));

    ConversionResult result;
    result.markerLines = reader.markerLines();
    for (std::size_t& line : result.markerLines)
        line += series.firstLine;
    result.samples = reader.rows();
    result.modulePoint = series.point;
    result.moduleSamples = reader.moduleSamples().size();
    result.seriesSamples = reader.moduleSeriesSamples();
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

ConversionResult convertResults(const LineList& results, const LineList& moduleTemplate,
                                int modulePoint) {
    SeriesReader reader(seriesFor(modulePoint));
    LineStream stream(reader);
    stream.feed(results.text());
    stream.finish();
    return moduleFrom(reader, moduleTemplate, {modulePoint, modulePoint, 0});
}

namespace {

// The line (counted from 1, every CR LF, lone LF and lone CR ending one)
// holding the first NUL byte of the file, which ends the text loaded from
// it; nothing when it holds none or cannot be read.
std::optional<std::size_t> lineOfFirstNul(const std::string& path) {
    try {
        FileReader file(path);
        std::size_t line = 1;
        bool afterCr = false;
        for (std::string_view chunk = file.next(); !chunk.empty(); chunk = file.next()) {
            const void* nul = std::memchr(chunk.data(), '\0', chunk.size());
            const std::size_t end =
                nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.data())
                    : chunk.size();
            for (std::size_t i = 0; i < end; ++i) {
                const char c = chunk[i];
                if (c == '\r' || (c == '\n' && !afterCr))
                    ++line;
                afterCr = c == '\r';
            }
            if (nul)
                return line;
        }
    } catch (const UserError&) {
    }
    return std::nullopt;
}

// "ma mniej niż 19 wierszy", followed, where a NUL byte ended the
// template's text early, by ", bo jego tekst kończy bajt NUL w wierszu
// <line>".
std::string shortTemplateReason(const std::string& templatePath) {
    std::string reason = "ma mniej niż " + std::to_string(kFirstAssignmentIndex) + " wierszy";
    if (const std::optional<std::size_t> line = lineOfFirstNul(templatePath))
        reason += ", bo jego tekst kończy bajt NUL w wierszu " + std::to_string(*line);
    return reason;
}

} // namespace

NoSamples noSamplesIn(const ConversionResult& result) noexcept {
    if (result.assignmentLines > 0)
        return NoSamples::None;
    // With a sample and a template long enough, the first sample has its line.
    return result.moduleSamples == 0 ? NoSamples::EmptyFirstPoint : NoSamples::ShortTemplate;
}

std::string noSamplesReason(NoSamples missing, const std::string& templatePath,
                            std::string_view templateName, int modulePoint) {
    switch (missing) {
    case NoSamples::None:
        break;
    case NoSamples::ShortTemplate:
        return "szablon " + std::string(templateName) + " " + shortTemplateReason(templatePath);
    case NoSamples::EmptyFirstPoint:
        return "w serii wartości " +
               (modulePoint == 1 ? std::string("pierwszego punktu")
                                 : "punktu " + std::to_string(modulePoint)) +
               " nie ma żadnej próbki";
    }
    return {};
}

void refuseModuleOverInput(const std::string& resultsPath, const std::string& templatePath,
                           const std::string& modulePath) {
    if (const std::optional<std::string> clash = fileUseClash({{modulePath, "moduł", true},
                                                               {resultsPath, "plik wyników"},
                                                               {templatePath, "szablon"}}))
        throw UserError("Nie można zapisać pliku \"" + os::fullPath(modulePath) + "\": " + *clash);
}

void refuseOutputOverInput(const std::string& resultsPath, const std::string& templatePath,
                           const std::string& outputPath, const std::string& what) {
    if (const std::optional<std::string> clash = fileUseClash(
            {{outputPath, what, true}, {resultsPath, "plik wyników"}, {templatePath, "szablon"}}))
        throw UserError("Nie można zapisać pliku \"" + os::fullPath(outputPath) + "\": " + *clash);
}

ConversionResult convertResultFiles(const std::string& resultsPath, const std::string& templatePath,
                                    const std::string& modulePath,
                                    const std::function<void(const ConversionResult&)>& beforeSave,
                                    int modulePoint) {
    SeriesReader reader(seriesFor(modulePoint));
    LineStream stream(reader);
    const os::FileStamp opened = streamFile(resultsPath, stream);
    ConversionResult result = finishConversion(reader, templatePath, modulePath, beforeSave,
                                               {modulePoint, modulePoint, 0});
    result.resultsStamp = opened;
    result.resultsNulLine = stream.nulLine();
    return result;
}

ConversionResult finishConversion(const SeriesReader& reader, const std::string& templatePath,
                                  const std::string& modulePath,
                                  const std::function<void(const ConversionResult&)>& beforeSave,
                                  ReadSeries series) {
    const os::FileStamp templateStamp = FileReader(templatePath).stamp();
    LineList moduleTemplate;
    moduleTemplate.loadFromFile(templatePath);

    ConversionResult result = moduleFrom(reader, moduleTemplate, series);
    result.templateStamp = templateStamp;
    if (beforeSave)
        beforeSave(result);
    result.module.saveToFile(modulePath);
    return result;
}

ConversionResult convertRead(const SeriesReader& reader, const LineList& moduleTemplate,
                             ReadSeries series) {
    return moduleFrom(reader, moduleTemplate, series);
}
