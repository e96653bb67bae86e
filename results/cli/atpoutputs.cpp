/*
 * Gives series a time axis in two ways: one point of a results file becomes a COMTRADE pair, and
 * an ATP or COMTRADE recording becomes a CSV. For the pair, the step is settled first with stepOf
 * and refuseComtradeWithoutStep, then writeComtrade reads, checks and saves. The CSV conversion
 * stands apart and turns its failures into an exit status.
 */
#include "results/cli/atpoutputs.h"

#include "common/apptext.h"
#include "common/fileclash.h"
#include "common/os/paths.h"
#include "common/polishcount.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "results/atp/atpcsv.h"
#include "results/atp/comtradereader.h"
#include "results/atp/comtradewriter.h"
#include "results/atp/pl4reader.h"
#include "results/atp/timestep.h"
#include "results/cli/terminaltext.h"
#include "results/seriesindex.h"

#include <ostream>

// Appends to the base and replaces no extension: "run.1" gives "run.1.cfg".
std::string comtradeCfgPath(const std::string& base) {
    return base + ".cfg";
}
std::string comtradeDatPath(const std::string& base) {
    return base + ".dat";
}

std::optional<double> stepOf(std::optional<double> given, const std::string& templatePath) {
    try {
        return chosenTimeStep(given, templatePath);
    } catch (const UserError&) {
        // The conversion reads the template too and says why it cannot.
        return std::nullopt;
    }
}

// Must run before the first output is saved, since its message says that nothing was written.
// Without a base a missing step is fine.
void refuseComtradeWithoutStep(const std::optional<std::string>& base, std::optional<double> step) {
    if (base && !step)
        throw UserError("zapis COMTRADE wymaga kroku czasowego: podaj '--time-step SEKUNDY' albo "
                        "zadeklaruj w szablonie 'DATA dtc {dflt: ...}'; niczego nie zapisano");
}

void writeComtrade(const std::string& results, int point, double step, const std::string& base,
                   const std::function<void()>& afterRead) {
    // The start time is the last write of the samples written out: taken
    // before the file is read and again after it, a file written meanwhile
    // is refused rather than dated by its next version.
    const auto written = lastWritten(results);
    const ResultsIndex index = indexResultsFile(results);
    ComtradeSeries series{"Punkt nr " + std::to_string(point), readIndexedSeries(index, point)};
    if (afterRead)
        afterRead();
    // Compared after the series is read and before either save, so a refusal here leaves both
    // outputs as they were.
    if (lastWritten(results) != written)
        throw ResultsChanged(resultsChangedError(results));
    const ComtradeFiles files =
        comtradeOf(os::fromPath(os::toPath(results).filename()), {series}, step, written);
    saveFileSafely(comtradeDatPath(base), files.dat);
    saveFileSafely(comtradeCfgPath(base), files.cfg);
}

namespace {

bool namesComtrade(const std::string& path) {
    // Keeps size() - 4 below from wrapping round on a shorter path.
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    // Setting bit 0x20 turns ASCII capitals into small letters and leaves the dot (0x2E) as it is,
    // so ".CFG" matches too.
    for (char& c : end)
        c = static_cast<char>(c | 0x20);
    return end == ".cfg";
}

} // namespace

// Needs atpCsvPath set and at least one results path; the first is the one converted.
int convertAtpCsv(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string file = os::fromPath(os::toPath(options.results.front()).make_preferred());
    const std::string csv = os::fromPath(os::toPath(*options.atpCsvPath).make_preferred());
    const bool comtrade = namesComtrade(file);
    std::vector<FileUse> uses{{csv, "CSV zmiennych " + inQuotes(file), true},
                              {file, comtrade ? "konfiguracja COMTRADE" : "plik ATP"}};
    // A COMTRADE input is two files, so the data file joins the check as well, or the CSV could
    // replace it.
    if (comtrade)
        uses.push_back({comtradeDataPath(file), "dane COMTRADE"});
    if (std::optional<std::string> clash = fileUseClash(uses)) {
        err << kProgram << ": " << forTerminal(*clash) << '\n';
        return 2;
    }
    try {
        const Recording recording = comtrade ? readComtradeFiles(file) : readPl4File(file);
        // The recording is read whole before this save, so an input that cannot be read leaves an
        // earlier CSV in place.
        saveFileSafely(csv, recordingCsv(recording));
        for (const std::string& note : recording.notes)
            err << forTerminal(file + ": " + note) << '\n';
        out << forTerminal(file + " → " + csv +
                           ": zmienne: " + std::to_string(recording.variables.size()) + ", " +
                           counted(recording.time.size(), kSampleNoun))
            << '\n';
        return 0;
    } catch (const std::exception& error) {
        err << forTerminal(file + ": " + errorBoxText(failureMessage(error))) << '\n';
        return 1;
    }
}
