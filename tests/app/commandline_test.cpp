/*
 * Calls answerBeforeWindows with argument lists and display environments and compares what comes
 * back: either an answer with an exit status and the texts for standard output and standard error,
 * or nothing, which lets a window open. Two tables drive the parameterised tests, one varying the
 * arguments without a display, the other varying the display without arguments. The plain tests
 * between them also ask resultsFileArgument which file the same arguments name, so that both
 * functions agree on what counts as a file.
 */
#include "app/commandline.h"
#include "common/os/console.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Going by the Display cases below, the fields are the chosen platform plugin, the X11 display,
// the Wayland display, and whether the desktop needs a display variable. With a display present,
// an answer can only come from the arguments.
const DisplayEnvironment kX11{"", ":0", "", true};

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    // 0 for help and version, 2 for refused arguments; 1, for a missing display, comes up in later
    // tests.
    int status;
    // An empty string begins any output, so such a row checks only status and err.
    const char* outStart; // standard output begins with this
    const char* err;      // standard error, whole
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArgsCase; without it a failing case is shown as raw bytes.
void PrintTo(const ArgsCase& c, std::ostream* out) {
    *out << c.name;
}

// The table's tests run as Calls/Arguments, so the plain TEST(Arguments, ...) cases can share the
// name without clashing over the fixture.
class Arguments : public testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, AreAnsweredWithoutAWindow) {
    const ArgsCase& c = GetParam();
    // No display at all: the answer must not need one.
    const auto answer = answerBeforeWindows(c.args, DisplayEnvironment{});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // rfind from position 0 tries only the start of the text, so a result of 0 means that out
    // begins with outStart.
    EXPECT_EQ(answer->out.rfind(c.outStart, 0), 0u) << answer->out;
    EXPECT_EQ(answer->err, c.err);
}

// The lambda supplies the last part of the test name, as in
// Calls/Arguments.AreAnsweredWithoutAWindow/Version, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, Arguments,
    testing::Values(
        ArgsCase{"Version",
                 {"--version"},
                 0,
                 "velunor " VELUNOR_VERSION "\nLicencja GPL-3.0-or-later: ",
                 ""},
        ArgsCase{"Help", {"--help"}, 0, "Użycie: velunor [--help | --version | WYNIKI]\n", ""},
        ArgsCase{"ShortHelp", {"-h"}, 0, "Użycie: velunor", ""},
        ArgsCase{"FirstArgumentDecides", {"--help", "--bogus"}, 0, "Użycie: velunor", ""},
        ArgsCase{"UnknownOption",
                 {"--fast"},
                 2,
                 "",
                 "velunor: nieznany argument '--fast'; program przyjmuje tylko --help, "
                 "--version i nazwę pliku wyników\n"},
        // A results file opens the viewer; more after it is refused.
        ArgsCase{"AFileAndMore",
                 {"FT01.F85", "--help"},
                 2,
                 "",
                 "velunor: podaj jeden plik wyników; wiele plików naraz przekształca "
                 "velunor-convert\n"},
        ArgsCase{"ADash",
                 {"-"},
                 2,
                 "",
                 "velunor: nieznany argument '-'; program przyjmuje tylko --help, --version i "
                 "nazwę pliku wyników\n"},
        ArgsCase{"EmptyArgument",
                 {""},
                 2,
                 "",
                 "velunor: nieznany argument ''; program przyjmuje tylko --help, --version i nazwę "
                 "pliku wyników\n"},
        ArgsCase{"VersionWithAValue",
                 {"--version=1"},
                 2,
                 "",
                 "velunor: nieznany argument '--version=1'; program przyjmuje tylko --help, "
                 "--version i nazwę pliku wyników\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A lone file name gets no answer under kX11; without a display it gets status 1, not the 2 of a
// refused argument.
TEST(Arguments, AResultsFileAloneOpensTheViewerWhereAWindowCanOpen) {
    for (const std::string file : {"FT01.F85", "C:\\Dane\\FT01.F85", "wyniki/ft02.f85"}) {
        EXPECT_FALSE(answerBeforeWindows({file}, kX11)) << file;
        EXPECT_EQ(resultsFileArgument({file}), file);
        // Without a display it fails as the wizard would.
        const auto answer = answerBeforeWindows({file}, DisplayEnvironment{});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 1);
    }
    // No arguments, an option, a bare dash and an empty name yield no file; the last two are also
    // refused in the table above.
    EXPECT_EQ(resultsFileArgument({}), std::nullopt);
    EXPECT_EQ(resultsFileArgument({"--version"}), std::nullopt);
    EXPECT_EQ(resultsFileArgument({"-"}), std::nullopt);
    EXPECT_EQ(resultsFileArgument({""}), std::nullopt);
}

// The last extension decides, in any letter case: WYNIK.PL4 counts, wynik.pl4.txt does not, and
// pl4 without a dot has no extension.
TEST(Arguments, AnAtpOutputOrAComtradeRecordingIsOpenedAsSuch) {
    for (const char* file :
         {"wynik.pl4", "C:\\ATP\\WYNIK.PL4", "nagranie.cfg", "rel/170900.CFG", "a.Pl4"})
        EXPECT_TRUE(namesAtpFile(file)) << file;
    for (const char* file : {"FT01.F85", "pl4", ".pl", "wynik.pl4.txt", "cfg.dat", ""})
        EXPECT_FALSE(namesAtpFile(file)) << file;
}

// "/?" asks for help where the system has that switch (Windows), and is a
// path elsewhere; after "--" every argument is a file name.
TEST(Arguments, TheSystemsHelpSwitchIsHelpAndAfterTwoDashesAllIsAFile) {
    // kX11 matters here: without a display, "/?" taken as a path would be answered with status 1
    // and look like a recognised switch.
    const auto help = answerBeforeWindows({"/?"}, kX11);
    if (os::helpSwitch().empty()) {
        EXPECT_FALSE(help);
        EXPECT_EQ(resultsFileArgument({"/?"}), "/?");
    } else {
        ASSERT_TRUE(help);
        EXPECT_EQ(help->status, 0);
        EXPECT_EQ(help->out.rfind("Użycie: velunor [--help | --version | WYNIKI]\n", 0), 0u);
        EXPECT_EQ(help->err, "");
        EXPECT_EQ(resultsFileArgument({"/?"}), std::nullopt);
    }
    // Only the first "--" is special, so {"--", "--"} names a file called "--".
    for (const std::string file : {"/?", "--help", "-h", "--version", "-", "--"}) {
        EXPECT_FALSE(answerBeforeWindows({"--", file}, kX11)) << file;
        EXPECT_EQ(resultsFileArgument({"--", file}), file);
    }
    // The dashes lift the meaning of options, not the limit of one file.
    const auto two = answerBeforeWindows({"--", "FT01.F85", "FT02.F85"}, kX11);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->status, 2);
    EXPECT_EQ(two->err.rfind("velunor: podaj jeden plik wyników; ", 0), 0u) << two->err;
    // "--" with nothing after it is no file: the wizard runs.
    EXPECT_FALSE(answerBeforeWindows({"--"}, kX11));
    EXPECT_EQ(resultsFileArgument({"--"}), std::nullopt);
}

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
        // The streamed part is evaluated only when the check fails, and then answer holds a value,
        // so reading err is valid.
        EXPECT_FALSE(answer) << answer->err;
        return;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 1);
    EXPECT_EQ(answer->out, "");
    EXPECT_EQ(answer->err, "velunor: nie można otworzyć okna: brak ekranu (zmienna DISPLAY nie "
                           "jest ustawiona)\n");
}

// A chosen plugin narrows what counts: with xcb only the X11 display helps, so wayland-0 does not
// save XcbChosenOnlyWaylandThere, while offscreen and wayland pass with both displays empty.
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
