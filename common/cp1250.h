#pragma once

#include <cstdint>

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
