/*
 * Decides from the arguments and a few environment variables whether the program answers with text
 * and ends, or goes on to open a window. answerBeforeWindows settles the arguments first and looks
 * at the display only when they leave a window to open. It relies on resultsFileArgument to tell a
 * file name from an option, and both take the starting position from firstFileArgument, so they
 * agree on where names begin. namesAtpFile sorts a name by its ending alone, without looking into
 * the file.
 */
#include "app/commandline.h"

#include "common/apptext.h"
#include "common/os/console.h"
#include "common/os/desktop.h"
#include "common/versiontext.h"

#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kHelp =
    "Użycie: velunor [--help | --version | WYNIKI]\n"
    "Kreator w czterech krokach łączący FFTSES z pakietu CDEGS z programem EMTP-ATP:\n"
    "przygotowuje plik wejściowy FFTSES z poleceniami odczytu GPR przewodu dla\n"
    "wybranych punktów, przekształca plik wyników FFTSES (FT*.F85) w moduł EMTP-ATP\n"
    "\"transit.mod\", rysuje wykresy czterech punktów, pokazuje i zapisuje moduł,\n"
    "a na koniec uruchamia program wsadowy Sesbat.exe.\n"
    "\n"
    "Z nazwą pliku wyników FFTSES (WYNIKI, np. FT01.F85) program otwiera od razu\n"
    "przeglądarkę punktów tego pliku, bez kreatora: listę wszystkich punktów,\n"
    "ich wykresy i zapis modułu z dowolnego punktu lub ze wszystkich naraz.\n"
    "Wiele plików wyników naraz przekształca bez okien program velunor-convert\n"
    "(zob. velunor-convert --help).\n"
    "Z plikiem wyników ATP (.pl4) albo nagraniem COMTRADE (.cfg) otwiera\n"
    "przeglądarkę z przebiegami tego pliku.\n"
    "\n"
    "Opcje:\n"
    "  -h, --help  pokaż tę pomoc i zakończ\n"
    "  --version   pokaż wersję programu i zakończ\n";

// std::getenv returns null for an unset variable, and a std::string must not be built from null.
// Unset and set-but-empty look alike to the callers.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

DisplayEnvironment DisplayEnvironment::ofProcess() {
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            os::desktopNeedsDisplayVariable()};
}

namespace {

bool isHelp(const std::string& arg) {
    // "/?" as well on Windows, where it cannot name a file.
    return arg == "--help" || arg == "-h" || (!os::helpSwitch().empty() && arg == os::helpSwitch());
}

// The arguments that can only be file names: those after a first "--", or
// else all.
std::size_t firstFileArgument(const std::vector<std::string>& args) {
    // The result is an index, 0 also for an empty list, so callers compare it with the size before
    // using it. For {"--", "--help"} it is 1, which makes "--help" a file name.
    return !args.empty() && args.front() == "--" ? 1 : 0;
}

} // namespace

std::optional<std::string> resultsFileArgument(const std::vector<std::string>& args) {
    const std::size_t first = firstFileArgument(args);
    // A lone "--" gives first = 1 with size 1 and stops here, before the read past the end. The
    // empty check also guarantees that front() below has a character to read.
    if (first >= args.size() || args[first].empty())
        return std::nullopt;
    // Applies only without a leading "--": "-a.F85" is refused, while {"--", "-a.F85"} passes as a
    // file name.
    if (first == 0 && (args.front().front() == '-' || isHelp(args.front())))
        return std::nullopt;
    return args[first];
}

bool namesAtpFile(const std::string& path) {
    const auto endsWith = [&path](std::string_view end) {
        if (path.size() < end.size())
            return false;
        // `end` must be in lower case, since only the path's letters A to Z are lowered. For
        // "a.PL4" the comparison starts at 5 - 4 + 0 = 1, the dot.
        for (std::size_t i = 0; i < end.size(); ++i) {
            const char c = path[path.size() - end.size() + i];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != end[i])
                return false;
        }
        return true;
    };
    return endsWith(".pl4") || endsWith(".cfg");
}

std::optional<EarlyAnswer> answerBeforeWindows(const std::vector<std::string>& args,
                                               const DisplayEnvironment& environment) {
    const std::size_t first = firstFileArgument(args);
    if (first < args.size()) {
        const std::string& arg = args[first];
        if (first == 0 && isHelp(arg))
            return EarlyAnswer{0, std::string(kHelp), {}};
        if (first == 0 && arg == "--version")
            return EarlyAnswer{0, versionText("velunor"), {}};
        // An empty argument is refused too and takes the else branch. A lone "--" never gets this
        // far and starts like no arguments.
        if (resultsFileArgument(args)) {
            // first + 1 counts the arguments up to and including the file, so after "--" two are
            // accepted and a third gives status 2.
            if (args.size() > first + 1)
                return EarlyAnswer{2,
                                   {},
                                   "velunor: podaj jeden plik wyników; wiele plików naraz "
                                   "przekształca velunor-convert\n"};
        } else {
            return EarlyAnswer{2,
                               {},
                               "velunor: nieznany argument " + inQuotes(arg) +
                                   "; program przyjmuje tylko --help, --version "
                                   "i nazwę pliku wyników\n"};
        }
    }

    // Qt aborts when its platform cannot reach a display; say it in one line
    // before that.
    const bool defaultPlatform = environment.qpaPlatform.empty();
    const bool needsX = (defaultPlatform && environment.defaultPlatformNeedsDisplay) ||
                        environment.qpaPlatform == "xcb";
    // WAYLAND_DISPLAY counts only while the platform is left to Qt: with "xcb" chosen and DISPLAY
    // empty, the start still ends with status 1.
    const bool hasDisplay =
        !environment.display.empty() || (defaultPlatform && !environment.waylandDisplay.empty());
    if (needsX && !hasDisplay)
        return EarlyAnswer{
            1,
            {},
            "velunor: nie można otworzyć okna: brak ekranu (zmienna DISPLAY nie jest ustawiona)\n"};
    return std::nullopt;
}
