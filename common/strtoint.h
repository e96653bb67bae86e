#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The strict integer conversion of the results reader. Accepts leading
// blanks (0x20 only), an optional "+" or "-", then either a hexadecimal
// prefix ("$", "x", "X", "0x", "0X") with one or more hex digits of at most
// eight significant digits, taken as 32-bit two's complement ("$FFFFFFFF" is
// -1), or decimal digits within the signed 32-bit range. Anything else fails.
std::optional<std::int32_t> tryStrToInt(std::string_view text);

// As tryStrToInt; throws UserError notAnIntegerError(text).
std::int32_t strToInt(std::string_view text);

// "'<text>' is not a valid integer value".
std::string notAnIntegerError(std::string_view text);
