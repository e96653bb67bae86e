// Faults that rest on POSIX facilities: a FIFO where a file is expected,
// and an alarm that ends a hang.

#include "common/usererror.h"
#include "results/conversion.h"
#include "tests/faults/faultsfixture.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

TEST_F(Faults, AFifoAsResultsFileOrTemplateIsRefusedWithoutWaiting) {
    ::alarm(60); // a hang fails the test instead of blocking the run
    writeFileBytes(path("transit.mod"), "earlier module\r\n");
    writeFileBytes(path("FT01.F85"), seriesStart("   123456"));
    writeFileBytes(path("pusty.mod"), std::string(19, '\n'));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    for (const auto& [results, moduleTemplate] :
         {std::pair{path("fifo"), path("pusty.mod")}, std::pair{path("FT01.F85"), path("fifo")}}) {
        try {
            convertResultFiles(results, moduleTemplate, path("transit.mod"));
            FAIL() << "a FIFO was read";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + path("fifo") + "\". Operation not supported");
        }
    }
    EXPECT_EQ(readFileBytes(path("transit.mod")), "earlier module\r\n");
    ::alarm(0);
}

} // namespace
