// Which file a name leads to, device names, and the clash of a run's files.

#include "common/devicename.h"
#include "common/fileclash.h"
#include "common/os/identity.h"
#include "common/os/paths.h"
#include "tests/support/errortext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A path and the device it stands for, spelled in capitals as windowsDeviceName returns it
// whatever the case of the input.
struct DeviceCase {
    const char* path;
    const char* device; // nullptr: an ordinary name
};

class DeviceName : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceName, FollowsTheWindowsRules) {
    const std::optional<std::string> device = windowsDeviceName(GetParam().path);
    // Both branches compare whole optionals, so a missing or unexpected device is reported as a
    // mismatch and no empty optional is read.
    if (GetParam().device)
        EXPECT_EQ(device, std::optional<std::string>(GetParam().device));
    else
        EXPECT_EQ(device, std::nullopt);
}

// The last component decides: "a/b/Prn" is PRN, while "aux/x.mod" is ordinary. What follows the
// first dot is ignored, and so are blanks before it, so "nul  .txt" is NUL. COM and LPT need
// exactly one digit after them, which makes "com10" and "com.mod" ordinary; the superscript two,
// \xC2\xB2 in UTF-8, counts as such a digit.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceName,
    ::testing::Values(DeviceCase{"CON", "CON"}, DeviceCase{"aux.mod", "AUX"},
                      DeviceCase{"Com1.tar.gz", "COM1"}, DeviceCase{"nul  .txt", "NUL"},
                      DeviceCase{"C:\\wyniki\\lpt9.csv", "LPT9"}, DeviceCase{"a/b/Prn", "PRN"},
                      DeviceCase{"C:aux", "AUX"}, DeviceCase{"COM1:", "COM1"},
                      DeviceCase{"com\xC2\xB2.mod", "COM\xC2\xB2"},
                      DeviceCase{"conout$", "CONOUT$"}, DeviceCase{"lpt0", "LPT0"},
                      DeviceCase{"console.mod", nullptr}, DeviceCase{"com10", nullptr},
                      DeviceCase{"com.mod", nullptr}, DeviceCase{"lpt", nullptr},
                      DeviceCase{"xaux.mod", nullptr}, DeviceCase{"aux\\transit.mod", nullptr},
                      DeviceCase{"aux/x.mod", nullptr}, DeviceCase{"", nullptr},
                      DeviceCase{"transit.mod", nullptr}),
    [](const auto& info) {
        // gtest wants unique names made of letters, digits and underscores. The index keeps them
        // unique once punctuation has become '_', and gives the empty path a name too: "n18_".
        std::string name = "n" + std::to_string(info.index) + "_";
        for (const char c : std::string(info.param.path))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Here the question is whether the prefix of the path leads to a device, not whether its last name
// is reserved.
struct DevicePathCase {
    const char* path;
    bool device;
};

class DevicePath : public ::testing::TestWithParam<DevicePathCase> {};

TEST_P(DevicePath, FollowsTheWindowsRules) {
    EXPECT_EQ(windowsDevicePath(GetParam().path), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DevicePath,
    ::testing::Values(DevicePathCase{"\\\\.\\PhysicalDrive0", true},
                      DevicePathCase{"\\\\.\\C:\\dane\\transit.mod", true},
                      DevicePathCase{"//./pipe/x", true},
                      DevicePathCase{"\\\\?\\GLOBALROOT\\Device\\Null", true},
                      DevicePathCase{"\\\\?\\globalroot/Device/Null", true},
                      DevicePathCase{"\\??\\PhysicalDrive0", true}, DevicePathCase{"\\\\?\\", true},
                      DevicePathCase{"\\\\?\\C:\\dane\\transit.mod", false},
                      DevicePathCase{"\\??\\c:\\dane\\transit.mod", false},
                      DevicePathCase{"\\\\?\\UNC\\serwer\\udzial\\transit.mod", false},
                      DevicePathCase{"\\\\?\\Volume{1b3b1146-4076-11e1-84aa-806e6f6e6963}\\a.mod",
                                     false},
                      DevicePathCase{"\\\\serwer\\udzial\\transit.mod", false},
                      DevicePathCase{"C:\\dane\\transit.mod", false},
                      DevicePathCase{"./transit.mod", false}, DevicePathCase{"", false}),
    [](const auto& info) { return "n" + std::to_string(info.index); });

TEST(DeviceNameRefusal, ForAFolderAlsoATrailingDotOrBlankWhereTheSystemDropsThem) {
    // The closing backslash is not part of the name, so the name judged is "mods. " with its dot
    // and blank. The message quotes it whole and then shows the "mods" that Windows would make of
    // it.
    const std::optional<std::string> refusal = folderNameRefusal("wyniki\\mods. \\");
    if (os::reservesDeviceNames())
        EXPECT_EQ(refusal, "nazwa 'mods. ' kończy się kropką lub spacją, które Windows pomija w "
                           "nazwie folderu (folder nazywałby się 'mods')");
    else
        EXPECT_EQ(refusal, std::nullopt);
    // ".." ends in a dot but leads to the parent folder, so it passes; a dot inside a name, as in
    // "mods.d", does no harm either.
    EXPECT_EQ(folderNameRefusal("wyniki/.."), std::nullopt);
    EXPECT_EQ(folderNameRefusal("wyniki/mods.d"), std::nullopt);
    // A file keeps its name: the system writes it without them, as any
    // program's.
    EXPECT_EQ(deviceNameRefusal("wyniki/transit.mod."), std::nullopt);
}

TEST(DeviceNameRefusal, OnlyWhereTheSystemKeepsTheNames) {
    // The message quotes the name as given, "Aux.mod", and the device in capitals. The text is
    // kept because the thrown error below has to end with it.
    const std::optional<std::string> refusal = deviceNameRefusal("wyniki/Aux.mod");
    if (os::reservesDeviceNames())
        EXPECT_EQ(refusal, "nazwa 'Aux.mod' oznacza w systemie Windows urządzenie AUX, a nie plik "
                           "(Windows zastrzega ją w każdym folderze i z każdym rozszerzeniem)");
    else
        EXPECT_EQ(refusal, std::nullopt);
    EXPECT_EQ(deviceNameRefusal("wyniki/transit.mod"), std::nullopt);

    // What a save chosen in a dialog meets.
    const std::string thrown = errorOf([] { refuseDeviceName("wyniki/Aux.mod"); });
    // The error wraps the same refusal text behind the full path of the file. The optional is read
    // only in this branch, where the check above expects it to hold a message.
    if (os::reservesDeviceNames())
        EXPECT_EQ(thrown, "Nie można zapisać pliku \"" + os::fullPath("wyniki/Aux.mod") +
                              "\": " + *refusal);
    else
        EXPECT_EQ(thrown, "(no error)");
    EXPECT_EQ(errorOf([] { refuseDeviceName("wyniki/transit.mod"); }), "(no error)");
}

// Two files side by side and an empty folder a/b, which serves for detours through ".." and for a
// second name of f.mod. The clash tests start from the same tree.
class FileKeys : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        fs::create_directories(mDir / "a" / "b");
        writeFileBytes(path("a/f.mod"), "x");
        writeFileBytes(path("a/g.mod"), "y");
    }
};

// For a file that exists, the key is the identity of the file itself and the rest is empty, so the
// spelling of the path has no part in the comparison.
TEST_F(FileKeys, EveryNameOfOneFileGivesOneKey) {
    const FileKey key = fileKey(path("a/f.mod"));
    ASSERT_TRUE(key.found);
    EXPECT_EQ(key.rest, "");
    EXPECT_EQ(fileKey(path("a/./f.mod")), key);
    EXPECT_EQ(fileKey(path("a/b/../f.mod")), key);
    // A hard link is a second, equal name of the file in another folder. No tidying of the path
    // text could bring the two together; the file's identity does.
    fs::create_hard_link(mDir / "a/f.mod", mDir / "a/b/hard.mod");
    EXPECT_EQ(fileKey(path("a/b/hard.mod")), key);
    enterFolder();
    EXPECT_EQ(fileKey("a/f.mod"), key);

    // The key must also tell things apart: a neighbour in the same folder, and the folder from the
    // file in it.
    EXPECT_NE(fileKey(path("a/g.mod")), key);
    EXPECT_NE(fileKey(path("a")), key);
}

TEST_F(FileKeys, NamesOfFilesStillToBeMadeMeetInTheirNearestFolder) {
    const FileKey key = fileKey(path("a/new.mod"));
    ASSERT_TRUE(key.found);
    // A file still to be made has no identity, so the key takes that of the nearest folder that
    // exists and keeps the remaining name in rest.
    EXPECT_EQ(key.found, os::fileIdentity(path("a")));
    EXPECT_EQ(fileKey(path("a/b/../new.mod")), key);
    EXPECT_EQ(fileKey(path("a/./new.mod")), key);
    // Through folders that do not exist and back out of them.
    EXPECT_EQ(fileKey(path("a/nowy/../new.mod")), key);
    EXPECT_EQ(fileKey(path("nowy/../a/new.mod")), key);
    EXPECT_NE(fileKey(path("a/b/new.mod")), key);
    EXPECT_NE(fileKey(path("a/other.mod")), key);

    // Folders that do not exist yet are part of the name.
    const FileKey deeper = fileKey(path("a/nowy/x.csv"));
    // The folder nowy is missing, so the search stops at a and both nowy and x.csv belong to the
    // rest. That is why a/inny/x.csv differs although its key starts from the same folder.
    EXPECT_EQ(deeper.found, os::fileIdentity(path("a")));
    EXPECT_EQ(fileKey(path("a/nowy/./x.csv")), deeper);
    EXPECT_NE(fileKey(path("a/inny/x.csv")), deeper);
}

FileUse reads(const std::string& path, const std::string& role) {
    return {path, role, false};
}
// The plural flag picks the verb form in the message: "moduł nadpisałby", but "próbki
// nadpisałyby".
FileUse writes(const std::string& path, const std::string& role, bool plural = false) {
    return {path, role, true, plural};
}

class Clashes : public FileKeys {};

// Reading one file twice overwrites nothing, so it is no clash. The two outputs called new.mod lie
// in different folders and do not meet.
TEST_F(Clashes, NoneAmongDistinctFilesAndRepeatedInputs) {
    EXPECT_EQ(fileUseClash({}), std::nullopt);
    EXPECT_EQ(fileUseClash({reads(path("a/f.mod"), "szablon"), reads(path("a/f.mod"), "szablon"),
                            writes(path("a/new.mod"), "moduł"), writes(path("a/b/new.mod"), "m2")}),
              std::nullopt);
}

TEST_F(Clashes, TheEarliestPairIsToldAndOutputsMeetingComeFirst) {
    // Counting from 0, the pairs that meet are (0,1), (2,5) and (3,4). The first is an output on
    // an input, so it waits. Of the other two, (2,5) wins because its earlier member comes first,
    // although entry 4 stands before entry 5.
    const std::vector<FileUse> uses{
        reads(path("a/f.mod"), "szablon"),           writes(path("a/b/../f.mod"), "moduł 1"),
        writes(path("a/x.mod"), "moduł 2"),          writes(path("a/y.csv"), "próbki 2", true),
        writes(path("a/./y.csv"), "próbki 3", true), writes(path("a/x.mod"), "moduł 3"),
    };
    // The outputs of 2 and 3 meet twice; the pair (moduł 2, moduł 3) comes
    // first in the list, and it is told before the template overwritten.
    EXPECT_EQ(fileUseClash(uses), "moduł 2 i moduł 3 trafiłyby do tego samego pliku '" +
                                      path("a/x.mod") + "'; niczego nie zapisano");

    // Output 1 meets input 3, and output 2 meets input 0. The order of the outputs decides, so the
    // module is told first, even though the input of the other pair heads the list. An input
    // listed after the output that would overwrite it counts as well.
    const std::vector<FileUse> onInputs{
        reads(path("a/g.mod"), "plik wyników"),
        writes(path("a/f.mod"), "moduł"),
        writes(path("a/./g.mod"), "próbki", true),
        reads(path("a/b/../f.mod"), "szablon"),
    };
    EXPECT_EQ(fileUseClash(onInputs),
              "moduł nadpisałby szablon '" + path("a/b/../f.mod") + "'; niczego nie zapisano");
    // The message shows the path as the input spells it, a/g.mod, and not the a/./g.mod of the
    // output.
    EXPECT_EQ(fileUseClash({onInputs[0], onInputs[2]}),
              "próbki nadpisałyby plik wyników '" + path("a/g.mod") + "'; niczego nie zapisano");
}

TEST_F(Clashes, AnOutputNamedAfterADeviceIsRefusedOnlyWhereItIsOne) {
    // The two outputs do not meet each other, so a message can come only from the name COM1.csv.
    // Its refusal quotes the last component alone, which is why the expected text can be built
    // from the bare name.
    const std::optional<std::string> clash = fileUseClash(
        {writes(path("a/x.mod"), "moduł"), writes(path("a/COM1.csv"), "próbki", true)});
    if (os::reservesDeviceNames())
        EXPECT_EQ(clash, "próbki: " + *deviceNameRefusal("COM1.csv") + "; niczego nie zapisano");
    else
        EXPECT_EQ(clash, std::nullopt);
}

} // namespace
