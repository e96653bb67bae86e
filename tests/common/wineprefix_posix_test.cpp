/*
 * Checks how a Windows path is found inside a Wine prefix, how it is spelled there, and which
 * prefix is the default. The lookup tests build a small prefix in a scratch folder, since the
 * result depends on what is on disk. The spelling test uses folders that need not exist, and the
 * last fixture changes environment variables and puts them back.
 */
#include "common/wineprefix.h"
#include "tests/support/scratchfolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kBatchRunner = "C:\\Program Files\\SESSoftware 2006\\Sesbat.exe";

struct PrefixCase {
    const char* name;
    const char* file;    // made inside the prefix; nullptr: none
    bool fileIsFolder;   // made as a folder rather than a file
    const char* windows; // the path looked up
    const char* found;   // expected, relative to the prefix; nullptr: not found
};

void PrintTo(const PrefixCase& c, std::ostream* out) {
    *out << c.name;
}

// The scratch fixture is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class WinePrefix : public ScratchFolderTest, public testing::WithParamInterface<PrefixCase> {};

TEST_P(WinePrefix, FindsTheRunnerOnlyWhenItIsAFileThere) {
    const PrefixCase& c = GetParam();
    if (c.file != nullptr) {
        const fs::path made = mDir / c.file;
        // A folder case makes the whole path as folders, a file case only those above the file.
        fs::create_directories(c.fileIsFolder ? made : made.parent_path());
        if (!c.fileIsFolder)
            writeFileBytes(made.string(), "MZ");
    }
    const std::optional<fs::path> found = findInWinePrefix(mDir, c.windows);
    if (c.found == nullptr) {
        // The message after << is evaluated only on failure, when `found` does hold a path.
        EXPECT_FALSE(found) << *found;
        return;
    }
    ASSERT_TRUE(found);
    // The result keeps the spelling on disk, not that of the Windows path: see OtherCaseOnDisk.
    EXPECT_EQ(*found, mDir / c.found);
}

// In LeavesThePrefix and NoDrive the file does exist, directly in the prefix folder, so it is the
// form of the path that rules it out and not a missing file.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, WinePrefix,
    testing::Values(
        PrefixCase{"Installed", "drive_c/Program Files/SESSoftware 2006/Sesbat.exe", false,
                   kBatchRunner, "drive_c/Program Files/SESSoftware 2006/Sesbat.exe"},
        PrefixCase{"OtherCaseOnDisk", "drive_c/program files/SESSOFTWARE 2006/sesbat.EXE", false,
                   kBatchRunner, "drive_c/program files/SESSOFTWARE 2006/sesbat.EXE"},
        PrefixCase{"DoubledBackslashes", "drive_c/Program Files/SESSoftware 2006/Sesbat.exe", false,
                   "c:\\\\Program Files\\SESSoftware 2006\\\\Sesbat.exe",
                   "drive_c/Program Files/SESSoftware 2006/Sesbat.exe"},
        PrefixCase{"EmptyPrefix", nullptr, false, kBatchRunner, nullptr},
        PrefixCase{"FolderWithoutTheRunner", "drive_c/Program Files/SESSoftware 2006", true,
                   kBatchRunner, nullptr},
        PrefixCase{"AFolderOfTheRunnersName", "drive_c/Program Files/SESSoftware 2006/Sesbat.exe",
                   true, kBatchRunner, nullptr},
        PrefixCase{"OtherDrive", "drive_c/Program Files/SESSoftware 2006/Sesbat.exe", false,
                   "D:\\Program Files\\SESSoftware 2006\\Sesbat.exe", nullptr},
        PrefixCase{"LeavesThePrefix", "drive_c/../Sesbat.exe", false, "C:\\..\\Sesbat.exe",
                   nullptr},
        PrefixCase{"NoDrive", "Sesbat.exe", false, "Sesbat.exe", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

using RelativePrefix = ScratchFolderTest;

TEST_F(RelativePrefix, IsNotLookedIn) {
    fs::create_directories(mDir / "prefix/drive_c");
    // The file is there and the relative name leads to it from the new working directory, so only
    // the rule against relative prefixes can make the lookup fail.
    writeFileBytes(path("prefix/drive_c/Sesbat.exe"), "MZ");
    const fs::path start = fs::current_path();
    fs::current_path(mDir);
    EXPECT_FALSE(findInWinePrefix("prefix", "C:\\Sesbat.exe"));
    fs::current_path(start);
}

TEST(WinePrefixPath, IsSpelledAsTheWindowsPath) {
    EXPECT_EQ(pathInWinePrefix("/home/u/.wine", kBatchRunner),
              fs::path("/home/u/.wine/drive_c/Program Files/SESSoftware 2006/Sesbat.exe"));
    // A path without a drive has no place in the prefix and gives an empty path.
    EXPECT_EQ(pathInWinePrefix("/p", "Sesbat.exe"), fs::path());
}

// Restores the two variables the prefix is taken from.
class PrefixVariables : public testing::Test {
protected:
    void SetUp() override {
        save("WINEPREFIX", mPrefix);
        save("HOME", mHome);
    }
    void TearDown() override {
        restore("WINEPREFIX", mPrefix);
        restore("HOME", mHome);
    }
    // Leaves `into` empty when the variable is not set, which restore() takes as the sign to
    // remove it. The value is copied because a later setenv may invalidate the pointer from
    // getenv.
    static void save(const char* name, std::optional<std::string>& into) {
        if (const char* value = std::getenv(name))
            into = value;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> mPrefix;
    std::optional<std::string> mHome;
};

TEST_F(PrefixVariables, WinePrefixFirstThenTheHomeFolder) {
    ::setenv("HOME", "/home/u", 1);
    ::setenv("WINEPREFIX", "/srv/wine", 1);
    EXPECT_EQ(defaultWinePrefix(), fs::path("/srv/wine"));
    ::setenv("WINEPREFIX", "", 1);
    // An empty WINEPREFIX counts as one that is not set.
    EXPECT_EQ(defaultWinePrefix(), fs::path("/home/u/.wine"));
    ::unsetenv("WINEPREFIX");
    EXPECT_EQ(defaultWinePrefix(), fs::path("/home/u/.wine"));
    ::unsetenv("HOME");
    // With neither variable there is no default, and the path is empty.
    EXPECT_EQ(defaultWinePrefix(), fs::path());
}

} // namespace
