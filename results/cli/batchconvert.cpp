#include "results/cli/batchconvert.h"

#include "common/apptext.h"
#include "common/os.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "common/versiontext.h"
#include "results/pointview.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "velunor-convert";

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
    "  -h, --help       pokaż tę pomoc i zakończ\n"
    "  --version        pokaż wersję programu i zakończ\n"
    "  --               dalsze argumenty są plikami wyników\n"
    "\n"
    "Przed zapisem program sprawdza, czy żadne dwa pliki wyników nie zapisałyby\n"
    "tego samego pliku modułu; jeśli tak, nie zapisuje niczego.\n"
    "\n"
    "Kod wyjścia: 0 – wszystkie pliki przekształcone, 1 – co najmniej jeden plik\n"
    "się nie udał, 2 – błędne wywołanie.\n"
    "\n"
    "Przykłady:\n"
    "  velunor-convert przypadek1/FT01.F85 przypadek2/FT01.F85\n"
    "      zapisuje \"transit.mod\" obok każdego z dwóch plików wyników\n"
    "  velunor-convert --template pusty.mod --output a.mod --samples a.csv FT01.F85\n"
    "      zapisuje moduł a.mod z szablonu pusty.mod i próbki do pliku a.csv\n";

struct Options {
    std::optional<std::string> templatePath;
    std::optional<std::string> outputPath;
    std::optional<std::string> samplesPath;
    // The series that fills the module; the first, as in the wizard.
    std::optional<int> point;
    std::vector<std::string> results;
};

// A wrong call: its Polish message, reported with a hint to --help.
struct UsageError {
    std::string message;
    // A clash of files is no mistake in the options, so help would not help.
    bool pointToHelp = true;
};

std::string inQuotes(std::string_view path) {
    return "'" + std::string(path) + "'";
}

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// A line for the terminal: the bytes a terminal takes as commands (C0 and
// C1 controls, DEL) are shown as \xNN, so that a name or a value read from a
// file cannot drive it. Everything else, Polish letters and 8-bit text from
// the files included, stays as it is.
std::string forTerminal(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    auto escape = [&](unsigned char c) {
        shown += "\\x";
        shown += kHex[c >> 4];
        shown += kHex[c & 0x0F];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c >= 0x80 ? utf8Length(text, i) : 1;
        if (c < 0x20 || c == 0x7F || (length == 0 && c < 0xA0)) {
            escape(c);
            ++i;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            escape(c);
            escape(static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            const std::size_t n = length == 0 ? 1 : length;
            shown.append(text.substr(i, n));
            i += n;
        }
    }
    return shown;
}

// The value of the option in args[i]: after its "=", or the next argument
// (then i moves on to it).
std::string optionValue(const std::vector<std::string>& args, std::size_t& i, std::size_t equals,
                        const std::string& name, const char* needs) {
    if (equals != std::string::npos)
        return args[i].substr(equals + 1);
    if (i + 1 < args.size())
        return args[++i];
    throw UsageError{"opcja " + inQuotes(name) + " wymaga " + needs};
}

// A point number: decimal digits only, from 1 on.
int pointNumber(const std::string& text) {
    int point = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, point);
    if (text.empty() || error != std::errc() || stop != end || point < 1)
        throw UsageError{"numer punktu w opcji '--point' musi być liczbą całkowitą od 1 wzwyż, "
                         "a nie " +
                         inQuotes(text)};
    return point;
}

// Parses the arguments; an empty result means --help or --version was
// answered and the call is over.
std::optional<Options> parseArgs(const std::vector<std::string>& args, std::ostream& out) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a file name like any other.
        if (onlyFiles || arg.size() < 2 || arg.front() != '-') {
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

        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (name == "--point") {
            if (options.point)
                throw UsageError{"opcję " + inQuotes(name) + " podano więcej niż raz"};
            options.point = pointNumber(optionValue(args, i, equals, name, "numeru punktu"));
            continue;
        }
        std::optional<std::string>* target = nullptr;
        if (name == "--template")
            target = &options.templatePath;
        else if (name == "--output")
            target = &options.outputPath;
        else if (name == "--samples")
            target = &options.samplesPath;
        else
            throw UsageError{"nieznana opcja " + inQuotes(arg)};

        if (target->has_value())
            throw UsageError{"opcję " + inQuotes(name) + " podano więcej niż raz"};
        *target = optionValue(args, i, equals, name, "nazwy pliku");
        if (target->value().empty())
            throw UsageError{"pusta nazwa pliku w opcji " + inQuotes(name)};
    }

    if (options.results.empty())
        throw UsageError{"nie podano żadnego pliku wyników"};
    if (options.outputPath && options.results.size() > 1)
        throw UsageError{"opcji '--output' można użyć tylko z jednym plikiem wyników"};
    if (options.samplesPath && options.results.size() > 1)
        throw UsageError{"opcji '--samples' można użyć tylko z jednym plikiem wyników"};
    return options;
}

// One results file and the files it reads and writes, as they will be
// passed to the conversion.
struct Job {
    std::string results;
    std::string moduleTemplate;
    std::string module;
    std::optional<std::string> samples;
    int point = 1;
};

std::string besideResults(const std::string& results, const char* name) {
    return os::fromPath(os::toPath(results).parent_path() / name);
}

std::vector<Job> plan(const Options& options) {
    std::vector<Job> jobs;
    for (const std::string& results : options.results) {
        Job job{results, options.templatePath.value_or(besideResults(results, kTemplateFileName)),
                options.outputPath.value_or(besideResults(results, kModuleFileName)),
                options.samplesPath, options.point.value_or(1)};
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The file a path ends at, so that "a/../b/transit.mod", "b/transit.mod"
// and a link to it compare equal; the part that does not exist yet is
// normalised by its text.
fs::path identity(const std::string& path) {
    std::error_code error;
    // Made absolute first: of a relative path whose first folder does not
    // exist, weakly_canonical would return the text unnormalised.
    const fs::path absolute = fs::absolute(os::toPath(path), error);
    if (error)
        return os::toPath(path).lexically_normal();
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

struct FileUse {
    fs::path identity;
    std::string path;
    std::string role;
    // The role is a plural noun ("próbki"), so its verb takes the plural.
    bool plural = false;
};

// Two outputs on one file would leave only the later one, and an output on
// an input would destroy a file the user still needs; both are refused
// before anything is written.
void checkClashes(const std::vector<Job>& jobs) {
    std::vector<FileUse> writes;
    std::vector<FileUse> reads;
    for (const Job& job : jobs) {
        writes.push_back({identity(job.module), job.module, "moduł dla " + inQuotes(job.results)});
        if (job.samples)
            writes.push_back({identity(*job.samples), *job.samples,
                              "próbki dla " + inQuotes(job.results), true});
        reads.push_back({identity(job.results), job.results, "plik wyników"});
        reads.push_back({identity(job.moduleTemplate), job.moduleTemplate, "szablon"});
    }

    for (std::size_t a = 0; a < writes.size(); ++a)
        for (std::size_t b = a + 1; b < writes.size(); ++b)
            if (writes[a].identity == writes[b].identity)
                throw UsageError{writes[a].role + " i " + writes[b].role +
                                     " trafiłyby do tego samego pliku " + inQuotes(writes[a].path) +
                                     "; niczego nie zapisano",
                                 false};
    for (const FileUse& write : writes)
        for (const FileUse& read : reads)
            if (write.identity == read.identity)
                throw UsageError{write.role + (write.plural ? " nadpisałyby " : " nadpisałby ") +
                                     read.role + " " + inQuotes(read.path) +
                                     "; niczego nie zapisano",
                                 false};
}

// The converter writes no module that holds no sample: an earlier module
// is worth more than the bare template.
void refuseAModuleWithoutSamples(const Job& job, const ConversionResult& result) {
    switch (noSamplesIn(result)) {
    case NoSamples::None:
        return;
    case NoSamples::ShortTemplate:
        throw UserError("szablon " + inQuotes(job.moduleTemplate) + " ma mniej niż " +
                        std::to_string(kFirstAssignmentIndex) +
                        " wierszy, więc do modułu nie trafiłaby żadna próbka; nie zapisano " +
                        inQuotes(job.module));
    case NoSamples::EmptyFirstPoint:
        throw UserError("seria wartości " +
                        (job.point == 1 ? std::string("pierwszego punktu")
                                        : "punktu " + std::to_string(job.point)) +
                        " nie ma żadnej próbki; nie zapisano " + inQuotes(job.module));
    }
}

bool convertOne(const Job& job, std::ostream& out, std::ostream& err) {
    std::string line;
    try {
        const ConversionResult result = convertResultFiles(
            job.results, job.moduleTemplate, job.module,
            [&job](const ConversionResult& converted) {
                refuseAModuleWithoutSamples(job, converted);
            },
            job.point);
        if (job.samples) {
            try {
                saveFileSafely(*job.samples, samplesCsv(result.samples));
            } catch (const UserError& error) {
                throw UserError("nie zapisano próbek do " + inQuotes(*job.samples) + ": " +
                                error.what());
            }
        }

        line = job.results + " → " + job.module + ": próbki w module" +
               (job.point == 1 ? "" : " (punkt " + std::to_string(job.point) + ")") + ": " +
               std::to_string(result.assignmentLines) + "; próbki punktów 1–4: ";
        for (std::size_t row = 0; row < result.samples.size(); ++row)
            line += (row == 0 ? "" : ", ") + std::to_string(result.samples[row].size());
        if (job.samples)
            line += "; próbki CSV: " + *job.samples;
        out << forTerminal(line) << '\n';
        // Not a failure: the module takes its 512 as the wizard's does, and
        // the user learns that the rest stayed out.
        if (const std::optional<std::string> notice =
                moduleCutNotice(result.modulePoint, result.moduleSamples))
            err << forTerminal(job.results + ": " + *notice) << '\n';
        return true;
    } catch (const std::exception& error) {
        // The texts of the wizard's error box, so that a user meets one
        // wording for one failure in both programs.
        err << forTerminal(job.results + ": " + errorBoxText(failureMessage(error))) << '\n';
        return false;
    }
}

} // namespace

std::string samplesCsv(const SampleTable& samples) {
    return seriesCsv(samples, {1, 2, 3, 4});
}

int runBatchConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int status = 0;
    std::vector<Job> jobs;
    try {
        const std::optional<Options> options = parseArgs(args, out);
        if (options) {
            jobs = plan(*options);
            checkClashes(jobs);
        }
    } catch (const UsageError& usage) {
        err << kProgram << ": " << forTerminal(usage.message) << '\n';
        if (usage.pointToHelp)
            err << "Spróbuj: " << kProgram << " --help\n";
        return 2;
    }

    for (const Job& job : jobs)
        if (!convertOne(job, out, err))
            status = 1;
    // A report that did not reach its reader (a closed pipe, a full disk) is
    // a failure too.
    out.flush();
    return status == 0 && !out ? 1 : status;
}
