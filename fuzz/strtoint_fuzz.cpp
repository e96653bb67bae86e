// The integer conversion: accepted texts have the canonical decimal or hex
// form the rules allow, and every 32-bit value written in decimal or as
// eight hex digits converts back to itself.

#include "common/strtoint.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = tryStrToInt(text);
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
