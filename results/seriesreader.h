#pragma once

#include "common/linestream.h"
#include "results/series.h"
#include "results/seriesheld.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads point series out of a results text as its lines stream past and
// says as soon as no further line can change them, so that a file is read
// only as far as its series reach.
//
// Series k (counted from 1) runs from the k-th marker line through 6 lines
// before the next marker line, or through the last line. Series 1 to 4 fill
// the chart rows (unless the reader reads the module's series only); the
// module's series (series 1 unless told otherwise) is read by the module's
// rules (results/seriesvalue.h): a value that is not an integer fails the
// file, and samples 1 to 512 become assignment lines. In the other rows such
// a value only ends the row. Every pass stops at kMaxSamples.
class SeriesReader final : public LineSink {
public:
    // ModuleHead: the module's series only, read no further than its
    // kMaxSamples-th sample and the lines held after it, so that
    // moduleSeriesSamples() does not reach the series' end (the index has
    // the series' whole count).
    enum class Rows { ModuleAndCharts, ModuleOnly, ModuleHead };
    // `modulePoint` counts from 1; beyond 4 its series is read on top of
    // the four chart rows. The series before it are only counted.
    explicit SeriesReader(std::size_t modulePoint = 1, Rows rows = Rows::ModuleAndCharts);

    void line(std::size_t index, std::string_view text) override;
    std::string_view wantedOnly() const noexcept override;
    bool satisfied() const noexcept override;
    void finished() override;

    // The first kKeptMarkers marker lines met before the reading stopped,
    // and how many there were in all: at most one past the last series
    // wanted.
    static constexpr std::size_t kKeptMarkers = 5;
    const std::vector<std::size_t>& markerLines() const noexcept { return mMarkers; }
    std::size_t markerCount() const noexcept { return mMarkerCount; }
    const SampleTable& rows() const noexcept { return mRows; }
    // The module's series: one of rows() when modulePoint is 4 or less.
    const SampleRow& moduleSamples() const noexcept;
    const std::vector<std::string>& assignments() const noexcept { return mAssignments; }
    // Every sample of the module's series by the module's rules, also past
    // the kMaxSamples its row keeps: its count up to the series' end or its
    // first later value that is no integer.
    std::uint64_t moduleSeriesSamples() const noexcept;
    // The value text of the module's series that is not an integer.
    const std::optional<std::string>& badModuleValue() const noexcept { return mBadValue; }

private:
    // ModuleTail: the module's series past kMaxSamples, only counted.
    enum class Pass { None, Module, ModuleTail, Chart };

    void openSeries(std::size_t series);
    void take(std::string_view field);
    void takeModuleValue(std::string_view field);
    void takeChartValue(std::string_view field);

    std::size_t mModuleIndex;
    std::size_t mLastIndex;
    Rows mRowsRead;
    std::vector<std::size_t> mMarkers;
    std::size_t mMarkerCount = 0;
    SampleTable mRows;
    SampleRow mFarModuleSamples;
    std::vector<std::string> mAssignments;
    std::optional<std::string> mBadValue;
    std::uint64_t mModuleTail = 0;
    Pass mPass = Pass::None;
    SampleRow* mRow = nullptr;
    HeldFields mHeld;
};
