// The converter on Windows: one file by any spelling of its name, the
// device names Windows keeps in every folder, and the habits of its
// command line ("/?", one separator in printed paths).

#include "common/os/paths.h"
#include "tests/results/cli/batchconvertfixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace batchconvert_test;

class WindowsConvert : public BatchConvert {
protected:
    // The folder every case runs in: FT01.F85 and pusty.mod, and a
    // results file with a long name.
    void SetUp() override {
        BatchConvert::SetUp();
        writeCase(".", threePoints());
        writeFileBytes(path("wyniki pomiarow stacji.F85"), threePoints());
        enterFolder();
    }
    void TearDown() override {
        if (!mLink.empty())
            RemoveDirectoryW(mLink.c_str());
        BatchConvert::TearDown();
    }

    // Every file under the folder with its bytes.
    std::vector<std::string> contents() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(mDir)) {
            const std::u8string name = fs::relative(entry.path(), mDir).generic_u8string();
            all.push_back(std::string(name.begin(), name.end()) + "=" +
                          (entry.is_regular_file() ? readFileBytes(entry.path()) : ""));
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    // A link to the folder, made beside it by a case that needs one.
    fs::path mLink;
};

// "@" stands for the folder's full path, "~" for the short name of the long
// results file, "%" for a link to FT01.F85, "&" for a link to the folder.
struct SpellingCase {
    const char* name;
    std::vector<std::string> args;
};

class Spelling : public WindowsConvert, public ::testing::WithParamInterface<SpellingCase> {};

std::wstring shortNameOf(const fs::path& file) {
    std::wstring buffer(MAX_PATH, L'\0');
    const DWORD n = GetShortPathNameW(file.c_str(), buffer.data(), MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    buffer.resize(n);
    return buffer;
}

// Whether a link made for a case leads to the results file: Wine answers
// success and makes a link that leads nowhere.
bool leadsToResults(const fs::path& link) {
    std::ifstream in(link, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return bytes == threePoints();
}

TEST_P(Spelling, OfAnInputOrOfAnotherOutputIsRefused) {
    std::vector<std::string> args;
    for (std::string arg : GetParam().args) {
        if (arg == "~") {
            const std::wstring shortName = shortNameOf(mDir / L"wyniki pomiarow stacji.F85");
            if (shortName.empty() ||
                fs::path(shortName).filename() == L"wyniki pomiarow stacji.F85")
                GTEST_SKIP() << "this volume makes no short names";
            arg = os::fromPath(shortName);
        } else if (arg == "%") {
            if (!CreateSymbolicLinkW((mDir / L"link.F85").c_str(), (mDir / L"FT01.F85").c_str(),
                                     0) ||
                !leadsToResults(mDir / L"link.F85"))
                GTEST_SKIP() << "no link that leads to its file can be made here (Wine answers "
                                "success and makes none)";
            arg = path("link.F85");
        } else if (const std::size_t at = arg.find('&'); at != std::string::npos) {
            const fs::path link = mDir.parent_path() / (mDir.filename().wstring() + L"-link");
            const bool made =
                CreateSymbolicLinkW(link.c_str(), mDir.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
            if (made)
                mLink = link;
            if (!made || !leadsToResults(link / L"FT01.F85"))
                GTEST_SKIP() << "no link that leads to its folder can be made here (Wine answers "
                                "success and makes none)";
            arg.replace(at, 1, os::fromPath(link));
        } else if (const std::size_t at = arg.find('@'); at != std::string::npos) {
            arg.replace(at, 1, os::fromPath(mDir));
        }
        args.push_back(arg);
    }
    const std::vector<std::string> before = contents();

    EXPECT_EQ(run(args), 2) << mErr.str();
    EXPECT_EQ(mOut.str(), "");
    EXPECT_NE(mErr.str().find("; niczego nie zapisano\n"), std::string::npos) << mErr.str();
    EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Spelling,
    ::testing::Values(
        SpellingCase{"OtherCase", {"--output", "ft01.f85", "FT01.F85"}},
        SpellingCase{"TemplateInOtherCase",
                     {"--template", "PUSTY.MOD", "--output", "pusty.mod", "FT01.F85"}},
        SpellingCase{"LongPathForm", {"--output", "\\\\?\\@\\FT01.F85", "FT01.F85"}},
        SpellingCase{"DeviceNamespaceForm", {"--output", "\\\\.\\@\\FT01.F85", "FT01.F85"}},
        SpellingCase{"SamplesInOtherCase", {"FT01.F85", "--samples", "ft01.F85"}},
        SpellingCase{"TrailingDot", {"--output", "FT01.F85.", "FT01.F85"}},
        SpellingCase{"ShortName", {"--output", "~", "wyniki pomiarow stacji.F85"}},
        SpellingCase{"LinkToTheResults", {"--output", "%", "FT01.F85"}},
        SpellingCase{"LinkToTheFolder", {"--output", "&\\FT01.F85", "FT01.F85"}},
        SpellingCase{"TwoNewOutputs", {"FT01.F85", "--output", "OUT.MOD", "--samples", "out.mod"}},
        SpellingCase{"TwoNewOutputsThroughAMissingFolder",
                     {"--output", "brak\\..\\Nowy.mod", "--samples", "@\\NOWY.MOD", "FT01.F85"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows keeps these names for devices in every folder and with any
// extension: writing there would reach a serial port or a printer.
class DeviceOutput : public WindowsConvert,
                     public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(DeviceOutput, IsRefusedBeforeAnythingIsWritten) {
    const std::vector<std::string> before = contents();
    EXPECT_EQ(run(GetParam()), 2);
    EXPECT_EQ(mOut.str(), "");
    EXPECT_NE(mErr.str().find("oznacza w systemie Windows urządzenie "), std::string::npos)
        << mErr.str();
    EXPECT_NE(mErr.str().find("; niczego nie zapisano\n"), std::string::npos) << mErr.str();
    EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeviceOutput,
    ::testing::Values(std::vector<std::string>{"--output", "aux.mod", "FT01.F85"},
                      std::vector<std::string>{"--output", "AUX", "FT01.F85"},
                      std::vector<std::string>{"--output", "COM1", "FT01.F85"},
                      std::vector<std::string>{"--output", "com1.mod", "FT01.F85"},
                      std::vector<std::string>{"--output", "CON", "FT01.F85"},
                      std::vector<std::string>{"--output", "PRN", "FT01.F85"},
                      std::vector<std::string>{"--output", "LPT1", "FT01.F85"},
                      std::vector<std::string>{"--samples", "Nul.csv", "FT01.F85"},
                      std::vector<std::string>{"--output", "podfolder\\Aux.Mod", "FT01.F85"},
                      std::vector<std::string>{"--all-points", "AUX", "FT01.F85"},
                      std::vector<std::string>{"--all-points", "moduly\\Com1.d\\", "FT01.F85"}));

// A path into the device namespace, or one whose target is no file on a
// disk, reaches a device whatever its last name: refused as an output,
// while an input keeps the message of a file that cannot be read.
class DevicePathOutput : public WindowsConvert,
                         public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(DevicePathOutput, IsRefusedBeforeAnythingIsWritten) {
    const std::vector<std::string> before = contents();
    EXPECT_EQ(run(GetParam()), 2);
    EXPECT_EQ(mOut.str(), "");
    EXPECT_NE(mErr.str().find("' oznacza w systemie Windows urządzenie, a nie plik; niczego nie "
                              "zapisano\n"),
              std::string::npos)
        << mErr.str();
    EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DevicePathOutput,
    ::testing::Values(
        std::vector<std::string>{"--output", "\\\\?\\GLOBALROOT\\Device\\Null", "FT01.F85"},
        std::vector<std::string>{"--output", "//?/globalroot/Device/Null", "FT01.F85"},
        std::vector<std::string>{"--output", "\\\\.\\PhysicalDrive0", "FT01.F85"},
        std::vector<std::string>{"--samples", "\\\\.\\pipe\\velunor", "FT01.F85"},
        std::vector<std::string>{"--manifest", "\\??\\PhysicalDrive0", "FT01.F85"},
        std::vector<std::string>{"--all-points", "\\\\?\\GLOBALROOT\\Device\\Null\\", "FT01.F85"}));

TEST_F(WindowsConvert, APathWhoseTargetIsADeviceIsRefusedAsAnOutputOnly) {
    // Wine's drive Z: is the root of the Linux system, where /dev/null is a
    // character device.
    if (!fs::is_directory(L"Z:\\dev"))
        GTEST_SKIP() << "no drive Z: leads to the Linux root (not under Wine)";
    const std::vector<std::string> before = contents();
    EXPECT_EQ(run({"--output", "Z:\\dev\\null", "FT01.F85"}), 2);
    EXPECT_EQ(mErr.str(), "velunor-convert: moduł dla 'FT01.F85': ścieżka 'Z:\\dev\\null' "
                          "oznacza w systemie Windows urządzenie, a nie plik; niczego nie "
                          "zapisano\n");
    EXPECT_EQ(run({"--output", "Z:\\dev\\nowy\\..\\null", "FT01.F85"}), 2);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(run({"--template", "Z:\\dev\\null", "FT01.F85"}), 1);
    EXPECT_EQ(mErr.str().rfind("FT01.F85: Cannot open file \"Z:\\dev\\null\". ", 0), 0u)
        << mErr.str();
}

// Windows drops the dots and blanks that end a folder's name: the folder
// would be made under another name than the files saved into it.
class AFolderNameEndingInADotOrABlank
    : public WindowsConvert,
      public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(AFolderNameEndingInADotOrABlank, IsRefusedBeforeAnythingIsMade) {
    const std::vector<std::string> before = contents();
    EXPECT_EQ(run({"--all-points", GetParam().first, "FT01.F85"}), 2);
    EXPECT_EQ(mErr.str(), "velunor-convert: folder modułów wszystkich punktów: " +
                              GetParam().second + "; niczego nie zapisano\n");
    EXPECT_EQ(contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, AFolderNameEndingInADotOrABlank,
    ::testing::Values(
        std::pair<std::string, std::string>{"mods. ", "nazwa 'mods. ' kończy się kropką lub "
                                                      "spacją, które Windows pomija w nazwie "
                                                      "folderu (folder nazywałby się 'mods')"},
        std::pair<std::string, std::string>{"moduly\\mods.\\",
                                            "nazwa 'mods.' kończy się kropką lub spacją, które "
                                            "Windows pomija w nazwie folderu (folder nazywałby "
                                            "się 'mods')"},
        std::pair<std::string, std::string>{"mods ", "nazwa 'mods ' kończy się kropką lub "
                                                     "spacją, które Windows pomija w nazwie "
                                                     "folderu (folder nazywałby się 'mods')"}));

// Wine's network shares: the folder dosdevices\unc\SERVER\SHARE of its
// prefix is \\SERVER\SHARE. Every path of the record and of the messages
// keeps its "\\server\share" or "\\?\" form.
class NetworkAndLongPaths : public WindowsConvert,
                            public ::testing::WithParamInterface<std::vector<std::string>> {
protected:
    void SetUp() override {
        WindowsConvert::SetUp();
        const char* prefix = std::getenv("WINEPREFIX");
        if (prefix == nullptr ||
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr)
            GTEST_SKIP() << "not under Wine with a prefix of its own: no share to make";
        mServer = "velunor" + std::to_string(GetCurrentProcessId());
        mShareRoot =
            (os::toPath(std::string("Z:") + prefix) / "dosdevices" / "unc" / os::toPath(mServer))
                .make_preferred();
        writeFileBytes(mShareRoot / "udzial" / "FT01.F85", threePoints());
        writeFileBytes(mShareRoot / "udzial" / "pusty.mod", templateText(20));
    }
    void TearDown() override {
        std::error_code ignored;
        if (!mShareRoot.empty())
            fs::remove_all(mShareRoot, ignored);
        WindowsConvert::TearDown();
    }
    // "S" stands for the server, "@" for the scratch folder.
    std::string spelled(std::string text) const {
        for (std::size_t at; (at = text.find("\\S\\")) != std::string::npos;)
            text.replace(at + 1, 1, mServer);
        if (const std::size_t at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, os::fromPath(mDir));
        return text;
    }

    std::string mServer;
    fs::path mShareRoot;
};

TEST_P(NetworkAndLongPaths, KeepTheirFormInTheRecordAndTheMessages) {
    // The results file, the record, the first module.
    const std::string results = spelled(GetParam()[0]);
    const std::string record = spelled(GetParam()[1]);
    const std::string module = spelled(GetParam()[2]);
    const std::string where = record.substr(0, record.rfind('\\'));
    const bool all = GetParam()[1].ends_with("manifest.csv");
    const std::vector<std::string> args =
        all ? std::vector<std::string>{"--all-points", where, results}
            : std::vector<std::string>{"--manifest", record, "--output", module, results};
    ASSERT_EQ(run(args), 0) << mErr.str();
    // One conversion names its module; all points name the folder of theirs.
    EXPECT_NE(mOut.str().find(all ? "punkt) i zapis konwersji " + record
                                  : results + " → " + module + ": "),
              std::string::npos)
        << mOut.str();
    EXPECT_NE(mOut.str().find("zapis konwersji: " + record), std::string::npos) << mOut.str();

    const std::string text = readFileBytes(os::toPath(record));
    const std::size_t row = text.find("\r\n1;");
    ASSERT_NE(row, std::string::npos) << text;
    const std::string folder = results.substr(0, results.rfind('\\') + 1);
    const std::string line = text.substr(row + 2, text.find("\r\n", row + 2) - row - 2);
    EXPECT_EQ(line.rfind("1;" + results + ";", 0), 0u) << line;
    EXPECT_NE(line.find(";" + folder + "pusty.mod;"), std::string::npos) << line;
    EXPECT_NE(line.find(";" + module + ";"), std::string::npos) << line;

    // A file that is not there is named in the same form.
    const std::string missing = folder + "brak.F85";
    EXPECT_EQ(run({missing}), 1);
    EXPECT_EQ(mErr.str().rfind(missing + ": Cannot open file \"" + missing + "\". ", 0), 0u)
        << mErr.str();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NetworkAndLongPaths,
    ::testing::Values(
        std::vector<std::string>{"\\\\S\\udzial\\FT01.F85",
                                 "\\\\S\\udzial\\wszystkie\\manifest.csv",
                                 "\\\\S\\udzial\\wszystkie\\punkt-001\\transit.mod"},
        std::vector<std::string>{"\\\\S\\udzial\\FT01.F85", "\\\\S\\udzial\\zapis.csv",
                                 "\\\\S\\udzial\\m.mod"},
        std::vector<std::string>{"\\\\?\\@\\FT01.F85", "\\\\?\\@\\zapis.csv", "\\\\?\\@\\m.mod"},
        std::vector<std::string>{"\\\\?\\@\\FT01.F85", "\\\\?\\@\\wszystkie\\manifest.csv",
                                 "\\\\?\\@\\wszystkie\\punkt-001\\transit.mod"},
        std::vector<std::string>{"\\\\?\\UNC\\S\\udzial\\FT01.F85",
                                 "\\\\?\\UNC\\S\\udzial\\zapis.csv",
                                 "\\\\?\\UNC\\S\\udzial\\m.mod"}));

TEST_F(WindowsConvert, TheDeviceRefusalNamesTheOutputAndTheDevice) {
    EXPECT_EQ(run({"--output", "com1.mod", "FT01.F85"}), 2);
    EXPECT_EQ(mErr.str(), "velunor-convert: moduł dla 'FT01.F85': nazwa 'com1.mod' oznacza w "
                          "systemie Windows urządzenie COM1, a nie plik (Windows zastrzega ją w "
                          "każdym folderze i z każdym rozszerzeniem); niczego nie zapisano\n");
}

TEST_F(WindowsConvert, SlashQuestionMarkIsTheHelp) {
    EXPECT_EQ(run({"/?"}), 0);
    EXPECT_EQ(mOut.str().rfind("Użycie: velunor-convert [OPCJE] WYNIKI...\n", 0), 0u);
    EXPECT_EQ(mErr.str(), "");
    // After "--" it is a file name, as every argument there.
    EXPECT_EQ(run({"--", "/?"}), 1);
    EXPECT_EQ(mOut.str(), "");
}

TEST_F(WindowsConvert, PrintedPathsUseOneSeparator) {
    // Named as UTF-8 (a plain std::string is read in the 8-bit code page).
    writeFileBytes(mDir / os::toPath("zażółć gęślą/FT01.F85"), threePoints());
    writeFileBytes(mDir / os::toPath("zażółć gęślą/pusty.mod"), templateText(20));
    EXPECT_EQ(run({"--samples", "zażółć gęślą/x.csv", "zażółć gęślą/FT01.F85"}), 0) << mErr.str();
    EXPECT_EQ(mOut.str(), "zażółć gęślą\\FT01.F85 → zażółć gęślą\\transit.mod: próbki w module: 3; "
                          "próbki punktów 1–4: 3, 2, 3, 0; próbki CSV: zażółć gęślą\\x.csv\n");
}

} // namespace
