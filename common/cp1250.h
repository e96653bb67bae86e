#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Windows-1250, the Polish code page of our users' files, as a lossless
// mapping between a byte and one UTF-16 code unit. The five bytes the code
// page leaves unassigned (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1
// control characters of the same value, so every byte has its own character
// and every one of those characters gives its byte back.

// The character shown for `byte`.
char16_t cp1250ToUnicode(unsigned char byte) noexcept;

// The byte for `unit`; "?" for a character that Windows-1250 cannot hold
// (a surrogate half included).
unsigned char unicodeToCp1250(char16_t unit) noexcept;

// The text a box shows for the 8-bit text of a LineList: every byte as its
// character, CR LF as one line feed. Writes at most bytes.size() code units
// to `out` and returns how many it wrote.
std::size_t cp1250ToDisplayText(std::string_view bytes, char16_t* out) noexcept;

// The 8-bit text for what a box holds: a line feed, a paragraph or line
// separator, a CR and a CR LF each become CR LF; NUL becomes "?" (it would
// end the text once a LineList holds it); a character Windows-1250 cannot
// hold becomes one "?", a surrogate pair included.
std::string cp1250FromDisplayText(std::u16string_view text);
