#pragma once

// The fixture of the fault tests: a scratch folder, results lines and
// random bytes.

#include "tests/support/scratchfolder.h"

#include <cstddef>
#include <random>
#include <string>

class Faults : public ScratchFolderTest {
protected:
    // A results line: the marker's sample number 1 and a 9-character value
    // field at positions 26 to 34.
    static std::string seriesStart(const std::string& field) {
        return "      1" + std::string(18, ' ') + field + "\r\n";
    }
    static std::string randomBytes(unsigned seed, std::size_t size) {
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xFF);
        return bytes;
    }
};
