// The converter on Windows: one file by any spelling of its name, the
// device names Windows keeps in every folder, and the habits of its
// command line ("/?", one separator in printed paths).

#include "common/os.h"
#include "tests/results/cli/batchconvertfixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
