#include "common/fileerror.h"
#include "common/linelist.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileTest : public ScratchFolderTest {
protected:
    // Runs `body` and returns the message of the UserError it throws.
    template <typename Body> static std::string errorOf(Body body) {
        try {
            body();
        } catch (const UserError& e) {
            return e.what();
        }
        return "(no error)";
    }

    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(mDir), fs::directory_iterator()));
    }
};

TEST_F(FileTest, LoadReadsEveryByteAndSaveWritesTheTextAsHeld) {
    std::string bytes;
    for (int b = 1; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    writeFileBytes(path("in.txt"), bytes + std::string("\0tail", 5));
    LineList lines;
    lines.loadFromFile(path("in.txt"));
    lines.saveToFile(path("out.txt"));

    std::string expected = bytes;
    // Only the breaks change: the lone LF (0x0A) and the lone CR (0x0D).
    expected.replace(expected.find('\n'), 1, "\r\n");
    expected.replace(expected.find("\x0B\x0C\r") + 2, 1, "\r\n");
    EXPECT_EQ(readFileBytes(path("out.txt")), expected);
}

TEST_F(FileTest, LoadingAgainReplacesThePreviousText) {
    writeFileBytes(path("a"), "one\r\ntwo");
    writeFileBytes(path("b"), "three\n");
    LineList lines;
    lines.loadFromFile(path("a"));
    lines.loadFromFile(path("b"));
    EXPECT_EQ(lines.text(), "three\r\n");
}

TEST_F(FileTest, OpenErrorsNameTheFullPathAndTheSystemText) {
    LineList lines;
    lines.setText("kept");
    const std::string missing = path("missing.txt");
    EXPECT_EQ(errorOf([&] { lines.loadFromFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(errorOf([&] { lines.loadFromFile(mDir.string()); }),
              "Cannot open file \"" + mDir.string() + "\". Is a directory");
    EXPECT_EQ(lines.text(), "kept");
}

TEST_F(FileTest, ARelativeNameIsShownWithTheWorkingDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(mDir);
    LineList lines;
    const std::string message = errorOf([&] { lines.loadFromFile("pusty.mod"); });
    fs::current_path(before);
    EXPECT_EQ(message, "Cannot open file \"" + fs::canonical(mDir).string() +
                           "/pusty.mod\". No such file or directory");
}

TEST_F(FileTest, CreateErrors) {
    const std::string inMissingFolder = path("no/such/folder/out.mod");
    EXPECT_EQ(errorOf([&] { saveFileSafely(inMissingFolder, "x"); }),
              "Cannot create file \"" + inMissingFolder + "\". No such file or directory");
    fs::create_directory(path("folder"));
    EXPECT_EQ(errorOf([&] { saveFileSafely(path("folder"), "x"); }),
              "Cannot create file \"" + path("folder") + "\". Is a directory");
}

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
