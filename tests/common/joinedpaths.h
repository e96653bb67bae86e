#pragma once

// The cases of os::joined: one test (fileio_test.cpp), a table of each
// system's path forms in its own file (fileio_posix_test.cpp,
// fileio_win32_test.cpp).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

struct JoinCase {
    const char* name;
    // The folder and the names joined to it: two or three parts.
    std::vector<std::string> parts;
    std::string joined;
};

inline void PrintTo(const JoinCase& c, std::ostream* out) {
    *out << c.name;
}

class Joined : public testing::TestWithParam<JoinCase> {};
