// The converter where it rests on POSIX facilities: a device that refuses
// writes, a closed pipe as standard output, an address-space limit set in a
// child process, links and bind mounts to the files of a run, and names
// that only Windows keeps for devices.

#include "results/modulerecord.h"
#include "tests/results/cli/batchconvertfixture.h"
#include "tests/support/childprocess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace batchconvert_test;

TEST_F(BatchConvert, ALinkToAnInputOrToItsFolderIsTheInput) {
    writeCase("a", threePoints());
    fs::create_directory_symlink(mDir / "a", mDir / "to-a");
    fs::create_symlink(mDir / "a/pusty.mod", mDir / "szablon.mod");
    const std::vector<std::string> before = filesUnder();

    EXPECT_EQ(run({"--output", path("to-a/FT01.F85"), path("a/FT01.F85")}), 2);
    EXPECT_NE(mErr.str().find(" nadpisałby plik wyników "), std::string::npos) << mErr.str();
    EXPECT_EQ(run({"--output", path("szablon.mod"), path("a/FT01.F85")}), 2);
    EXPECT_NE(mErr.str().find(" nadpisałby szablon "), std::string::npos) << mErr.str();
    // Two outputs still to be made, one named through the link.
    EXPECT_EQ(
        run({"--output", path("a/new.mod"), "--samples", path("to-a/new.mod"), path("a/FT01.F85")}),
        2);
    EXPECT_NE(mErr.str().find(" trafiłyby do tego samego pliku "), std::string::npos) << mErr.str();
    EXPECT_EQ(filesUnder(), before);
}

// The outputs are saved one after another: a link to nothing named as one
// of them leads, by its save, into the file an earlier save has just made.
TEST_F(BatchConvert, ALinkToNothingIsTheOutputItLeadsTo) {
    writeCase("a", threePoints());
    fs::create_symlink("new.mod", mDir / "a/dangling");
    fs::create_symlink("dangling", mDir / "a/chain");
    const std::vector<std::string> before = filesUnder();

    for (const char* samples : {"a/dangling", "a/chain"}) {
        EXPECT_EQ(
            run({"--output", path("a/new.mod"), "--samples", path(samples), path("a/FT01.F85")}),
            2);
        EXPECT_EQ(mErr.str(), "velunor-convert: moduł dla '" + path("a/FT01.F85") +
                                  "' i próbki dla '" + path("a/FT01.F85") +
                                  "' trafiłyby do tego samego pliku '" + path("a/new.mod") +
                                  "'; niczego nie zapisano\n");
    }
    EXPECT_EQ(filesUnder(), before);
}

// The kernel takes no path of 4096 bytes or more, but the loads and saves
// walk one of any length: the check must find the same files through it.
TEST_F(BatchConvert, APathOfAnyLengthIsCheckedLikeAShortOne) {
    writeCase("a", threePoints());
    std::string longer = path("a");
    while (longer.size() < 2 * 4096)
        longer += "/.";
    const std::vector<std::string> before = filesUnder();

    EXPECT_EQ(run({"--output", longer + "/FT01.F85", path("a/FT01.F85")}), 2);
    EXPECT_NE(mErr.str().find(" nadpisałby plik wyników "), std::string::npos) << mErr.str();
    EXPECT_EQ(run({"--output", path("a/FT01.F85"), longer + "/FT01.F85"}), 2);
    EXPECT_NE(mErr.str().find(" nadpisałby plik wyników "), std::string::npos) << mErr.str();
    EXPECT_EQ(
        run({"--output", longer + "/new.mod", "--samples", path("a/new.mod"), path("a/FT01.F85")}),
        2);
    EXPECT_NE(mErr.str().find(" trafiłyby do tego samego pliku "), std::string::npos) << mErr.str();
    EXPECT_EQ(readFileBytes(path("a/FT01.F85")), threePoints());
    EXPECT_EQ(filesUnder(), before);
}

// A bind mount shows one folder under two names; device and inode say that
// the files are the same. Made in a mount namespace of the test's own.
TEST_F(BatchConvert, AFolderBoundOverAnotherShowsTheSameFiles) {
    writeCase("a", threePoints());
    fs::create_directory(mDir / "b");
    const std::string outcome = inChildProcess([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(path("a").c_str(), path("b").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "(no mount namespace)";
        std::string seen;
        for (const char* output : {"b/pusty.mod", "b/FT01.F85"}) {
            std::ostringstream out;
            std::ostringstream err;
            const int status = runBatchConvert(
                {"--template", path("a/pusty.mod"), "--output", path(output), path("a/FT01.F85")},
                out, err);
            seen += std::to_string(status) + " " + err.str();
        }
        return seen + (readFileBytes(path("a/pusty.mod")) == templateText(20) &&
                               readFileBytes(path("a/FT01.F85")) == threePoints()
                           ? "inputs kept"
                           : "an input changed");
    });
    if (outcome == "(no mount namespace)")
        GTEST_SKIP() << "this system lets no test make a mount namespace (not root, or no "
                        "CAP_SYS_ADMIN in this container)";
    EXPECT_EQ(outcome, "2 velunor-convert: moduł dla '" + path("a/FT01.F85") +
                           "' nadpisałby szablon '" + path("a/pusty.mod") +
                           "'; niczego nie zapisano\n"
                           "2 velunor-convert: moduł dla '" +
                           path("a/FT01.F85") + "' nadpisałby plik wyników '" + path("a/FT01.F85") +
                           "'; niczego nie zapisano\ninputs kept");
    EXPECT_FALSE(fs::exists(mDir / "b/pusty.mod"));
}

// Only Windows keeps CON, AUX, COM1 and the like for devices: here they are
// files like any other, and "/?" is a path.
TEST_F(BatchConvert, WindowsDeviceNamesAreOrdinaryNamesHere) {
    writeCase("a", threePoints());
    EXPECT_EQ(run({"--output", path("a/aux.mod"), "--samples", path("a/COM1"), path("a/FT01.F85")}),
              0)
        << mErr.str();
    EXPECT_TRUE(fs::is_regular_file(mDir / "a/aux.mod"));
    EXPECT_TRUE(fs::is_regular_file(mDir / "a/COM1"));

    EXPECT_EQ(run({"/?"}), 1);
    EXPECT_EQ(mOut.str(), "");
    EXPECT_EQ(mErr.str().rfind("/?: Cannot open file \"/?\"", 0), 0u) << mErr.str();
}

TEST_F(BatchConvert, AFileThatCannotBeWrittenIsNamedWithTheReason) {
    writeCase("a", threePoints());
    EXPECT_EQ(run({"--samples", "/dev/full", path("a/FT01.F85")}), 1);
    EXPECT_EQ(mErr.str(), path("a/FT01.F85") +
                              ": nie zapisano próbek do '/dev/full': No space left on device; "
                              "moduł zapisano już do '" +
                              path("a/transit.mod") + "'\n");
    mErr.str("");
    EXPECT_EQ(run({"--output", "/dev/full", path("a/FT01.F85")}), 1);
    EXPECT_EQ(mErr.str(),
              path("a/FT01.F85") + ": nie zapisano '/dev/full': No space left on device.\n");
    // A later output that only its write finds full says which stand.
    mErr.str("");
    EXPECT_EQ(run({"--samples", path("a/x.csv"), "--manifest", "/dev/full", path("a/FT01.F85")}),
              1);
    EXPECT_EQ(mErr.str(), path("a/FT01.F85") +
                              ": nie zapisano zapisu konwersji do '/dev/full': No space left on "
                              "device; moduł zapisano już do '" +
                              path("a/transit.mod") + "', próbki do '" + path("a/x.csv") + "'\n");
}

TEST_F(BatchConvert, AFileWhereTheFolderOfAllPointsShouldBeIsNoFolder) {
    writeCase("a", threePoints());
    writeFileBytes(path("a/moduly"), "not a folder\n");
    EXPECT_EQ(run({"--all-points", path("a/moduly"), path("a/FT01.F85")}), 1);
    EXPECT_EQ(mErr.str(), path("a/FT01.F85") + ": Cannot create file \"" + path("a/moduly") +
                              "\". Not a directory.\n");
    EXPECT_EQ(readFileBytes(path("a/moduly")), "not a folder\n");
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

// The record names the files that were read and written. With
// work/link -> ../real/sub, the kernel takes ".." after the link from
// real/sub: "link/../FT01.F85" is real/FT01.F85, while work/FT01.F85 (a
// file of other bytes) is what the text alone would suggest.
struct RecordedPathCase {
    const char* name;
    std::vector<std::string> args; // run in work/
    const char* record;            // where the record is, under the scratch folder
    const char* module;            // the first row's module
};

void PrintTo(const RecordedPathCase& c, std::ostream* os) {
    *os << c.name;
}

class ARecordThroughALink : public BatchConvert,
                            public testing::WithParamInterface<RecordedPathCase> {};

TEST_P(ARecordThroughALink, NamesTheFilesReadAndWritten) {
    writeCase("real", threePoints());
    writeFileBytes(path("work/FT01.F85"), kMarker + "\r\n" + valueLine("     1") + "\r\n");
    writeFileBytes(path("work/pusty.mod"), templateText(25));
    fs::create_directories(mDir / "real/sub");
    fs::create_directory_symlink("../real/sub", mDir / "work/link");
    fs::current_path(mDir / "work");
    const RecordedPathCase& c = GetParam();

    ASSERT_EQ(run(c.args), 0) << mErr.str();
    const std::string scratch = fs::canonical(mDir).string();
    const std::string record = readFileBytes(mDir / c.record);
    const std::size_t row = record.find("\r\n1;");
    ASSERT_NE(row, std::string::npos) << record;
    const std::string line = record.substr(row + 2, record.find("\r\n", row + 2) - row - 2);
    std::vector<std::string> cells;
    for (std::size_t from = 0;;) {
        const std::size_t to = line.find(';', from);
        cells.push_back(line.substr(from, to - from));
        if (to == std::string::npos)
            break;
        from = to + 1;
    }
    ASSERT_GE(cells.size(), 10u) << record;
    EXPECT_EQ(cells[1], scratch + "/real/FT01.F85");
    EXPECT_EQ(cells[3], sha256Hex(threePoints()));
    EXPECT_EQ(cells[4], scratch + "/real/pusty.mod");
    EXPECT_EQ(cells[5], sha256Hex(templateText(20)));
    EXPECT_EQ(cells[8], scratch + "/" + c.module);
    EXPECT_EQ(cells[9], sha256Hex(readFileBytes(cells[8])));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ARecordThroughALink,
    testing::Values(RecordedPathCase{"AllPointsOfAResultsFileUpFromALink",
                                     {"--all-points", "out", "link/../FT01.F85"},
                                     "work/out/manifest.csv",
                                     "work/out/punkt-001/transit.mod"},
                    RecordedPathCase{"AllPointsIntoAFolderUpFromALink",
                                     {"--all-points", "link/../out", "../real/FT01.F85"},
                                     "real/out/manifest.csv",
                                     "real/out/punkt-001/transit.mod"},
                    RecordedPathCase{"OneModuleWithItsRecord",
                                     {"--manifest", "link/../zapis.csv", "--output",
                                      "link/../m.mod", "link/../FT01.F85"},
                                     "real/zapis.csv",
                                     "real/m.mod"}),
    [](const testing::TestParamInfo<RecordedPathCase>& info) {
        return std::string(info.param.name);
    });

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
