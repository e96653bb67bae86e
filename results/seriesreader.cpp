#include "results/seriesreader.h"

#include "results/seriesvalue.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t kChartRows = std::tuple_size_v<SampleTable>;

} // namespace

SeriesReader::SeriesReader(std::size_t modulePoint, Rows rows)
    : mModuleIndex(std::max<std::size_t>(modulePoint, 1) - 1)
    , mLastIndex(rows == Rows::ModuleAndCharts ? std::max(mModuleIndex, kChartRows - 1)
                                               : mModuleIndex)
    , mRowsRead(rows) {}

const SampleRow& SeriesReader::moduleSamples() const noexcept {
    return mModuleIndex < kChartRows ? mRows[mModuleIndex] : mFarModuleSamples;
}

void SeriesReader::line(std::size_t index, std::string_view text) {
    if (holdsMarker(text)) {
        // Only counted past the first few: a point far beyond the last
        // series must not keep every marker of the file.
        if (mMarkers.size() < kKeptMarkers)
            mMarkers.push_back(index);
        ++mMarkerCount;
        // Drops the held lines: they lie within 5 lines of this marker, past
        // the end of the series they would have joined.
        openSeries(mMarkerCount - 1);
    }
    if (mPass == Pass::None)
        return;
    mHeld.push(valueField(text), [this](std::string_view field) { take(field); });
}

void SeriesReader::finished() {
    // The last series runs through the last line.
    mHeld.flush([this](std::string_view field) { take(field); });
}

std::string_view SeriesReader::wantedOnly() const noexcept {
    return mPass == Pass::None ? kMarkerText : std::string_view{};
}

bool SeriesReader::satisfied() const noexcept {
    if (mBadValue || mMarkerCount > mLastIndex + 1)
        return true;
    if (mPass == Pass::ModuleTail && mRowsRead == Rows::ModuleHead)
        return true;
    // The last series wanted has ended where no later marker can cut it.
    return mMarkerCount == mLastIndex + 1 && mPass == Pass::None;
}

void SeriesReader::openSeries(std::size_t series) {
    mHeld.drop();
    if (series == mModuleIndex) {
        mPass = Pass::Module;
        mRow = series < kChartRows ? &mRows[series] : &mFarModuleSamples;
    } else if (series < kChartRows && mRowsRead == Rows::ModuleAndCharts) {
        mPass = Pass::Chart;
        mRow = &mRows[series];
    } else {
        mPass = Pass::None;
        mRow = nullptr;
    }
}

void SeriesReader::take(std::string_view field) {
    if (mPass == Pass::ModuleTail) {
        const LineValue kind = seriesValue(field, false).kind;
        if (kind == LineValue::Sample)
            ++mModuleTail;
        else if (kind == LineValue::NotInteger)
            mPass = Pass::None;
        return;
    }
    if (mPass == Pass::Module)
        takeModuleValue(field);
    else if (mPass == Pass::Chart)
        takeChartValue(field);
    if (mRow && mRow->size() >= static_cast<std::size_t>(kMaxSamples))
        mPass = mPass == Pass::Module ? Pass::ModuleTail : Pass::None;
}

std::uint64_t SeriesReader::moduleSeriesSamples() const noexcept {
    return moduleSamples().size() + mModuleTail;
}

// The module's series: a value that is not an integer fails the file, and
// samples 1 to 512 become assignment lines.
void SeriesReader::takeModuleValue(std::string_view field) {
    const SeriesValue value = seriesValue(field, mRow->empty());
    if (value.kind == LineValue::Skipped)
        return;
    if (value.kind == LineValue::NotInteger) {
        mBadValue = std::string(value.text);
        mPass = Pass::None;
        return;
    }
    mRow->push_back(value.sample);
    const int n = static_cast<int>(mRow->size());
    if (n <= kLastAssignedSample)
        mAssignments.push_back("W[" + std::to_string(n) + "]:=" + std::string(field));
}

// A chart row: a value that is not an integer ends the row.
void SeriesReader::takeChartValue(std::string_view field) {
    const SeriesValue value = seriesValue(field, mRow->empty());
    if (value.kind == LineValue::Sample)
        mRow->push_back(value.sample);
    else if (value.kind == LineValue::NotInteger)
        mPass = Pass::None;
}
