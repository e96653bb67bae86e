#pragma once

#include <cstddef>
#include <string_view>

// How long a UTF-8 sequence is, by its first byte: 1 for ASCII, 2 to 4 for
// a byte that can start a valid sequence (0xC2 to 0xF4), 0 for any other
// (a continuation byte, 0xC0, 0xC1, 0xF5 and above).
constexpr std::size_t utf8SequenceLength(unsigned char lead) noexcept {
    return lead < 0x80                    ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

// The length of the whole UTF-8 sequence of two or more bytes at `at` (a
// lead byte followed by its continuation bytes), or 0 when there is none.
constexpr std::size_t utf8Length(std::string_view text, std::size_t at) noexcept {
    const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(text[at]));
    if (length < 2 || at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}
