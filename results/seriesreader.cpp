#include "results/seriesreader.h"

#include "common/strtoint.h"

#include <algorithm>
#include <cstdint>

namespace {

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

} // namespace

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
