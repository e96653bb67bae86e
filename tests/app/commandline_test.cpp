#include "app/commandline.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

const DisplayEnvironment kX11{"", ":0", "", true};

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* outStart; // standard output begins with this
    const char* err;      // standard error, whole
};

void PrintTo(const ArgsCase& c, std::ostream* out) {
    *out << c.name;
}

class Arguments : public testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, AreAnsweredWithoutAWindow) {
    const ArgsCase& c = GetParam();
    // No display at all: the answer must not need one.
    const auto answer = answerBeforeWindows(c.args, DisplayEnvironment{});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->out.rfind(c.outStart, 0), 0u) << answer->out;
    EXPECT_EQ(answer->err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Arguments,
    testing::Values(
        ArgsCase{"Version",
                 {"--version"},
                 0,
                 "velunor " VELUNOR_VERSION "\nLicencja GPL-3.0-or-later: ",
                 ""},
        ArgsCase{"Help", {"--help"}, 0, "Użycie: velunor [--help | --version]\n", ""},
        ArgsCase{"ShortHelp", {"-h"}, 0, "Użycie: velunor", ""},
        ArgsCase{"FirstArgumentDecides", {"--help", "--bogus"}, 0, "Użycie: velunor", ""},
        ArgsCase{"UnknownOption",
                 {"--fast"},
                 2,
                 "",
                 "velunor: nieznany argument '--fast'; program przyjmuje tylko --help i "
                 "--version\n"},
        // A results file dropped on the program is refused in words, not by
        // silence or as an unknown option.
        ArgsCase{"AFileName",
                 {"FT01.F85", "--help"},
                 2,
                 "",
                 "velunor: nie można otworzyć pliku 'FT01.F85' podanego przy uruchomieniu: "
                 "program otwiera pliki w swoich oknach; uruchom go bez argumentów\n"},
        ArgsCase{"AWindowsPath",
                 {"C:\\Dane\\FT01.F85"},
                 2,
                 "",
                 "velunor: nie można otworzyć pliku 'C:\\Dane\\FT01.F85' podanego przy "
                 "uruchomieniu: program otwiera pliki w swoich oknach; uruchom go bez "
                 "argumentów\n"},
        ArgsCase{"ADash",
                 {"-"},
                 2,
                 "",
                 "velunor: nieznany argument '-'; program przyjmuje tylko --help i --version\n"},
        ArgsCase{"EmptyArgument",
                 {""},
                 2,
                 "",
                 "velunor: nieznany argument ''; program przyjmuje tylko --help i --version\n"},
        ArgsCase{"VersionWithAValue",
                 {"--version=1"},
                 2,
                 "",
                 "velunor: nieznany argument '--version=1'; program przyjmuje tylko --help i "
                 "--version\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Arguments, HelpNamesTheBatchConverterAndEndsWithALineBreak) {
    const auto answer = answerBeforeWindows({"--help"}, kX11);
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->out.find("velunor-convert"), std::string::npos);
    EXPECT_EQ(answer->out.back(), '\n');
}

struct DisplayCase {
    const char* name;
    DisplayEnvironment environment;
    bool runsWizard;
};

void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.name;
}

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, DecidesWhetherTheWizardCanOpenAWindow) {
    const auto answer = answerBeforeWindows({}, GetParam().environment);
    if (GetParam().runsWizard) {
        EXPECT_FALSE(answer) << answer->err;
        return;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 1);
    EXPECT_EQ(answer->out, "");
    EXPECT_EQ(answer->err, "velunor: nie można otworzyć okna: brak ekranu (zmienna DISPLAY nie "
                           "jest ustawiona)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Display,
    testing::Values(DisplayCase{"X11", kX11, true},
                    DisplayCase{"Wayland", {"", "", "wayland-0", true}, true},
                    DisplayCase{"Nothing", {}, false},
                    DisplayCase{"Offscreen", {"offscreen", "", "", true}, true},
                    DisplayCase{"WaylandChosen", {"wayland", "", "", true}, true},
                    DisplayCase{"XcbChosenWithDisplay", {"xcb", ":1", "", true}, true},
                    DisplayCase{"XcbChosenWithoutDisplay", {"xcb", "", "", true}, false},
                    DisplayCase{"XcbChosenOnlyWaylandThere", {"xcb", "", "wayland-0", true}, false},
                    // The Windows desktop needs no display variable; X11 under
                    // Windows still does.
                    DisplayCase{"WindowsDesktop", {"", "", "", false}, true},
                    DisplayCase{"WindowsXcbWithoutDisplay", {"xcb", "", "", false}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
