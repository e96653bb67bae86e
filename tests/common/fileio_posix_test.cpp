// File behaviour that rests on POSIX facilities: permission bits and the
// file-creation mask, symbolic links, rights, devices, and a file-size limit
// set in a child process.

#include "common/fileerror.h"
#include "common/safefile.h"
#include "tests/common/filetest.h"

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

TEST_F(FileTest, SaveReplacesTheTargetLeavesNoTemporaryAndKeepsItsMode) {
    const std::string target = path("transit.mod");
    writeFileBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    saveFileSafely(target, "new\r\n");
    EXPECT_EQ(readFileBytes(target), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileTest, ANewFileGetsTheUsualModeAndAnEmptyTextGivesAnEmptyFile) {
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
    EXPECT_TRUE(fs::is_symlink(path("link.mod")));
    EXPECT_EQ(readFileBytes(path("real.mod")), "new");
}

TEST_F(FileTest, AFullDeviceGivesStreamWriteError) {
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
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message =
            errorOf([&] { saveFileSafely(target, std::string(100000, 'x')); });
        std::_Exit(message == "Stream write error" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report Stream write error";
    EXPECT_EQ(readFileBytes(target), "previous content");
    EXPECT_EQ(entries(), 1u) << "the temporary file was left behind";
}

TEST(SystemErrorText, DropsTrailingFullStopsBlanksAndBreaks) {
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(systemErrorText(ENOSPC), "No space left on device");
}

} // namespace
