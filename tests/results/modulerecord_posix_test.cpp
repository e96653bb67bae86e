// All points on what only POSIX systems offer: links, FIFOs, a process
// that dies holding the folder, a volume that runs out of inodes.

#include "results/modulerecord.h"

#include "common/os/folder.h"
#include "common/os/save.h"
#include "common/safefile.h"
#include "tests/results/checksumgate.h"
#include "tests/support/childprocess.h"
#include "tests/support/errortext.h"
#include "tests/support/filebytes.h"
#include "tests/support/resultstext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Four points of two samples each.
std::string fourPoints() {
    std::string text;
    for (int point = 1; point <= 4; ++point) {
        // The first value tells the points apart: point 3 gets "      300", six blanks and three
        // digits. The second is 7 in each of them.
        text += kMarker + "\n" + valueLine("      " + std::to_string(100 * point)) + "\n" +
                valueLine("       7") + "\n";
        for (int i = 0; i < 5; ++i)
            text += " x\n";
    }
    return text;
}

// Starts each test with a results file of four points and a template of twenty lines, and with no
// output folder yet. The tests put links, faults or changes in the way of run(), which may throw,
// and then read the disk back.
class AllPointsPosix : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        writeFileBytes(path("FT01.F85"), fourPoints());
        writeFileBytes(path("pusty.mod"), templateText(20));
    }
    void TearDown() override {
        // A fault set by one test must not reach the saves of the next. TearDown runs even when an
        // assertion has ended the test early, so the faults are cleared then as well.
        os::setSaveFaults({});
        ScratchFolderTest::TearDown();
    }
    // The run, with `afterPoint` seeing each point as it is done.
    AllPointsResult
    run(const std::function<bool(const ManifestRow&, std::size_t)>& afterPoint = {}) {
        return convertAllPoints(path("FT01.F85"), path("pusty.mod"), path("out"), "velunor 9.9", {},
                                afterPoint);
    }
    std::string record() const { return readFileBytes(path("out/manifest.csv")); }
};

// Planted after point 1 is written: a link whose target leads back to the
// results file, at a point's folder or at its module's place. Neither is
// followed, the results file stays, and the row says why.
struct PlantedCase {
    const char* name;
    const char* link;
    // Relative to the folder that holds the link, as symbolic links are resolved, and not to the
    // scratch folder.
    const char* target;
    const char* says;
};

class PlantedMidRun : public AllPointsPosix, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedMidRun, TurnsNoModuleIntoAnInput) {
    fs::create_directories(path("evil"));
    // The first case takes two hops: out/punkt-003 leads to evil, and evil/transit.mod leads on to
    // FT01.F85. A module written through both would overwrite the results while they are being
    // converted.
    fs::create_symlink("../FT01.F85", path("evil/transit.mod"));
    const AllPointsResult all = run([&](const ManifestRow& row, std::size_t) {
        // Point 3 is still ahead here, so its place changes between the start of the run and its
        // own turn.
        if (row.point == 1) {
            const fs::path link = path(GetParam().link);
            fs::create_directories(link.parent_path());
            fs::create_symlink(GetParam().target, link);
        }
        return true;
    });
    EXPECT_EQ(readFileBytes(path("FT01.F85")), fourPoints());
    ASSERT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(all.rows[2].module, "");
    EXPECT_NE(all.rows[2].refusal.find(GetParam().says), std::string::npos) << all.rows[2].refusal;
    // What the link leads to is the results file, no earlier run's module.
    EXPECT_EQ(all.rows[2].refusal.find("wcześniejszego zapisu"), std::string::npos)
        << all.rows[2].refusal;
    // One refused point does not end the run: points 1, 2 and 4 are written.
    EXPECT_EQ(all.written, 3u);
    EXPECT_FALSE(all.rows[3].module.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedMidRun,
    ::testing::Values(PlantedCase{"AtThePointsFolder", "out/punkt-003", "../evil",
                                  "punkt-003' stał się dowiązaniem w czasie zapisu"},
                      PlantedCase{"AtTheModulesPlace", "out/punkt-003/transit.mod",
                                  "../../FT01.F85", "stał się dowiązaniem w czasie zapisu"}),
    [](const auto& info) { return std::string(info.param.name); });

// A hard link looks like any regular file; only its identity with FT01.F85 gives it away. The
// refusal must not call it a module of an earlier run, and the results must keep their bytes.
TEST_F(AllPointsPosix, AHardLinkOfTheResultsFilePutMidRunIsNoEarlierModule) {
    const AllPointsResult all = run([&](const ManifestRow& row, std::size_t) {
        if (row.point == 1) {
            fs::create_directories(path("out/punkt-003"));
            fs::create_hard_link(path("FT01.F85"), path("out/punkt-003/transit.mod"));
        }
        return true;
    });
    EXPECT_EQ(readFileBytes(path("FT01.F85")), fourPoints());
    ASSERT_EQ(all.rows.size(), 4u);
    EXPECT_EQ(all.rows[2].module, "");
    EXPECT_EQ(all.rows[2].refusal.find("wcześniejszego zapisu"), std::string::npos)
        << all.rows[2].refusal;
}

// The counterpart of the planted links: a folder link made beforehand counts as part of the
// layout. The module of point 2 goes through it to elsewhere/transit.mod, and the link itself
// stays a link.
TEST_F(AllPointsPosix, ALinkThatWasThereBeforeTheRunIsStillFollowed) {
    fs::create_directories(path("elsewhere"));
    fs::create_directories(path("out"));
    fs::create_symlink("../elsewhere", path("out/punkt-002"));
    const AllPointsResult all = run();
    EXPECT_EQ(all.written, 4u);
    EXPECT_TRUE(fs::is_symlink(path("out/punkt-002")));
    EXPECT_TRUE(fs::is_regular_file(path("elsewhere/transit.mod")));
}

// With punkt-003 leading to punkt-002, both points would write the same transit.mod and the later
// one would destroy the earlier. The missing manifest shows that the refusal came before any
// record was written.
TEST_F(AllPointsPosix, AClashOfTwoPointFoldersNamesThePoints) {
    fs::create_directories(path("out/punkt-002"));
    fs::create_symlink("punkt-002", path("out/punkt-003"));
    try {
        run();
        FAIL() << "no refusal";
    } catch (const RunRefused& refusal) {
        EXPECT_NE(std::string(refusal.what())
                      .find("moduł punktu 2 i moduł punktu 3 trafiłyby do tego samego pliku"),
                  std::string::npos)
            << refusal.what();
    }
    EXPECT_FALSE(fs::exists(path("out/manifest.csv")));
}

TEST_F(AllPointsPosix, AFifoAtAModulesPlaceIsSaidToBeOne) {
    fs::create_directories(path("out/punkt-001"));
    // Opening a FIFO for writing blocks until there is a reader, so a run that did not check the
    // kind of file first would hang here.
    ASSERT_EQ(::mkfifo(path("out/punkt-001/transit.mod").c_str(), 0600), 0);
    const AllPointsResult all = run();
    EXPECT_EQ(all.rows[0].refusal, "w miejscu modułu '" + path("out/punkt-001/transit.mod") +
                                       "' jest kolejka FIFO, nie plik; nie zapisano go");
    EXPECT_EQ(all.written, 3u);
}

TEST_F(AllPointsPosix, AVolumeOutOfInodesStopsTheRunAtTheFirstModule) {
    std::vector<int> seen;
    // The injected ENOSPC reaches the message as the system's own text. Unlike the refusal of a
    // single point it is thrown, since a full volume would fail the modules that follow too.
    os::setSaveFaults({false, false, 0, ENOSPC});
    EXPECT_EQ(errorOf([&] {
                  run([&](const ManifestRow& row, std::size_t) {
                      seen.push_back(row.point);
                      return true;
                  });
              }),
              "nie zapisano '" + path("out/punkt-001/transit.mod") +
                  "': No space left on device; zapisano moduły 0 z 4 punktów, a zapis konwersji '" +
                  path("out/manifest.csv") + "' podaje, że zapisu nie ukończono");
    // The callback sees points that are done, and point 1 was not. The record is there all the
    // same and carries the mark of an unfinished run.
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(fs::exists(path("out/punkt-002")));
    EXPECT_NE(record().find(kUnfinishedRun), std::string::npos);
}

// After the rename the path no longer names the folder, although a handle already open would still
// reach it. The message counts the one module written before the move, and nothing may be added
// under the new name.
TEST_F(AllPointsPosix, AFolderMovedMidRunStopsTheRunWithOneMessage) {
    const std::string error = errorOf([&] {
        run([&](const ManifestRow& row, std::size_t) {
            if (row.point == 1)
                fs::rename(path("out"), path("moved"));
            return true;
        });
    });
    EXPECT_EQ(error, "folder '" + path("out") +
                         "' usunięto lub przeniesiono w czasie zapisu; zapisano moduły 1 z 4 "
                         "punktów, a zapis konwersji '" +
                         path("out/manifest.csv") + "' podaje, że zapisu nie ukończono");
    EXPECT_FALSE(fs::exists(path("moved/punkt-002")));
}

TEST_F(AllPointsPosix, AResultsFileChangedMidRunStopsTheRunWithOneReason) {
    std::vector<int> seen;
    const AllPointsResult all = run([&](const ManifestRow& row, std::size_t) {
        seen.push_back(row.point);
        if (row.point == 1)
            writeFileBytes(path("FT01.F85"), fourPoints() + fourPoints());
        return true;
    });
    const std::string changed =
        "plik wyników '" + path("FT01.F85") + "' zmienił się, odkąd go odczytano";
    // Point 2 is not tried, so the callback is not called again, but points 2 to 4 still have
    // rows, refused for the same reason. The run returns normally with stopReason set and does not
    // throw.
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(all.stopReason, changed);
    EXPECT_EQ(all.lastTried, 1);
    EXPECT_EQ(all.refused, 3);
    for (std::size_t k = 1; k < 4; ++k)
        EXPECT_EQ(all.rows[k].refusal.rfind(changed, 0), 0u) << all.rows[k].refusal;
    EXPECT_NE(allPointsSummary(all).find("Zapis zatrzymano po punkcie 1: " + changed),
              std::string::npos);
}

TEST_F(AllPointsPosix, AFinalRecordThatFailsSaysTheModulesWereWritten) {
    const std::string error = errorOf([&] {
        run([&](const ManifestRow& row, std::size_t) {
            if (row.point == 4) {
                // A folder with a file in it takes the record's place after the last module, so
                // the final record cannot be put there. The four modules are on disk by then, and
                // the error has to say so.
                fs::remove(path("out/manifest.csv"));
                writeFileBytes(path("out/manifest.csv/inside"), "x");
            }
            return true;
        });
    });
    EXPECT_EQ(error.rfind("zapisano moduły 4 z 4 punktów, ale nie zapisano zapisu konwersji '" +
                              path("out/manifest.csv") + "': ",
                          0),
              0u)
        << error;
    EXPECT_TRUE(error.ends_with("; zapis konwersji na dysku nadal podaje, że zapisu nie ukończono"))
        << error;
}

TEST_F(AllPointsPosix, TheLockGoesWithAProcessThatDies) {
    fs::create_directories(path("out"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child takes the lock under the name a run uses and writes its byte only once it
        // holds it. It then sleeps until killed and never returns into the test framework, which
        // would run the remaining tests a second time.
        os::Folder folder;
        bool busy = true;
        if (folder.open(path("out")) == 0 && folder.lock(kFolderLockName, busy) == 0 && !busy)
            (void)!::write(ready[1], "1", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // Waits until the lock is held. The parent has closed its own write end, so a child that died
    // first would give end of file and a read of 0.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_NE(errorOf([&] { run(); }).find("trwa już inny zapis"), std::string::npos);
    ::kill(holder, SIGKILL);
    // Waiting for the child makes sure that the process is gone, and its open files with it,
    // before the next run asks for the lock.
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(run().written, 4u);
}

} // namespace

namespace {

// 07777 keeps the rights and drops the file type. A file that cannot be examined gives 0, which
// equals neither mode expected below.
mode_t modeOf(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// The mask of new files' rights is asked once, when the run begins: a mask
// changed during the run changes none of its modules, and a save after the
// run asks again.
TEST_F(AllPointsPosix, TheRunTakesTheMaskItBeganWithAndASaveAfterItAsksAgain) {
    // umask returns the mask it replaces, kept here to be put back. Rights of 0666 less 077 are
    // 0600, less 022 they are 0644, so the mode of a file tells which mask its save used.
    const mode_t outer = ::umask(077);
    const AllPointsResult all = run([](const ManifestRow&, std::size_t) {
        ::umask(022);
        return true;
    });
    saveFileSafely(path("after.mod"), "after\r\n");
    ::umask(outer);
    EXPECT_EQ(all.written, 4u);
    for (int point = 1; point <= 4; ++point)
        EXPECT_EQ(modeOf(pointModulePath(path("out"), point)), 0600u) << point;
    EXPECT_EQ(modeOf(path("after.mod")), 0644u);
}

// The file-size limit as it is when the run begins, not as the process
// started with it: a module past it is not written and stops the run.
TEST_F(AllPointsPosix, AModuleBeyondTheFileSizeLimitOfTheRunStopsIt) {
    // The added line alone has 8193 bytes, over the limit of 4096 set below, and it goes into the
    // module with the rest of the template. It is written here, before the limit holds.
    writeFileBytes(path("pusty.mod"), templateText(20) + std::string(8192, 'x') + "\n");
    // An ordinary process cannot raise a hard limit again once it is lowered, so a child takes it
    // and the limit ends with the child.
    const std::string error = inChildProcess([&] {
        // SIGXFSZ ends a process by default. When it is ignored, the write fails with EFBIG
        // instead, which gives the text "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return errorOf([&] { run(); });
    });
    EXPECT_EQ(error, "nie zapisano '" + pointModulePath(path("out"), 1) +
                         "': File too large; zapisano moduły 0 z 4 punktów, a zapis konwersji '" +
                         path("out/manifest.csv") + "' podaje, że zapisu nie ukończono");
    EXPECT_FALSE(fs::exists(pointModulePath(path("out"), 1)));
}

// The results file replaced by another after the index, before its checksum
// was taken or once it was: the file the run holds open is still the one
// indexed, but its stamp (the time of its last change) now says otherwise,
// so its checksum is given only when it was complete before.
TEST_F(AllPointsPosix, AResultsFileReplacedMeanwhileGivesTheChecksumOnlyWhenItWasTakenBefore) {
    for (const bool afterChecksum : {false, true}) {
        SCOPED_TRACE(afterChecksum ? "after its checksum" : "before its checksum");
        writeFileBytes(path("FT01.F85"), fourPoints());
        fs::remove_all(path("out"));
        // replaced holds the checksum back until the file is exchanged; taken holds the exchange
        // back until the checksum is complete. Each pass of the loop waits at one of them.
        ChecksumGate replaced;
        ChecksumGate taken;
        AllPointsOptions options;
        options.hashed = [&](std::uint64_t done, std::stop_token stop) {
            if (!afterChecksum)
                replaced.pass(stop);
            else if (done == fourPoints().size())
                taken.open();
        };
        const AllPointsResult all = convertAllPoints(
            path("FT01.F85"), path("pusty.mod"), path("out"), "velunor 9.9",
            [&](const ResultsIndex&) {
                if (afterChecksum)
                    taken.waitOpen();
                // Written beside and renamed over, so the old file keeps its bytes for whoever
                // holds it open. Writing to FT01.F85 itself would change them.
                writeFileBytes(path("other.F85"), "\n");
                fs::rename(path("other.F85"), path("FT01.F85"));
                replaced.open();
            },
            {}, options);
        EXPECT_EQ(all.written, 0u);
        EXPECT_EQ(all.refused, 4);
        // The remark explains a missing checksum, so it is empty exactly when the checksum is
        // there.
        for (const ManifestRow& row : all.rows) {
            EXPECT_EQ(row.resultsSha256, afterChecksum ? sha256Hex(fourPoints()) : "");
            EXPECT_EQ(row.remark.empty(), afterChecksum) << row.remark;
        }
    }
}
