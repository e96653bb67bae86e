// Names of one file through links, and the look before a save that finds
// what the save would refuse, on POSIX.

#include "common/fileclash.h"
#include "common/safefile.h"
#include "tests/support/childprocess.h"
#include "tests/support/errortext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LinkedNames : public ScratchFolderTest {};

TEST_F(LinkedNames, ALinkToTheFileOrToItsFolderLeadsToTheFile) {
    writeFileIn("a/f.mod", "x");
    fs::create_symlink(mDir / "a", mDir / "to-a");
    fs::create_symlink(mDir / "a/f.mod", mDir / "to-f.mod");

    const FileKey file = fileKey(path("a/f.mod"));
    EXPECT_EQ(fileKey(path("to-f.mod")), file);
    EXPECT_EQ(fileKey(path("to-a/f.mod")), file);
    // ".." after a link goes up from where the link leads, as the system
    // goes.
    fs::create_directory(mDir / "a/b");
    fs::create_symlink(mDir / "a/b", mDir / "to-b");
    EXPECT_EQ(fileKey(path("to-b/../f.mod")), file);
    // A file still to be made, through the link to its folder.
    EXPECT_EQ(fileKey(path("to-a/new.mod")), fileKey(path("a/new.mod")));
}

// A link to nothing is followed by a save once something has made the file
// it names: it is that name, at the end of a chain.
TEST_F(LinkedNames, ALinkToNothingIsTheNameItLeadsTo) {
    fs::create_directory(mDir / "a");
    fs::create_symlink("a/new.mod", mDir / "to-new.mod");
    fs::create_symlink("to-new.mod", mDir / "to-to-new.mod");
    fs::create_symlink(mDir / "a/../a/new.mod", mDir / "a/absolute.mod");

    const FileKey file = fileKey(path("a/new.mod"));
    EXPECT_EQ(fileKey(path("to-new.mod")), file);
    EXPECT_EQ(fileKey(path("to-to-new.mod")), file);
    EXPECT_EQ(fileKey(path("a/absolute.mod")), file);
    EXPECT_NE(fileKey(path("a/other.mod")), file);
}

// The kernel takes no path of PATH_MAX bytes or more, a load and a save
// walk any: the check reaches what they reach.
TEST_F(LinkedNames, APathOfAnyLengthLeadsToItsFile) {
    writeFileIn("a/f.mod", "x");
    std::string longer = path("a");
    while (longer.size() < 3 * 4096)
        longer += "/.";

    EXPECT_EQ(fileKey(longer + "/f.mod"), fileKey(path("a/f.mod")));
    EXPECT_EQ(fileKey(longer + "/new.mod"), fileKey(path("a/new.mod")));
    EXPECT_EQ(fileKey(longer + "/nodir/new.mod"), fileKey(path("a/nodir/new.mod")));
}

// Each case prepares the target; the look before the save must give the
// very message the save gives, and leave everything as it was.
struct TargetCase {
    const char* name;
    void (*prepare)(const fs::path& dir);
    const char* target; // in the folder
    bool refused;
};

class SaveTarget : public ScratchFolderTest, public ::testing::WithParamInterface<TargetCase> {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        fs::permissions(mDir,
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    }
};

TEST_P(SaveTarget, IsRefusedExactlyWhereTheSaveRefusesIt) {
    GetParam().prepare(mDir);
    const std::string target = path(GetParam().target);
    // As a user meets it: root passes every rights check.
    const std::string outcome = asUnprivilegedUser([&] {
        const std::string looked = errorOf([&] { checkSaveTarget(target); });
        const std::string saved = errorOf([&] { saveFileSafely(target, "nowe"); });
        return looked + " | " + saved;
    });
    const std::string saved = outcome.substr(outcome.find(" | ") + 3);
    EXPECT_EQ(outcome, (GetParam().refused ? saved : "(no error)") + " | " + saved);
    EXPECT_EQ(saved == "(no error)", !GetParam().refused) << outcome;
}

void nothing(const fs::path&) {}
void folderInPlace(const fs::path& dir) {
    fs::create_directory(dir / "t");
}
void fifoInPlace(const fs::path& dir) {
    ::mkfifo((dir / "t").c_str(), 0666);
}
void socketInPlace(const fs::path& dir) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = (dir / "t").string();
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    (void)::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
}
void fileAsFolder(const fs::path& dir) {
    writeFileBytes(dir / "f", "x");
}
// A folder of nobody's without write right.
void closedFolder(const fs::path& dir) {
    fs::create_directory(dir / "c");
    giveToUnprivilegedUser((dir / "c").string());
    writeFileBytes(dir / "c/rw", "x");
    giveToUnprivilegedUser((dir / "c/rw").string());
    writeFileBytes(dir / "c/ro", "x");
    fs::permissions(dir / "c", fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
}
void writableFile(const fs::path& dir) {
    writeFileBytes(dir / "t", "x");
    giveToUnprivilegedUser((dir / "t").string());
    fs::permissions(dir, fs::perms::all);
}
void openFolder(const fs::path& dir) {
    fs::permissions(dir, fs::perms::all);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveTarget,
    ::testing::Values(TargetCase{"NoSuchFolder", nothing, "nodir/x.csv", true},
                      TargetCase{"AFolder", folderInPlace, "t", true},
                      TargetCase{"AFifo", fifoInPlace, "t", true},
                      TargetCase{"ASocket", socketInPlace, "t", true},
                      TargetCase{"UnderAFile", fileAsFolder, "f/x.csv", true},
                      TargetCase{"NewInAClosedFolder", closedFolder, "c/new", true},
                      TargetCase{"ReadOnlyInAClosedFolder", closedFolder, "c/ro", true},
                      TargetCase{"WritableInAClosedFolder", closedFolder, "c/rw", false},
                      TargetCase{"AWritableFile", writableFile, "t", false},
                      TargetCase{"ANewFile", openFolder, "new.csv", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveTargetDevice, ADeviceIsWrittenAsItIs) {
    EXPECT_EQ(errorOf([] { checkSaveTarget("/dev/null"); }), "(no error)");
}

} // namespace
