#include "results/seriesvalue.h"

#include "common/bytesearch.h"
#include "common/strtoint.h"
#include "results/series.h"

namespace {

// The text as the strict integer conversion reads it, for the plain case of
// the files: blanks, an optional sign, then one to nine decimal digits (no
// overflow possible). Anything else is left to tryStrToInt.
std::optional<std::int32_t> plainDecimal(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const std::size_t digits = text.size() - i;
    if (digits == 0 || digits > 9)
        return std::nullopt;
    std::int32_t value = 0;
    for (; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + static_cast<std::int32_t>(digit);
    }
    return negative ? -value : value;
}

} // namespace

bool holdsMarker(std::string_view line) noexcept {
    const char* end = line.data() + line.size();
    return findText(line.data(), end, kMarkerText) != end;
}

SeriesValue seriesValueByRules(std::string_view field, bool firstSample) noexcept {
    std::string_view text = field;
    if (!firstSample) {
        const std::size_t point = field.find('.');
        text = point == std::string_view::npos ? std::string_view{} : field.substr(0, point);
    }
    if (text.size() < kShortestValueText)
        return {};
    if (const std::optional<std::int32_t> sample = plainDecimal(text))
        return {LineValue::Sample, *sample, text};
    if (const std::optional<std::int32_t> sample = tryStrToInt(text))
        return {LineValue::Sample, *sample, text};
    return {LineValue::NotInteger, 0, text};
}
