// The integer conversion against a second parser written from the rules
// alone: both must accept the same texts with the same values. Besides,
// accepted texts have the decimal or hex form the rules allow, and every
// 32-bit value written in decimal or as eight hex digits converts back to
// itself.

#include "common/strtoint.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail() {
    std::abort();
}

bool acceptedShapeIsValid(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (hex ? !std::isxdigit(c) : !std::isdigit(c))
            return false;
    }
    return true;
}

// The rules as a grammar, read without the program's parser:
//   text    = blank* sign? (prefix hexdigit+ | digit+)
//   blank   = " "          sign = "+" | "-"
//   prefix  = "0x" | "0X" | "$" | "x" | "X"
// A decimal value lies in -2^31 .. 2^31 - 1; a hexadecimal one has at most
// eight significant digits and is a 32-bit two's-complement number, taken
// negative (modulo 2^32) after a "-". The range is judged on the digit
// strings, so no arithmetic can overflow on the way.
std::optional<std::int32_t> grammarValue(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(start);
    const bool minus = rest.front() == '-';
    if (rest.front() == '+' || rest.front() == '-')
        rest.remove_prefix(1);
    const auto withoutLeadingZeros = [](std::string_view digits) {
        return digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    };

    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (!rest.starts_with(prefix))
            continue;
        const std::string_view digits = rest.substr(prefix.size());
        if (digits.empty() ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return std::nullopt;
        const std::string_view significant = withoutLeadingZeros(digits);
        if (significant.size() > 8)
            return std::nullopt;
        std::uint32_t value =
            significant.empty()
                ? 0u
                : static_cast<std::uint32_t>(std::stoul(std::string(significant), nullptr, 16));
        if (minus)
            value = ~value + 1u;
        return static_cast<std::int32_t>(value);
    }

    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::string_view significant = withoutLeadingZeros(rest);
    const std::string_view limit = minus ? "2147483648" : "2147483647";
    if (significant.size() > limit.size() ||
        (significant.size() == limit.size() && significant > limit))
        return std::nullopt;
    const long long magnitude = significant.empty() ? 0 : std::stoll(std::string(significant));
    return static_cast<std::int32_t>(minus ? -magnitude : magnitude);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = tryStrToInt(text);
    if (value != grammarValue(text))
        fail();
    if (value && !acceptedShapeIsValid(text))
        fail();

    if (size >= 4) {
        std::int32_t v;
        std::memcpy(&v, data, 4);
        if (tryStrToInt(std::to_string(v)) != v)
            fail();
        char hex[16];
        std::snprintf(hex, sizeof hex, "$%08X", static_cast<unsigned>(v));
        if (tryStrToInt(hex) != v)
            fail();
        if (tryStrToInt("   " + std::to_string(v) + " ").has_value())
            fail();
    }
    return 0;
}
