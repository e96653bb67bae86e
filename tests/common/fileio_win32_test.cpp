// File behaviour that rests on Windows: UTF-16 names, the system's full
// paths and messages, file attributes, sharing, and starting a program.

#include "common/fileerror.h"
#include "common/linelist.h"
#include "common/os/files.h"
#include "common/os/folder.h"
#include "common/os/identity.h"
#include "common/os/paths.h"
#include "common/os/process.h"
#include "common/os/save.h"
#include "common/safefile.h"
#include "tests/common/joinedpaths.h"
#include "tests/support/filetest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Started by the program-start test as a copy of this test program: with
// VELUNOR_START_PROBE naming a folder, it waits (at most ten seconds) for
// "go" there, writes "done" and ends, before any test runs.
const bool kProbe = [] {
    const wchar_t* folder = _wgetenv(L"VELUNOR_START_PROBE");
    if (folder == nullptr)
        return false;
    const fs::path dir(folder);
    for (int wait = 0; wait < 1000 && !fs::exists(dir / "go"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    writeFileBytes(dir / "done", fs::exists(dir / "go") ? "started" : "not released");
    std::_Exit(0);
}();

// Started by the kill test as a copy of this test program: with
// VELUNOR_SAVE_LOOP naming a file, it saves 8 MiB to it again and again
// until it is killed.
const bool kSaveLoop = [] {
    const wchar_t* target = _wgetenv(L"VELUNOR_SAVE_LOOP");
    if (target == nullptr)
        return false;
    const std::string bytes(std::size_t{8} << 20, 'n');
    for (;;)
        saveFileSafely(os::fromPath(fs::path(target)), bytes);
}();

DWORD attributesOf(const fs::path& file) {
    return GetFileAttributesW(file.c_str());
}

TEST_F(FileTest, PolishNamesAreUtf8InsideAndUtf16OnDisk) {
    const std::string name = "zażółć gęślą jaźń.mod";
    const std::string file = os::fromPath(mDir) + "\\" + name;
    saveFileSafely(file, "line\r\n");
    // The name on disk, read back in UTF-16.
    EXPECT_TRUE(
        fs::exists(mDir / L"za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144.mod"));
    LineList lines;
    lines.loadFromFile(file);
    EXPECT_EQ(lines.text(), "line\r\n");

    const std::string missing = os::fromPath(mDir) + "\\brak pliku ąę.f05";
    try {
        lines.loadFromFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + missing + "\". " + systemErrorText(ERROR_FILE_NOT_FOUND));
    }
}

TEST(FullPath, IsTheSystemsFullPath) {
    const std::string here = os::fromPath(fs::current_path());
    EXPECT_EQ(os::fullPath("pusty.mod"), here + (here.back() == '\\' ? "" : "\\") + "pusty.mod");
    // A full path stays as it is: no working directory in front of "C:\".
    EXPECT_EQ(os::fullPath("C:\\dane\\transit.mod"), "C:\\dane\\transit.mod");
    EXPECT_EQ(os::fullPath("C:/dane/../wyniki/FT01.F85"), "C:\\wyniki\\FT01.F85");
}

// A network share and the long-path prefix keep their form (a "\\?\" path
// is taken by the system as written, so a "/" put into it would name
// nothing); one "\" between the parts, none doubled after a separator.
INSTANTIATE_TEST_SUITE_P(
    Forms, Joined,
    testing::Values(
        JoinCase{"drive", {"C:\\dane", "transit.mod"}, "C:\\dane\\transit.mod"},
        JoinCase{"trailingBackslash", {"C:\\dane\\", "transit.mod"}, "C:\\dane\\transit.mod"},
        JoinCase{"trailingSlash", {"C:/dane/", "transit.mod"}, "C:/dane/transit.mod"},
        JoinCase{"root", {"C:\\", "moduły", "transit.mod"}, "C:\\moduły\\transit.mod"},
        JoinCase{"share",
                 {"\\\\serwer\\udział", "punkt-001", "transit.mod"},
                 "\\\\serwer\\udział\\punkt-001\\transit.mod"},
        JoinCase{"shareTrailing",
                 {"\\\\serwer\\udział\\", "manifest.csv"},
                 "\\\\serwer\\udział\\manifest.csv"},
        JoinCase{"longPrefix",
                 {"\\\\?\\C:\\zażółć gęślą", "punkt-001", "transit.mod"},
                 "\\\\?\\C:\\zażółć gęślą\\punkt-001\\transit.mod"},
        JoinCase{"longShare",
                 {"\\\\?\\UNC\\serwer\\udział", "pusty.mod"},
                 "\\\\?\\UNC\\serwer\\udział\\pusty.mod"},
        JoinCase{"noFolder", {"", "pusty.mod"}, "pusty.mod"},
        JoinCase{"otherDrive", {"C:\\dane", "D:\\inne\\a.mod"}, "D:\\inne\\a.mod"}));

TEST_F(FileTest, AFolderWhoseNameEndsInADotOrABlankIsNotMadeUnderAnotherName) {
    for (const char* name : {"mods. ", "mods.", "mods ", "mods. \\"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(os::makeFolder(path(name)), ERROR_INVALID_NAME);
        EXPECT_EQ(entries(), 0u);
    }
    EXPECT_EQ(os::makeFolder(path("mods")), 0);
    EXPECT_EQ(os::makeFolder(path("mods\\..")), 0);
}

TEST(SystemErrorText, IsTheSystemsMessageWithoutItsEnding) {
    for (const DWORD code :
         {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_SHARING_VIOLATION}) {
        const std::string text = systemErrorText(static_cast<int>(code));
        ASSERT_FALSE(text.empty()) << code;
        // FormatMessageW ends its texts with a full stop and CR LF.
        EXPECT_EQ(std::string(". \r\n").find(text.back()), std::string::npos) << code;
    }
    EXPECT_NE(systemErrorText(ERROR_FILE_NOT_FOUND), systemErrorText(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, TheSavedFileIsNeitherHiddenNorTemporaryAndKeepsTheOldAttributes) {
    const fs::path fresh = mDir / "new.mod";
    saveFileSafely(os::fromPath(fresh), "new");
    const DWORD flags = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
    EXPECT_EQ(attributesOf(fresh) & flags, 0u);

    const fs::path kept = mDir / "transit.mod";
    writeFileBytes(os::fromPath(kept), "old");
    ASSERT_TRUE(SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM));
    saveFileSafely(os::fromPath(kept), "newer");
    EXPECT_EQ(readFileBytes(os::fromPath(kept)), "newer");
    EXPECT_EQ(attributesOf(kept) & (flags | FILE_ATTRIBUTE_SYSTEM), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(entries(), 2u) << "a temporary file was left behind";
}

TEST_F(FileTest, ATargetHeldOpenByAnotherProgramKeepsItsBytesAndNoTemporaryIsLeft) {
    const fs::path target = mDir / "transit.mod";
    writeFileBytes(os::fromPath(target), "earlier module");
    // Another program holding the file without sharing it for writing or
    // deleting, as an editor may.
    const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string message;
    try {
        saveFileSafely(os::fromPath(target), "new module");
    } catch (const UserError& e) {
        message = e.what();
    }
    CloseHandle(held);
    EXPECT_EQ(message.rfind("Cannot create file \"" + os::fromPath(target) + "\". ", 0), 0u)
        << message;
    EXPECT_EQ(readFileBytes(os::fromPath(target)), "earlier module");
    EXPECT_EQ(entries(), 1u) << "a temporary file was left behind";
}

// Written in place (no file can be made beside the target) where the size
// cannot be reserved: the reservation is made to fail through the seam.
struct InPlaceCase {
    const char* name;
    bool targetExists;
    DWORD reserveError;
    bool saved;
};

void PrintTo(const InPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveInPlace : public ClearsSaveFaults<FileTest>,
                    public testing::WithParamInterface<InPlaceCase> {};

TEST_P(SaveInPlace, WritesOnlyWhenTheWriteCanGoOnAndLeavesNothingOfItsOwnOtherwise) {
    const InPlaceCase& c = GetParam();
    const std::string target = path("FT01.mod");
    if (c.targetExists)
        writeFileBytes(target, "earlier");
    const std::string newBytes(100000, 'n');
    os::setSaveFaults({.noTemporary = true, .reserveError = static_cast<int>(c.reserveError)});
    std::string failure = "(no error)";
    try {
        saveFileSafely(target, newBytes);
    } catch (const StreamWriteError& e) {
        failure = std::string(e.what()) + " | " + systemErrorText(e.code());
    }
    os::setSaveFaults({});
    EXPECT_EQ(failure, c.saved ? std::string("(no error)")
                               : "Stream write error | " +
                                     systemErrorText(static_cast<int>(c.reserveError)));
    if (c.saved) {
        EXPECT_EQ(readFileBytes(target), newBytes);
    } else if (c.targetExists) {
        EXPECT_EQ(readFileBytes(target), "earlier");
    }
    EXPECT_EQ(entries(), c.saved || c.targetExists ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveInPlace,
    testing::Values(
        InPlaceCase{"NewTargetOnAFullDisk", false, ERROR_DISK_FULL, false},
        InPlaceCase{"ExistingTargetOnAFullDisk", true, ERROR_DISK_FULL, false},
        // Wine's answer: the volume's free space stands in for the reservation.
        InPlaceCase{"NewTargetWithoutReservation", false, ERROR_CALL_NOT_IMPLEMENTED, true},
        InPlaceCase{"ExistingTargetWithoutReservation", true, ERROR_CALL_NOT_IMPLEMENTED, true}),
    [](const testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

TEST_F(FileTest, ASaveUnderTheLongestNamesReplacesTheFile) {
    // 255 characters, and 255 bytes of UTF-8 in Polish letters (the longest
    // a Linux folder holds under Wine).
    for (const std::wstring& name :
         {std::wstring(255, L'm'), L"a" + std::wstring(127, L'\u017c')}) {
        const fs::path target = mDir / name;
        writeFileBytes(target, "earlier");
        saveFileSafely(os::fromPath(target), "new");
        EXPECT_EQ(readFileBytes(target), "new");
        EXPECT_EQ(entries(), 1u);
        fs::remove(target);
    }
}

TEST_F(FileTest, ASaveRemovesTheTemporariesOfItsTargetThatNoSaveHolds) {
    const fs::path target = mDir / "transit.mod";
    writeFileBytes(target, "earlier");
    // Named by the rule of the save's temporaries (FNV-1a of the UTF-8 name).
    std::uint32_t hash = 2166136261u;
    for (const char c : std::string("transit.mod"))
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    const auto temporary = [&](const char* letters) {
        return mDir / (std::string(".transit.mod.zapis-velunor.") + hex + "." + letters);
    };
    writeFileBytes(temporary("Ab12Cd"), "half a module");
    writeFileBytes(temporary("Ef34Gh"), "a module being written");
    writeFileBytes(temporary("too-long"), "a user's");
    // A save still running holds its temporary without sharing it.
    const HANDLE inUse = CreateFileW(temporary("Ef34Gh").c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    saveFileSafely(os::fromPath(target), "new");
    CloseHandle(inUse);
    EXPECT_EQ(readFileBytes(target), "new");
    EXPECT_FALSE(fs::exists(temporary("Ab12Cd")));
    EXPECT_TRUE(fs::exists(temporary("Ef34Gh")));
    EXPECT_TRUE(fs::exists(temporary("too-long")));
}

TEST_F(FileTest, ALoadedFileCanBeSavedOverAndRemovedWhileItsTextIsHeld) {
    // The input window holds the file it loaded and saves the rewrite over
    // it; another program may remove it meanwhile.
    const std::string file = path("przyklad.f05");
    writeFileBytes(file, "line one\r\nline two\r\n");
    LineList held;
    held.loadFromFile(file);
    saveFileSafely(file, "rewritten\r\n");
    EXPECT_EQ(readFileBytes(file), "rewritten\r\n");
    std::error_code error;
    EXPECT_TRUE(fs::remove(file, error)) << error.message();
    EXPECT_EQ(held.text(), "line one\r\nline two\r\n");
}

TEST_F(FileTest, APipeWhereAFileIsExpectedIsRefusedWithoutWaiting) {
    // A pipe with a server waiting: opening it connects at once, and
    // reading would wait for the server's bytes.
    auto pipeServer = [](const std::string& name) {
        return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
    };
    const std::string pipe = "\\\\.\\pipe\\velunor-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE forLoad = pipeServer(pipe + "-load");
    const HANDLE forSave = pipeServer(pipe + "-save");
    ASSERT_NE(forLoad, INVALID_HANDLE_VALUE);
    ASSERT_NE(forSave, INVALID_HANDLE_VALUE);
    LineList lines;
    const std::string loaded = errorOf([&] { lines.loadFromFile(pipe + "-load"); });
    const std::string saved = errorOf([&] { saveFileSafely(pipe + "-save", "bytes"); });
    CloseHandle(forLoad);
    CloseHandle(forSave);
    EXPECT_EQ(loaded,
              "Cannot open file \"" + pipe + "-load\". " + systemErrorText(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(saved,
              "Cannot create file \"" + pipe + "-save\". " + systemErrorText(ERROR_NOT_SUPPORTED));
}

TEST_F(FileTest, ASaveKilledAtAnyMomentLeavesTheEarlierOrTheNewFileAndTheNextSaveClearsUp) {
    const fs::path target = mDir / "transit.mod";
    const std::string earlier = "earlier module\r\n";
    const std::string newBytes(std::size_t{8} << 20, 'n');
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VELUNOR_SAVE_LOOP", target.c_str()));
    for (const DWORD delayMs : {150u, 200u, 300u, 450u, 700u}) {
        writeFileBytes(target, earlier);
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        Sleep(delayMs);
        TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        const std::string now = readFileBytes(target);
        EXPECT_TRUE(now == earlier || now == newBytes) << "after " << delayMs << " ms";
    }
    SetEnvironmentVariableW(L"VELUNOR_SAVE_LOOP", nullptr);
    saveFileSafely(os::fromPath(target), "last");
    EXPECT_EQ(readFileBytes(target), "last");
    EXPECT_EQ(entries(), 1u) << "a killed save's temporary was left";
}

TEST_F(FileTest, AProgramIsStartedWithoutWaitingForIt) {
    // A folder with blanks, as "C:\Program Files\...": the whole path names
    // the program.
    const fs::path folder = mDir / "Program Files" / "SES 2006";
    fs::create_directories(folder);
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const fs::path program = folder / "Sesbat.exe";
    fs::copy_file(self, program);

    ASSERT_TRUE(SetEnvironmentVariableW(L"VELUNOR_START_PROBE", folder.c_str()));
    os::startWindowsProgram(os::fromPath(program));
    SetEnvironmentVariableW(L"VELUNOR_START_PROBE", nullptr);
    // Had the start waited for the program, it would have ended by now.
    EXPECT_FALSE(fs::exists(folder / "done"));
    writeFileBytes(folder / "go", "");
    for (int wait = 0; wait < 3000 && !fs::exists(folder / "done"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFileBytes(folder / "done"), "started");
    // The finished program no longer holds its file.
    for (int wait = 0; wait < 500 && fs::exists(program); ++wait) {
        std::error_code ignored;
        fs::remove(program, ignored);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A drive's root held as the folder of a run (all points into E:\ of a
// memory stick): the root itself, whatever the current folder of that drive
// is, and what is made from it lies in the root.
class DriveRoot : public ::testing::TestWithParam<const char*> {};

TEST_P(DriveRoot, IsHeldAsTheRootAndWhatIsMadeFromItLiesThere) {
    wchar_t before[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    // "C:" alone would now be C:\users.
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\users"));
    os::Folder root;
    const os::ErrorCode opened = root.open(GetParam());
    const auto held = root.identity();
    SetCurrentDirectoryW(before);
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(held, os::fileIdentity("C:\\"));
    EXPECT_FALSE(root.gone());

    const std::string name = "velunor-root-" + std::to_string(GetCurrentProcessId());
    os::Folder child;
    ASSERT_EQ(root.openChild(name, false, child), 0);
    EXPECT_TRUE(fs::is_directory(fs::path("C:\\") / name));
    std::vector<std::string> names;
    EXPECT_EQ(root.list(names), 0);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    child = os::Folder();
    fs::remove(fs::path("C:\\") / name);
}

INSTANTIATE_TEST_SUITE_P(Forms, DriveRoot, ::testing::Values("C:\\", "C:/", "\\\\?\\C:\\"));

} // namespace
