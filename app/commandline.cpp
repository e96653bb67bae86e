#include "app/commandline.h"

#include "common/os.h"
#include "common/versiontext.h"

#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kHelp =
    "Użycie: velunor [--help | --version]\n"
    "Kreator w czterech krokach łączący FFTSES z pakietu CDEGS z programem EMTP-ATP:\n"
    "przygotowuje plik wejściowy FFTSES z poleceniami odczytu GPR przewodu dla\n"
    "wybranych punktów, przekształca plik wyników FFTSES (FT*.F85) w moduł EMTP-ATP\n"
    "\"transit.mod\", rysuje wykresy czterech punktów, pokazuje i zapisuje moduł,\n"
    "a na koniec uruchamia program wsadowy Sesbat.exe.\n"
    "\n"
    "Program nie ma innych opcji: pliki wybiera się w jego oknach.\n"
    "Wiele plików wyników naraz przekształca bez okien program velunor-convert\n"
    "(zob. velunor-convert --help).\n"
    "\n"
    "Opcje:\n"
    "  -h, --help  pokaż tę pomoc i zakończ\n"
    "  --version   pokaż wersję programu i zakończ\n";

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

DisplayEnvironment DisplayEnvironment::ofProcess() {
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            os::desktopNeedsDisplayVariable()};
}

std::optional<EarlyAnswer> answerBeforeWindows(const std::vector<std::string>& args,
                                               const DisplayEnvironment& environment) {
    if (!args.empty()) {
        const std::string& arg = args.front();
        if (arg == "--help" || arg == "-h")
            return EarlyAnswer{0, std::string(kHelp), {}};
        if (arg == "--version")
            return EarlyAnswer{0, versionText("velunor"), {}};
        if (!arg.empty() && arg.front() != '-')
            return EarlyAnswer{2,
                               {},
                               "velunor: nie można otworzyć pliku '" + arg +
                                   "' podanego przy uruchomieniu: program otwiera pliki "
                                   "w swoich oknach; uruchom go bez argumentów\n"};
        return EarlyAnswer{2,
                           {},
                           "velunor: nieznany argument '" + arg +
                               "'; program przyjmuje tylko --help i --version\n"};
    }

    // Qt aborts when its platform cannot reach a display; say it in one line
    // before that.
    const bool defaultPlatform = environment.qpaPlatform.empty();
    const bool needsX = (defaultPlatform && environment.defaultPlatformNeedsDisplay) ||
                        environment.qpaPlatform == "xcb";
    const bool hasDisplay =
        !environment.display.empty() || (defaultPlatform && !environment.waylandDisplay.empty());
    if (needsX && !hasDisplay)
        return EarlyAnswer{
            1,
            {},
            "velunor: nie można otworzyć okna: brak ekranu (zmienna DISPLAY nie jest ustawiona)\n"};
    return std::nullopt;
}
