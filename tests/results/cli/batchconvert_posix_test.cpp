// The converter where it rests on POSIX facilities: a device that refuses
// writes, a closed pipe as standard output, and an address-space limit set
// in a child process.

#include "tests/results/cli/batchconvertfixture.h"
#include "tests/support/childprocess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace batchconvert_test;

TEST_F(BatchConvert, AFileThatCannotBeWrittenIsNamedWithTheReason) {
    writeCase("a", threePoints());
    EXPECT_EQ(run({"--samples", "/dev/full", path("a/FT01.F85")}), 1);
    EXPECT_EQ(mErr.str(), path("a/FT01.F85") +
                              ": nie zapisano próbek do '/dev/full': No space left on device.\n");
    mErr.str("");
    EXPECT_EQ(run({"--output", "/dev/full", path("a/FT01.F85")}), 1);
    EXPECT_EQ(mErr.str(),
              path("a/FT01.F85") + ": nie zapisano '/dev/full': No space left on device.\n");
}

TEST_F(BatchConvert, AModuleBeyondTheFileSizeLimitSaysFileTooLarge) {
    writeCase("a", threePoints());
    writeFileBytes(path("a/pusty.mod"), std::string(19, '\n') + std::string(8192, 'x'));
    const std::string report = inChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        run({path("a/FT01.F85")});
        return mErr.str();
    });
    EXPECT_EQ(report, path("a/FT01.F85") + ": nie zapisano '" + path("a/transit.mod") +
                          "': File too large.\n");
    EXPECT_FALSE(std::filesystem::exists(path("a/transit.mod")));
}

TEST(VelunorConvert, AClosedStandardOutputEndsWithStatusOneNotASignal) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    ::close(channel[0]); // nobody will ever read
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        ::dup2(channel[1], STDOUT_FILENO);
        ::execl(VELUNOR_CONVERT_PROGRAM, VELUNOR_CONVERT_PROGRAM, "--help",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(channel[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

#if !defined(__SANITIZE_ADDRESS__)

TEST_F(BatchConvert, RunningOutOfMemorySaysSo) {
    // A template of 64 MiB in a child whose address space has room for 16
    // MiB more: it can be neither mapped nor held. (A results file is read
    // as a stream and never held whole.)
    writeCase("a", kMarker + "\r\n");
    writeFileBytes(path("a/pusty.mod"), std::string(std::size_t{64} << 20, 'x'));
    const std::string report = inChildProcess([&] {
        std::ifstream memory("/proc/self/status");
        std::string line;
        std::size_t usedKiB = 0;
        while (std::getline(memory, line))
            if (line.rfind("VmSize:", 0) == 0)
                usedKiB = std::stoul(line.substr(7));
        const rlimit limit{(usedKiB << 10) + (std::size_t{16} << 20),
                           (usedKiB << 10) + (std::size_t{16} << 20)};
        ::setrlimit(RLIMIT_AS, &limit);
        std::ostringstream out;
        std::ostringstream err;
        const int status = runBatchConvert({path("a/FT01.F85")}, out, err);
        return std::to_string(status) + " " + err.str();
    });
    EXPECT_EQ(report, "1 " + path("a/FT01.F85") + ": Out of memory.\n");
}
#endif

} // namespace
