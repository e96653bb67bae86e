#pragma once

#include "common/linestream.h"
#include "results/conversion.h"

#include <array>
#include <cstddef>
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
// the chart rows; the module's series (series 1 unless told otherwise) is
// read by the module's rules: a value that is not an integer fails the
// file, and samples 1 to 512 become assignment lines. In the other rows such
// a value only ends the row. Every pass stops at kMaxSamples.
class SeriesReader final : public LineSink {
public:
    // `modulePoint` counts from 1; beyond 4 its series is read on top of
    // the four chart rows.
    explicit SeriesReader(std::size_t modulePoint = 1);

    void line(std::size_t index, std::string_view text) override;
    std::string_view wantedOnly() const noexcept override;
    bool satisfied() const noexcept override;
    void finished() override;

    // The marker lines met before the reading stopped: at most one past the
    // last series wanted.
    const std::vector<std::size_t>& markerLines() const noexcept { return mMarkers; }
    const SampleTable& rows() const noexcept { return mRows; }
    // The module's series: one of rows() when modulePoint is 4 or less.
    const SampleRow& moduleSamples() const noexcept;
    const std::vector<std::string>& assignments() const noexcept { return mAssignments; }
    // The value text of the module's series that is not an integer.
    const std::optional<std::string>& badModuleValue() const noexcept { return mBadValue; }

private:
    enum class Pass { None, Module, Chart };

    void openSeries(std::size_t series);
    void take(std::string_view field);
    void takeModuleValue(std::string_view field);
    void takeChartValue(std::string_view field);

    // A line's value field, held until the next 5 lines show that no marker
    // ends the series before it.
    struct HeldField {
        std::array<char, 9> bytes{};
        std::size_t size = 0;
        std::string_view view() const noexcept { return {bytes.data(), size}; }
    };
    static constexpr std::size_t kHeld = 5;

    std::size_t mModuleIndex;
    std::size_t mLastIndex;
    std::vector<std::size_t> mMarkers;
    SampleTable mRows;
    SampleRow mFarModuleSamples;
    std::vector<std::string> mAssignments;
    std::optional<std::string> mBadValue;
    Pass mPass = Pass::None;
    SampleRow* mRow = nullptr;
    std::array<HeldField, kHeld> mHeld;
    std::size_t mHeldFirst = 0;
    std::size_t mHeldCount = 0;
};
