/*
 * Converts one byte through iconv and reports a failure to the running gtest test.
 */
#include "tests/common/cp1250reference.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iconv.h>

char16_t systemCp1250(unsigned char byte) {
    iconv_t cd = iconv_open("UTF-16LE", "CP1250");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "no CP1250 converter";
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<std::size_t>(-1)) << "byte " << int(byte);
    // UTF-16LE puts the low byte first: 0xA5 gives 04 01, and 0x04 | 0x0100 is U+0104.
    return static_cast<char16_t>(out[0] | (out[1] << 8));
}
