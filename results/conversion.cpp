#include "results/conversion.h"

#include "common/strtoint.h"
#include "common/usererror.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kFieldStart = 25; // position 26, counted from 1
constexpr std::size_t kFieldLength = 9;
constexpr std::size_t kShortestValueText = 6;
constexpr std::size_t kChartRows = std::tuple_size_v<SampleTable>;

// The text a pass converts: the first sample of a pass takes the whole
// field, a later one its integer part only; the length test counts the
// blanks too. Empty when the line is skipped.
std::string_view valueText(std::string_view field, bool firstSample) {
    std::string_view text = field;
    if (!firstSample) {
        const std::size_t point = field.find('.');
        text = point == std::string_view::npos ? std::string_view{} : field.substr(0, point);
    }
    return text.size() < kShortestValueText ? std::string_view{} : text;
}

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
        strToInt(*bad); // fails it again, with the conversion's own message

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

SeriesReader::SeriesReader(std::size_t modulePoint)
    : mModuleIndex(std::max<std::size_t>(modulePoint, 1) - 1)
    , mLastIndex(std::max(mModuleIndex, kChartRows - 1)) {}

const SampleRow& SeriesReader::moduleSamples() const noexcept {
    return mModuleIndex < kChartRows ? mRows[mModuleIndex] : mFarModuleSamples;
}

void SeriesReader::line(std::size_t index, std::string_view text) {
    if (text.find(kMarkerText) != std::string_view::npos) {
        mMarkers.push_back(index);
        // Drops the held lines: they lie within 5 lines of this marker, past
        // the end of the series they would have joined.
        openSeries(mMarkers.size() - 1);
    }
    if (mPass == Pass::None)
        return;
    if (mHeldCount == kHeld) {
        take(mHeld[mHeldFirst].view());
        mHeldFirst = (mHeldFirst + 1) % kHeld;
        --mHeldCount;
        if (mPass == Pass::None)
            return;
    }
    HeldField& held = mHeld[(mHeldFirst + mHeldCount) % kHeld];
    const std::string_view field = valueField(text);
    held.size = field.size();
    std::copy(field.begin(), field.end(), held.bytes.begin());
    ++mHeldCount;
}

void SeriesReader::finished() {
    // The last series runs through the last line.
    for (; mHeldCount > 0 && mPass != Pass::None; --mHeldCount) {
        take(mHeld[mHeldFirst].view());
        mHeldFirst = (mHeldFirst + 1) % kHeld;
    }
    mHeldCount = 0;
}

std::string_view SeriesReader::wantedOnly() const noexcept {
    return mPass == Pass::None ? kMarkerText : std::string_view{};
}

bool SeriesReader::satisfied() const noexcept {
    if (mBadValue || mMarkers.size() > mLastIndex + 1)
        return true;
    // The last series wanted has ended where no later marker can cut it.
    return mMarkers.size() == mLastIndex + 1 && mPass == Pass::None;
}

void SeriesReader::openSeries(std::size_t series) {
    mHeldFirst = 0;
    mHeldCount = 0;
    if (series == mModuleIndex) {
        mPass = Pass::Module;
        mRow = series < kChartRows ? &mRows[series] : &mFarModuleSamples;
    } else if (series < kChartRows) {
        mPass = Pass::Chart;
        mRow = &mRows[series];
    } else {
        mPass = Pass::None;
        mRow = nullptr;
    }
}

void SeriesReader::take(std::string_view field) {
    if (mPass == Pass::Module)
        takeModuleValue(field);
    else if (mPass == Pass::Chart)
        takeChartValue(field);
    if (mRow && mRow->size() >= static_cast<std::size_t>(kMaxSamples))
        mPass = Pass::None;
}

// The module's series: a value that is not an integer fails the file, and
// samples 1 to 512 become assignment lines.
void SeriesReader::takeModuleValue(std::string_view field) {
    const std::string_view text = valueText(field, mRow->empty());
    if (text.empty())
        return;
    const std::optional<std::int32_t> sample = tryStrToInt(text);
    if (!sample) {
        mBadValue = std::string(text);
        mPass = Pass::None;
        return;
    }
    mRow->push_back(*sample);
    const int n = static_cast<int>(mRow->size());
    if (n <= kLastAssignedSample)
        mAssignments.push_back("W[" + std::to_string(n) + "]:=" + std::string(field));
}

// A chart row: a value that is not an integer ends the row.
void SeriesReader::takeChartValue(std::string_view field) {
    const std::string_view text = valueText(field, mRow->empty());
    if (text.empty())
        return;
    if (const std::optional<std::int32_t> sample = tryStrToInt(text))
        mRow->push_back(*sample);
    else
        mPass = Pass::None;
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
