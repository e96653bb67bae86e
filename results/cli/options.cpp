/*
 * Turns the argument list into one Options value in a single pass from left to right, then checks
 * which options may stand together. A call that asks for help or the version is answered on the
 * given stream and yields no options. Each refusal here is a thrown UsageError, so no partly
 * filled Options reaches the caller. Checks that need the number of results files or a pair of
 * options wait until the pass is over, which makes the order of the arguments irrelevant to them.
 */
#include "results/cli/options.h"

#include "common/apptext.h"
#include "common/os/console.h"
#include "common/versiontext.h"
#include "results/atp/timestep.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <ostream>
#include <system_error>
#include <utility>

namespace {

// The option names stand here as plain text and again as literals in parseArgs and the lists of
// clashing options, so adding or renaming one means changing each place.
constexpr std::string_view kHelp =
    "Użycie: velunor-convert [OPCJE] WYNIKI...\n"
    "Przekształca pliki wyników programu FFTSES (FT*.F85) w pliki modułu EMTP-ATP\n"
    "tak samo jak okno wyników kreatora Velunor.\n"
    "\n"
    "Szablonem modułu jest \"pusty.mod\" obok każdego pliku wyników, a moduł\n"
    "zapisywany jest jako \"transit.mod\" obok niego.\n"
    "\n"
    "Opcje:\n"
    "  --template PLIK  szablon modułu dla wszystkich plików wyników\n"
    "  --output PLIK    zapisz moduł do PLIKU (tylko z jednym plikiem wyników)\n"
    "  --samples PLIK   zapisz też próbki czterech pierwszych punktów jako CSV,\n"
    "                   po jednej kolumnie na punkt (tylko z jednym plikiem wyników)\n"
    "  --point N        zapisz w module serię punktu N zamiast pierwszego (N od 1)\n"
    "  --all-points FOLDER\n"
    "                   zapisz moduły wszystkich punktów jednego pliku wyników:\n"
    "                   FOLDER/punkt-001/transit.mod, ... i FOLDER/manifest.csv\n"
    "  --time-step SEKUNDY\n"
    "                   krok czasowy serii FFTSES (np. 1e-7); bez niego krok z deklaracji\n"
    "                   \"DATA dtc {dflt: ...}\" szablonu, jeśli ją ma\n"
    "  --comtrade BAZA  zapisz też serię punktu (--point, domyślnie 1) w formacie\n"
    "                   COMTRADE: BAZA.cfg i BAZA.dat (wymaga kroku czasowego)\n"
    "  --atp-csv PLIK   zapisz zmienne pliku ATP (.pl4) lub COMTRADE (.cfg) podanego\n"
    "                   zamiast pliku wyników jako CSV: kolumna t [s], potem zmienne\n"
    "  --manifest PLIK  zapisz też zapis konwersji (pliki, rozmiar, SHA-256, próbki)\n"
    "                   jako CSV z separatorem \";\" (tylko z jednym plikiem wyników)\n"
    "  -h, --help       pokaż tę pomoc i zakończ (w systemie Windows także /?)\n"
    "  --version        pokaż wersję programu i zakończ\n"
    "  --               dalsze argumenty są plikami wyników\n"
    "\n"
    "Przed zapisem program sprawdza, czy żadne dwa zapisywane pliki nie są tym\n"
    "samym plikiem i czy żaden z nich nie jest plikiem, który program czyta, także\n"
    "pod inną nazwą (dowiązanie, inny zapis ścieżki, w systemie Windows inna\n"
    "wielkość liter); w systemie Windows odrzuca też nazwy urządzeń (CON, AUX,\n"
    "NUL, COM1, LPT1...). Jeśli coś takiego znajdzie, nie zapisuje niczego.\n"
    "\n"
    "Kod wyjścia: 0 – wszystkie pliki przekształcone, 1 – co najmniej jeden plik\n"
    "(z --all-points: punkt) się nie udał, 2 – błędne wywołanie.\n"
    "\n"
    "Przykłady:\n"
    "  velunor-convert przypadek1/FT01.F85 przypadek2/FT01.F85\n"
    "      zapisuje \"transit.mod\" obok każdego z dwóch plików wyników\n"
    "  velunor-convert --template pusty.mod --output a.mod --samples a.csv FT01.F85\n"
    "      zapisuje moduł a.mod z szablonu pusty.mod i próbki do pliku a.csv\n"
    "  velunor-convert --all-points moduly FT01.F85\n"
    "      zapisuje moduł każdego punktu w moduly/punkt-NNN/transit.mod\n"
    "      i zapis konwersji w moduly/manifest.csv\n"
    "  velunor-convert --time-step 1e-7 --point 2 --comtrade punkt2 FT01.F85\n"
    "      zapisuje też punkt2.cfg i punkt2.dat z serią punktu 2\n"
    "  velunor-convert --atp-csv przebiegi.csv przypadek.pl4\n"
    "      zapisuje zmienne pliku przypadek.pl4 do przebiegi.csv\n";

// Like the two helpers below, this returns the error and leaves the throw to the check that calls
// it. Only the message is set, so pointToHelp keeps its default, true.
UsageError givenTwice(const std::string& name) {
    return {"opcję " + inQuotes(name) + " podano więcej niż raz"};
}

UsageError onlyWithOneResultsFile(const char* name) {
    return {"opcji " + inQuotes(name) + " można użyć tylko z jednym plikiem wyników"};
}

UsageError notTogether(const char* name, const char* other) {
    return {"opcji " + inQuotes(name) + " nie można łączyć z opcją " + inQuotes(other)};
}

// The value of the option in args[i]: after its "=", or the next argument
// (then i moves on to it).
std::string optionValue(const std::vector<std::string>& args, std::size_t& i, std::size_t equals,
                        const std::string& name, const char* needs) {
    // An "=" settles it even with nothing after it: "--output=" gives an empty text and leaves the
    // next argument alone.
    if (equals != std::string::npos)
        return args[i].substr(equals + 1);
    // The next argument is taken as it stands, even one that begins with "-": after "--output
    // --samples" the file name is "--samples". Moving i keeps the loop in parseArgs from reading
    // the value again as an argument of its own.
    if (i + 1 < args.size())
        return args[++i];
    throw UsageError{"opcja " + inQuotes(name) + " wymaga " + needs};
}

// A point number: decimal digits only, from 1 on.
int pointNumber(const std::string& text) {
    int point = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, point);
    // On overflow from_chars still moves past all the digits, so "99999999999" is called too
    // large, while "99999999999x" and "-99999999999" fall through to the general message. An empty
    // text gives a different error, so front() is not reached for it.
    if (error == std::errc::result_out_of_range && stop == end && text.front() != '-')
        throw UsageError{"numer punktu w opcji '--point' jest za duży: " + inQuotes(text) +
                         " (największy to " + std::to_string(std::numeric_limits<int>::max()) +
                         ")"};
    // The test for the end refuses "12x", where parsing succeeds but stops at the "x". A minus
    // sign parses, so "-3" is caught by the lower bound, as is "0"; "+5" is already an error for
    // from_chars.
    if (text.empty() || error != std::errc() || stop != end || point < 1)
        throw UsageError{"numer punktu w opcji '--point' musi być liczbą całkowitą od 1 wzwyż, "
                         "a nie " +
                         inQuotes(text)};
    return point;
}

// --atp-csv reads an ATP file, not a results file: the options of the
// module have nothing to do there.
void refuseWithAtpCsv(const Options& options) {
    // The caller has already refused an empty list, so past this check there is exactly one file.
    if (options.results.size() > 1)
        throw UsageError{"opcji '--atp-csv' można użyć tylko z jednym plikiem ATP"};
    // The first given option in the order of this list is named, whatever their order in the call.
    for (const auto& [given, option] :
         {std::pair{options.templatePath.has_value(), "--template"},
          std::pair{options.outputPath.has_value(), "--output"},
          std::pair{options.samplesPath.has_value(), "--samples"},
          std::pair{options.point.has_value(), "--point"},
          std::pair{options.manifestPath.has_value(), "--manifest"},
          std::pair{options.allPointsFolder.has_value(), "--all-points"},
          std::pair{options.timeStep.has_value(), "--time-step"},
          std::pair{options.comtradeBase.has_value(), "--comtrade"}})
        if (given)
            throw notTogether(option, "--atp-csv");
}

} // namespace

std::optional<Options> parseArgs(const std::vector<std::string>& args, std::ostream& out) {
    Options options;
    // Set by "--" and not cleared again, so that later arguments such as "-x.F85" or "--help" can
    // be file names.
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The system's own help switch ("/?" on Windows), unless it can only
        // be a file name.
        if (!onlyFiles && !os::helpSwitch().empty() && arg == os::helpSwitch()) {
            // Help ends the call at once: later arguments are not looked at, but a mistake in an
            // earlier one has already been thrown.
            out << kHelp;
            return std::nullopt;
        }
        // A lone "-" is a file name like any other.
        if (onlyFiles || arg.size() < 2 || arg.front() != '-') {
            // An empty argument gets here before "--" as well, because its size is below 2.
            if (arg.empty())
                throw UsageError{"pusta nazwa pliku wyników"};
            options.results.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return std::nullopt;
        }
        if (arg == "--version") {
            out << versionText(kProgram);
            return std::nullopt;
        }

        // Only the first "=" splits: "--output=a=b.mod" gives the name "--output" and the value
        // "a=b.mod". Without one, equals is npos and substr returns the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (name == "--point") {
            // Tested before the value is read, so a repeated option is reported as such even when
            // its second value is missing or wrong.
            if (options.point)
                throw givenTwice(name);
            options.point = pointNumber(optionValue(args, i, equals, name, "numeru punktu"));
            continue;
        }
        if (name == "--time-step") {
            if (options.timeStep)
                throw givenTwice(name);
            // The text is kept because a refusal is worded from it after parseTimeStep has given
            // no result.
            const std::string text = optionValue(args, i, equals, name, "liczby sekund");
            options.timeStep = parseTimeStep(text);
            if (!options.timeStep)
                throw UsageError{"opcja '--time-step': " + timeStepRefusal(text)};
            continue;
        }
        // The remaining options each store a plain text, so the branches only pick the field, and
        // the checks for repetition and an empty value are written once below.
        std::optional<std::string>* target = nullptr;
        if (name == "--template")
            target = &options.templatePath;
        else if (name == "--output")
            target = &options.outputPath;
        else if (name == "--samples")
            target = &options.samplesPath;
        else if (name == "--manifest")
            target = &options.manifestPath;
        else if (name == "--all-points")
            target = &options.allPointsFolder;
        else if (name == "--comtrade")
            target = &options.comtradeBase;
        else if (name == "--atp-csv")
            target = &options.atpCsvPath;
        else
            throw UsageError{"nieznana opcja " + inQuotes(arg)};

        if (target->has_value())
            throw givenTwice(name);
        *target = optionValue(args, i, equals, name,
                              target == &options.allPointsFolder ? "nazwy folderu" : "nazwy pliku");
        // Catches both "--output=" and an empty next argument.
        if (target->value().empty())
            throw UsageError{(target == &options.allPointsFolder ? "pusta nazwa folderu w opcji "
                                                                 : "pusta nazwa pliku w opcji ") +
                             inQuotes(name)};
    }

    if (options.results.empty())
        throw UsageError{"nie podano żadnego pliku wyników"};
    // Options that name a single output are refused for several results files, and this comes
    // before the --atp-csv check, so its message wins when both apply.
    if (options.outputPath && options.results.size() > 1)
        throw onlyWithOneResultsFile("--output");
    if (options.samplesPath && options.results.size() > 1)
        throw onlyWithOneResultsFile("--samples");
    if (options.manifestPath && options.results.size() > 1)
        throw onlyWithOneResultsFile("--manifest");
    if (options.comtradeBase && options.results.size() > 1)
        throw onlyWithOneResultsFile("--comtrade");
    if (options.comtradeBase && options.allPointsFolder)
        throw notTogether("--comtrade", "--all-points");
    // Runs before the --all-points checks, so a call with both options is refused as a clash with
    // --atp-csv.
    if (options.atpCsvPath)
        refuseWithAtpCsv(options);
    // --template and --time-step are not in the list below and stay allowed; --comtrade was
    // refused above.
    if (options.allPointsFolder) {
        if (options.results.size() > 1)
            throw onlyWithOneResultsFile("--all-points");
        // Each point has its module and the folder its record already.
        for (const auto& [given, option] :
             {std::pair{options.outputPath.has_value(), "--output"},
              std::pair{options.point.has_value(), "--point"},
              std::pair{options.samplesPath.has_value(), "--samples"},
              std::pair{options.manifestPath.has_value(), "--manifest"}})
            if (given)
                throw notTogether(option, "--all-points");
    }
    return options;
}
