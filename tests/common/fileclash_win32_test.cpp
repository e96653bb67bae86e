// Names of one file on Windows: letter case, the "\\?\" form, and names of
// files still to be made; the look before a save of a read-only file.

#include "common/fileclash.h"
#include "common/os/identity.h"
#include "common/safefile.h"
#include "tests/support/errortext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class WindowsNames : public ScratchFolderTest {};

// The first group of names leads to an existing file and the second to one still to be made, where
// the name left over has to be compared without regard to case.
TEST_F(WindowsNames, EverySpellingOfAFileOrOfANewNameMeets) {
    writeFileIn("Wyniki/Transit.mod", "x");

    const FileKey file = fileKey(path("Wyniki/Transit.mod"));
    ASSERT_TRUE(file.found);
    EXPECT_EQ(fileKey(path("WYNIKI/transit.MOD")), file);
    EXPECT_EQ(fileKey("\\\\?\\" + path("Wyniki/Transit.mod")), file);
    // Windows drops a trailing dot when it opens a path in the ordinary form, so this name reaches
    // Transit.mod.
    EXPECT_EQ(fileKey(path("wyniki/Transit.mod.")), file);

    const FileKey fresh = fileKey(path("Wyniki/Nowy.mod"));
    // The folder is spelled in another case here, yet its identity is the same.
    EXPECT_EQ(fresh.found, os::fileIdentity(path("wyniki")));
    EXPECT_EQ(fileKey(path("WYNIKI/NOWY.MOD")), fresh);
    EXPECT_EQ(fileKey("\\\\?\\" + path("wyniki/nowy.mod")), fresh);
    // Polish letters fold too, as NTFS folds them.
    EXPECT_EQ(fileKey(path("Wyniki/\xC5\xBC\xC3\xB3\xC5\x82w.mod")),
              fileKey(path("Wyniki/\xC5\xBB\xC3\x93\xC5\x81W.MOD")));
    EXPECT_NE(fileKey(path("Wyniki/Inny.mod")), fresh);
}

TEST_F(WindowsNames, AReadOnlyFileIsRefusedBeforeTheSaveAsByIt) {
    writeFileBytes(path("ro.mod"), "x");
    SetFileAttributesW((mDir / "ro.mod").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string looked = errorOf([&] { checkSaveTarget(path("ro.mod")); });
    // Both calls must fail with one text. The comparison alone would also pass if neither failed,
    // so the next check rules that out.
    EXPECT_EQ(looked, errorOf([&] { saveFileSafely(path("ro.mod"), "y"); }));
    EXPECT_NE(looked, "(no error)");
    EXPECT_EQ(readFileBytes(mDir / "ro.mod"), "x");
    // DeleteFileW refuses a file with the read-only attribute, so it is taken off again before the
    // folder is cleared.
    SetFileAttributesW((mDir / "ro.mod").c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(errorOf([&] { checkSaveTarget(path("nodir/x.csv")); }),
              errorOf([&] { saveFileSafely(path("nodir/x.csv"), "y"); }));
    EXPECT_EQ(errorOf([&] { checkSaveTarget(path("new.csv")); }), "(no error)");
}

} // namespace
