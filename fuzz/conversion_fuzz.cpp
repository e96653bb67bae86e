// The results conversion against a reference reading of its rules: the
// module is the template with exactly row 1's assignment lines inserted, no
// row holds more than 1001 samples, and only lines of the results are read.
// Where a row ends (6 lines before the next marker) is read here apart from
// the readers' hold ring, on purpose, so that a fault of the ring shows.

#include "common/linelist.h"
#include "common/strtoint.h"
#include "common/usererror.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/reference_linelist.h"
#include "results/conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail() {
    std::abort();
}

struct Expected {
    std::optional<std::string> error;
    std::array<std::vector<std::int32_t>, 4> rows;
    std::vector<std::string> assignments;
};

Expected expectedConversion(const std::string& results) {
    Expected out;
    std::vector<std::string> lines = reference::split(results).lines;
    for (std::string& line : lines)
        line.resize(std::min<std::size_t>(line.size(), 4096)); // a box line reads 4096 at most
    const int count = static_cast<int>(lines.size());
    std::vector<int> markers;
    for (int i = 0; i < count && markers.size() < 11; ++i)
        if (lines[static_cast<std::size_t>(i)].find("      1   ") != std::string::npos)
            markers.push_back(i);
    if (markers.empty()) {
        out.error = "W pliku wyników nie znaleziono serii wartości punktu";
        return out;
    }
    for (std::size_t r = 0; r < 4 && r < markers.size(); ++r) {
        const int first = markers[r];
        const int last = r + 1 < markers.size() ? markers[r + 1] - 6 : count - 1;
        int n = 0;
        for (int i = first; i <= last && n < 1001; ++i) {
            ++n;
            const std::string& line = lines[static_cast<std::size_t>(i)];
            const std::string field = line.size() < 26 ? std::string() : line.substr(25, 9);
            std::string text = field;
            if (n > 1) {
                const auto dot = field.find('.');
                text = dot == std::string::npos ? std::string() : field.substr(0, dot);
            }
            if (text.size() <= 5) {
                --n;
                continue;
            }
            const auto value = tryStrToInt(text);
            if (!value) {
                if (r == 0) {
                    out.error = "'" + text + "' is not a valid integer value";
                    return out;
                }
                break;
            }
            out.rows[r].push_back(*value);
            if (r == 0 && n < 513)
                out.assignments.push_back("W[" + std::to_string(n) + "]:=" + field);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [results, moduleTemplate] = splitFuzzInputIntoLists(data, size);

    const Expected expected = expectedConversion(std::string(results.text()));
    const std::string module =
        reference::insertEach(std::string(moduleTemplate.text()), 19, expected.assignments);

    try {
        const ConversionResult result = convertResults(results, moduleTemplate);
        if (expected.error)
            fail();
        if (result.module.text() != module)
            fail();
        for (std::size_t r = 0; r < 4; ++r) {
            if (result.samples[r].size() > 1001)
                fail();
            if (result.samples[r] != expected.rows[r])
                fail();
        }
    } catch (const UserError& e) {
        if (!expected.error || *expected.error != e.what())
            fail();
    }
    return 0;
}
