/*
 * Converts one byte through MultiByteToWideChar, where MB_ERR_INVALID_CHARS makes an invalid byte
 * fail instead of being replaced.
 */
#include "tests/common/cp1250reference.h"

#include <gtest/gtest.h>

#include <windows.h>

char16_t systemCp1250(unsigned char byte) {
    const char in[1] = {static_cast<char>(byte)};
    wchar_t out[2] = {};
    const int done = MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, in, 1, out, 2);
    EXPECT_EQ(done, 1) << "byte " << int(byte);
    return static_cast<char16_t>(out[0]);
}
