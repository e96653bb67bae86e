#include "results/seriesvalue.h"

#include "common/bytesearch.h"
#include "common/strtoint.h"
#include "results/conversion.h"

namespace {

constexpr std::size_t kShortestValueText = 6;

} // namespace

bool holdsMarker(std::string_view line) noexcept {
    const char* end = line.data() + line.size();
    return findText(line.data(), end, kMarkerText) != end;
}

SeriesValue seriesValue(std::string_view field, bool firstSample) noexcept {
    std::string_view text = field;
    if (!firstSample) {
        const std::size_t point = field.find('.');
        text = point == std::string_view::npos ? std::string_view{} : field.substr(0, point);
    }
    if (text.size() < kShortestValueText)
        return {};
    if (const std::optional<std::int32_t> sample = tryStrToInt(text))
        return {LineValue::Sample, *sample, text};
    return {LineValue::NotInteger, 0, text};
}
