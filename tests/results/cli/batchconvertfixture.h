#pragma once

// What the converter's tests share: results and template texts, and a
// fixture that runs the converter on files in a scratch folder.

#include "results/cli/batchconvert.h"
#include "tests/support/resultstext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace batchconvert_test {

namespace fs = std::filesystem;

// Three points, the third running to the end of the file: rows of 3, 2, 3
// and 0 samples, with a skipped short field and a skipped field without "."
// in row 1.
inline std::string threePoints() {
    const std::vector<std::string> lines{
        kMarker,
        valueLine("     1200"),
        valueLine("   -850.5"),
        valueLine("  12.345 "),
        valueLine("  2500000"),
        valueLine("2500000.0"),
        " END",
        "",
        "",
        "",
        "",
        kMarker,
        valueLine("     2000"),
        valueLine("   1500.5"),
        " x",
        " x",
        " x",
        " x",
        " x",
        kMarker,
        valueLine("    -5000"),
        valueLine("  -49999."),
        valueLine("     7.25"),
    };
    return joinLines(lines, "\n");
}

class BatchConvert : public ScratchFolderTest {
protected:
    // A results file and its template in folder `dir`.
    void writeCase(const std::string& dir, const std::string& results,
                   int templateLines = 20) const {
        writeFileBytes(path(dir + "/FT01.F85"), results);
        writeFileBytes(path(dir + "/pusty.mod"), templateText(templateLines));
    }

    int run(const std::vector<std::string>& args) {
        mOut.str({});
        mErr.str({});
        return runBatchConvert(args, mOut, mErr);
    }

    std::vector<std::string> filesUnder() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(mDir))
            files.push_back(fs::relative(entry.path(), mDir).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::ostringstream mOut;
    std::ostringstream mErr;
};

} // namespace batchconvert_test
