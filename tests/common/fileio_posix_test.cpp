// File behaviour that rests on POSIX facilities: permission bits and the
// file-creation mask, symbolic links, rights, devices, and a file-size limit
// set in a child process.

#include "common/fileerror.h"
#include "common/linelist.h"
#include "common/os/paths.h"
#include "common/safefile.h"
#include "tests/common/joinedpaths.h"
#include "tests/support/childprocess.h"
#include "tests/support/filetest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The joining cases that depend on POSIX names. A separator is added only where the folder lacks
// one, doubled slashes stay as given, an empty folder adds nothing, and an absolute name replaces
// the folder before it. The 8-bit literals are split before "d" because a hex escape would
// otherwise take that letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Forms, Joined,
    testing::Values(JoinCase{"relative", {"dane", "transit.mod"}, "dane/transit.mod"},
                    JoinCase{"trailingSlash", {"/dane/", "transit.mod"}, "/dane/transit.mod"},
                    JoinCase{"root", {"/", "moduły", "transit.mod"}, "/moduły/transit.mod"},
                    JoinCase{"polish",
                             {"zażółć gęślą", "punkt-001", "transit.mod"},
                             "zażółć gęślą/punkt-001/transit.mod"},
                    // 8-bit bytes of a name read from a folder stay as they are.
                    JoinCase{"eightBit",
                             {"dane", "\xb3\xf3"
                                      "d\xbc"},
                             "dane/\xb3\xf3"
                             "d\xbc"},
                    JoinCase{"doubledSlash", {"a//", "b"}, "a//b"},
                    JoinCase{"noFolder", {"", "pusty.mod"}, "pusty.mod"},
                    JoinCase{"absoluteName", {"dane", "/inne/a.mod"}, "/inne/a.mod"}));

// An unusual mode, 0640, shows that the mode comes from the old file and not from the creation
// mask. One entry left in the folder means that no temporary remains beside the target.
TEST_F(FileTest, SaveReplacesTheTargetLeavesNoTemporaryAndKeepsItsMode) {
    const std::string target = path("transit.mod");
    writeFileBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    saveFileSafely(target, "new\r\n");
    EXPECT_EQ(readFileBytes(target), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask 07777 keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileTest, ANewFileGetsTheUsualModeAndAnEmptyTextGivesAnEmptyFile) {
    // The mask belongs to the whole process, so it is set here to a known value and put back after
    // the save. With 022 the usual 0666 becomes 0644.
    const mode_t old = ::umask(022);
    saveFileSafely(path("new.mod"), "");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(path("new.mod").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(FileTest, SaveThroughALinkWritesTheLinkedFile) {
    writeFileBytes(path("real.mod"), "old");
    fs::create_symlink(path("real.mod"), path("link.mod"));
    saveFileSafely(path("link.mod"), "new");
    // If the save put a new file in place of the name it was given, the link would be gone and
    // real.mod would still hold "old".
    EXPECT_TRUE(fs::is_symlink(path("link.mod")));
    EXPECT_EQ(readFileBytes(path("real.mod")), "new");
}

TEST_F(FileTest, AFullDeviceGivesStreamWriteError) {
    // Every write to /dev/full fails with "no space left", which gives a real write error without
    // filling a disk. Not all POSIX systems have the device.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(errorOf([] { saveFileSafely("/dev/full", "some bytes"); }), "Stream write error");
}

TEST_F(FileTest, AWriteCutShortByAFileSizeLimitLeavesThePreviousFileIntact) {
    const std::string target = path("transit.mod");
    writeFileBytes(target, "previous content");
    // The limit applies to the whole process, so the save runs in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored,
        // the write fails with EFBIG instead and the save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        // 100000 bytes against a limit of 4096 make sure that the write stops part of the way.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message =
            errorOf([&] { saveFileSafely(target, std::string(100000, 'x')); });
        // _Exit leaves at once, so the child does not go on with the parent's tests or run its
        // exit handlers. Checks made in the child would not reach the parent, so the exit status
        // carries the result.
        std::_Exit(message == "Stream write error" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report Stream write error";
    EXPECT_EQ(readFileBytes(target), "previous content");
    EXPECT_EQ(entries(), 1u) << "the temporary file was left behind";
}

// A write cut short keeps the runtime's text for the error box and carries
// the file given and the system's reason for the converter.
TEST_F(FileTest, AWriteCutShortNamesTheFileAndTheReason) {
    // Puts the three things the error carries into one line: its text, the path given and the
    // system's reason. One string is easy to bring back from a child process, and a save that does
    // not throw gives a text that matches no expectation.
    const auto failureOf = [](const std::string& target, std::size_t size) {
        try {
            saveFileSafely(target, std::string(size, 'x'));
        } catch (const StreamWriteError& e) {
            return std::string(e.what()) + " | " + e.path() + " | " + systemErrorText(e.code());
        }
        return std::string("(no write error)");
    };
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(failureOf("/dev/full", 10),
                  "Stream write error | /dev/full | No space left on device");
    }
    const std::string target = path("transit.mod");
    // The limit would otherwise stay on the test process and cut short the writes of later tests.
    const std::string limited = inChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return failureOf(target, 100000);
    });
    EXPECT_EQ(limited, "Stream write error | " + target + " | File too large");
}

// A name that ends in "/" names a folder; the message says what stands
// under the name without it.
struct TrailingSlashCase {
    const char* name;
    const char* what; // "file", "folder" or nothing
    const char* saveError;
    const char* loadError;
};

// gtest finds this overload by the type of its argument; without it a failing case would be
// printed as raw bytes.
void PrintTo(const TrailingSlashCase& c, std::ostream* os) {
    *os << c.name;
}

class ANameEndingInASlash : public FileTest,
                            public testing::WithParamInterface<TrailingSlashCase> {};

TEST_P(ANameEndingInASlash, SaysWhatIsWrong) {
    const TrailingSlashCase& c = GetParam();
    // As a std::string, the field is compared by its text below; == on two char pointers would
    // compare addresses.
    const std::string what = c.what;
    if (what == "file")
        writeFileBytes(path("plik.mod"), "kept");
    if (what == "folder")
        fs::create_directory(path("plik.mod"));
    const std::string given = path("plik.mod") + "/";
    // The name is tried with its slash, and both messages must quote it that way. The save comes
    // before the load, so the checks below also show that the failed save made nothing: no entry
    // where there was none, and the old bytes where a file stood.
    EXPECT_EQ(errorOf([&] { saveFileSafely(given, "new"); }),
              "Cannot create file \"" + given + "\". " + c.saveError);
    LineList lines;
    EXPECT_EQ(errorOf([&] { lines.loadFromFile(given); }),
              "Cannot open file \"" + given + "\". " + c.loadError);
    if (what == "file") {
        EXPECT_EQ(readFileBytes(path("plik.mod")), "kept");
    }
    EXPECT_EQ(entries(), what.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ANameEndingInASlash,
    testing::Values(TrailingSlashCase{"AFile", "file", "Not a directory", "Not a directory"},
                    TrailingSlashCase{"Nothing", "", "No such file or directory",
                                      "No such file or directory"},
                    TrailingSlashCase{"AFolder", "folder", "Is a directory", "Is a directory"}),
    [](const testing::TestParamInfo<TrailingSlashCase>& info) {
        return std::string(info.param.name);
    });

// work/link -> ../real/sub: the kernel takes ".." after the link from
// real/sub, so "link/../x" is real/x, not the work/x its text suggests
// (which exists too, to be named by mistake).
struct ResolvedCase {
    const char* name;
    const char* given; // from inside work/
    const char* found; // under the scratch folder
};

void PrintTo(const ResolvedCase& c, std::ostream* os) {
    *os << c.given;
}

class AResolvedPath : public FileTest, public testing::WithParamInterface<ResolvedCase> {};

// The scratch tree holds two files named FT01.F85. Tidying "link/../FT01.F85" as text would give
// the decoy in work, so a wrong walk still ends at an existing file and shows up only in the path
// returned.
TEST_P(AResolvedPath, NamesTheFileTheWalkReaches) {
    writeFileIn("work/FT01.F85", "decoy");
    writeFileIn("real/FT01.F85", "read");
    writeFileIn("real/sub/inside.mod", "");
    // A relative link is read from the folder that holds it, so from work this leads to real/sub.
    // chain.F85 passes through it: link is real/sub, ".." goes up to real, and the file is
    // real/FT01.F85.
    fs::create_directory_symlink("../real/sub", mDir / "work/link");
    fs::create_symlink("link/../FT01.F85", mDir / "work/chain.F85");
    fs::create_symlink("nowhere/new.mod", mDir / "work/dangling");
    fs::current_path(mDir / "work");
    // The scratch folder may itself lie behind a link, as temporary folders do on some systems.
    // The expected path therefore starts from its canonical form, to match a result with its links
    // followed.
    const std::string scratch = fs::canonical(mDir).string();
    EXPECT_EQ(os::resolvedPath(GetParam().given), scratch + "/" + GetParam().found);
}

// Folders that do not exist yet are kept as written after the part that does, and the closing
// slash of "link/../" is dropped. The dangling link keeps its own name and does not become
// work/nowhere/new.mod.
INSTANTIATE_TEST_SUITE_P(
    Cases, AResolvedPath,
    testing::Values(ResolvedCase{"UpFromALinkedFolder", "link/../FT01.F85", "real/FT01.F85"},
                    ResolvedCase{"ThroughALinkToAFile", "chain.F85", "real/FT01.F85"},
                    ResolvedCase{"DotsOnTheWay", "./link/./inside.mod", "real/sub/inside.mod"},
                    ResolvedCase{"AFolder", "link/../", "real"},
                    ResolvedCase{"ANewFileInAnExistingFolder", "link/../new.mod", "real/new.mod"},
                    ResolvedCase{"ANewFileInFoldersStillToBeMade",
                                 "link/../brak/punkt-001/transit.mod",
                                 "real/brak/punkt-001/transit.mod"},
                    // The save replaces a link to nothing by its file.
                    ResolvedCase{"ALinkToNothing", "dangling", "work/dangling"}),
    [](const testing::TestParamInfo<ResolvedCase>& info) { return std::string(info.param.name); });

// These are the bare reasons that the save and load messages above end with, so a change in the
// trimming would show there too.
TEST(SystemErrorText, DropsTrailingFullStopsBlanksAndBreaks) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(systemErrorText(ENOSPC), "No space left on device");
}

} // namespace
