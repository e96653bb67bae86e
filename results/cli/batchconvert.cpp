#include "results/cli/batchconvert.h"

#include "common/apptext.h"
#include "common/fileclash.h"
#include "common/fileerror.h"
#include "common/os/paths.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "common/versiontext.h"
#include "results/atp/atpcsv.h"
#include "results/cli/atpoutputs.h"
#include "results/cli/options.h"
#include "results/cli/terminaltext.h"
#include "results/modulerecord.h"
#include "results/pointview.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace {

// One results file and the files it reads and writes, as they will be
// passed to the conversion.
struct Job {
    std::string results;
    std::string moduleTemplate;
    std::string module;
    std::optional<std::string> samples;
    std::optional<std::string> manifest;
    int point = 1;
    std::optional<std::string> comtrade;
    std::optional<double> timeStep;
};

// A path in the one form the system prints: on Windows with "\" alone,
// also where the user wrote "/" or a folder was joined to a file name.
std::string inSystemForm(const std::string& path) {
    return os::fromPath(os::toPath(path).make_preferred());
}

std::optional<std::string> inSystemForm(const std::optional<std::string>& path) {
    return path ? std::optional(inSystemForm(*path)) : std::nullopt;
}

std::vector<Job> plan(const Options& options) {
    std::vector<Job> jobs;
    for (const std::string& results : options.results) {
        Job job{
            inSystemForm(results),
            inSystemForm(options.templatePath.value_or(besideResults(results, kTemplateFileName))),
            inSystemForm(options.outputPath.value_or(besideResults(results, kModuleFileName))),
            inSystemForm(options.samplesPath),
            inSystemForm(options.manifestPath),
            options.point.value_or(1),
            inSystemForm(options.comtradeBase),
            options.timeStep};
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Every file the job reads and writes. A new output of the converter joins
// the check here.
void addFileUses(const Job& job, std::vector<FileUse>& uses) {
    uses.push_back({job.module, "moduł dla " + inQuotes(job.results), true});
    if (job.samples)
        uses.push_back({*job.samples, "próbki dla " + inQuotes(job.results), true, true});
    if (job.manifest)
        uses.push_back({*job.manifest, "zapis konwersji dla " + inQuotes(job.results), true});
    for (const std::string& path :
         job.comtrade ? std::vector{comtradeCfgPath(*job.comtrade), comtradeDatPath(*job.comtrade)}
                      : std::vector<std::string>{})
        uses.push_back({path, "zapis COMTRADE dla " + inQuotes(job.results), true});
    uses.push_back({job.results, "plik wyników"});
    uses.push_back({job.moduleTemplate, "szablon"});
}

// Refused before anything is written: an output on a device name, two
// outputs on one file (only the later would stay), an output on an input
// (it would destroy a file the user still needs), by whatever names.
void checkFileUses(const std::vector<Job>& jobs) {
    std::vector<FileUse> uses;
    uses.reserve(jobs.size() * 4);
    for (const Job& job : jobs)
        addFileUses(job, uses);
    if (std::optional<std::string> clash = fileUseClash(uses))
        throw UsageError{std::move(*clash), false};
}

// "nie zapisano próbek do 'a.csv': <reason>": `what` in the genitive.
std::string notWrittenTo(const std::string& what, const std::string& path,
                         const std::string& reason) {
    return "nie zapisano " + what + " do " + inQuotes(path) + ": " + reason;
}

// The outputs written after the module (samples, then the record), looked
// at before the module is written: one that cannot be written stops them
// all, and the message says that none was written.
void checkOtherOutputs(const Job& job) {
    auto check = [&](const std::optional<std::string>& path, const std::string& what) {
        if (!path)
            return;
        try {
            checkSaveTarget(*path);
        } catch (const UserError& error) {
            const bool samplesToo = job.samples && path != job.samples;
            throw UserError(notWrittenTo(what, *path, error.what()) + "; modułu " +
                            inQuotes(job.module) +
                            (samplesToo ? " ani próbek " + inQuotes(*job.samples) : "") +
                            " również nie zapisano");
        }
    };
    check(job.samples, "próbek");
    check(job.manifest, "zapisu konwersji");
    if (job.comtrade) {
        check(comtradeDatPath(*job.comtrade), "zapisu COMTRADE");
        check(comtradeCfgPath(*job.comtrade), "zapisu COMTRADE");
    }
}

ManifestRow withTimeStep(ManifestRow row, std::optional<double> step) {
    row.timeStep = step ? decimalCell(*step) : std::string();
    return row;
}

// What of a job stands when a later output fails: "; moduł zapisano już do
// 'm.mod'", with the samples where they were written too.
std::string writtenBefore(const Job& job, bool samplesWritten) {
    return "; moduł zapisano już do " + inQuotes(job.module) +
           (samplesWritten ? ", próbki do " + inQuotes(*job.samples) : "");
}

// One output written after the module by `write`. What only the write
// found (a full disk) is said with the system's reason, a refusal with its
// own; `standing` tells what of the job was written before.
template <class Write>
void writeAfterTheModule(const std::string& what, const std::string& path,
                         const std::string& standing, Write write) {
    try {
        write();
    } catch (const StreamWriteError& error) {
        throw UserError(notWrittenTo(what, path, systemErrorText(error.code())) + standing);
    } catch (const UserError& error) {
        throw UserError(notWrittenTo(what, path, error.what()) + standing);
    }
}

// "velunor-convert <version>", as on every row of the record.
std::string programVersion() {
    const std::string text = versionText(kProgram);
    return text.substr(0, text.find('\n'));
}

// A failure as the converter reports it: the wizard's wording, except that
// a write cut short names the file and the system's reason where the
// wizard's box has the runtime's bare "Stream write error".
std::string reportOf(const std::exception& error) {
    if (const auto* write = dynamic_cast<const StreamWriteError*>(&error))
        return notWrittenText(write->path(), write->code());
    return failureMessage(error);
}

bool convertOne(const Job& job, std::ostream& out, std::ostream& err) {
    std::string line;
    try {
        const std::optional<double> step =
            job.manifest || job.comtrade ? stepOf(job.timeStep, job.moduleTemplate) : std::nullopt;
        // Every output is looked at before the first is written, so that one
        // that cannot be written leaves the others as they were.
        const ConversionResult result = convertResultFiles(
            job.results, job.moduleTemplate, job.module,
            [&job, &step](const ConversionResult& converted) {
                refuseAModuleWithoutSamples(converted, job.moduleTemplate, job.module);
                refuseComtradeWithoutStep(job.comtrade, step);
                checkOtherOutputs(job);
            },
            job.point);
        if (job.samples)
            writeAfterTheModule("próbek", *job.samples, writtenBefore(job, false),
                                [&] { saveFileSafely(*job.samples, samplesCsv(result.samples)); });

        if (job.comtrade)
            writeAfterTheModule(
                "zapisu COMTRADE", *job.comtrade, writtenBefore(job, job.samples.has_value()),
                [&] { writeComtrade(job.results, job.point, *step, *job.comtrade); });
        line = job.results + " → " + job.module + ": próbki w module" +
               (job.point == 1 ? "" : " (punkt " + std::to_string(job.point) + ")") + ": " +
               std::to_string(result.assignmentLines) + "; próbki punktów 1–4: ";
        for (std::size_t row = 0; row < result.samples.size(); ++row)
            line += (row == 0 ? "" : ", ") + std::to_string(result.samples[row].size());
        if (job.manifest)
            writeAfterTheModule(
                "zapisu konwersji", *job.manifest, writtenBefore(job, job.samples.has_value()),
                [&] {
                    saveFileSafely(
                        *job.manifest,
                        manifestCsv({withTimeStep(manifestRowOf(result, job.results,
                                                                job.moduleTemplate, job.module),
                                                  step)},
                                    programVersion()));
                });
        if (job.samples)
            line += "; próbki CSV: " + *job.samples;
        if (job.manifest)
            line += "; zapis konwersji: " + *job.manifest;
        if (job.comtrade)
            line += "; COMTRADE: " + comtradeCfgPath(*job.comtrade);
        out << forTerminal(line) << '\n';
        // Not a failure: the module takes its 512 as the wizard's does, and
        // the user learns that the rest stayed out.
        if (const std::optional<std::string> notice =
                moduleCutNotice(result.modulePoint, result.seriesSamples))
            err << forTerminal(job.results + ": " + *notice) << '\n';
        if (result.resultsNulLine > 0)
            err << forTerminal(job.results + ": " +
                               resultsNulNote(job.results, result.resultsNulLine))
                << '\n';
        return true;
    } catch (const std::exception& error) {
        // The texts of the wizard's error box, so that a user meets one
        // wording for one failure in both programs.
        err << forTerminal(job.results + ": " + errorBoxText(reportOf(error))) << '\n';
        return false;
    }
}

// Every point of one results file into its own folder, then the record.
// The terminal gets the refusals as they come, how far the run got on one
// line rewritten in place (where standard error is a terminal), and the
// summary at the end: a file of a million points gives a few lines.
int convertAllPointsOf(const Options& options, std::ostream& out, std::ostream& err,
                       bool progress) {
    const std::string results = inSystemForm(options.results.front());
    const std::string moduleTemplate =
        inSystemForm(options.templatePath.value_or(besideResults(results, kTemplateFileName)));
    const std::string folder = inSystemForm(*options.allPointsFolder);
    // The length of the progress line on show; blanked before another line
    // (with spaces: a Windows console takes no escape sequences by default).
    std::size_t progressShown = 0;
    const auto endProgressLine = [&] {
        if (progressShown > 0)
            err << '\r' << std::string(progressShown, ' ') << '\r';
        progressShown = 0;
    };
    try {
        std::size_t cut = 0;
        AllPointsOptions run;
        run.keepRows = false;
        const std::optional<double> step = stepOf(options.timeStep, moduleTemplate);
        run.timeStep = step ? decimalCell(*step) : std::string();
        std::string nulNote;
        const AllPointsResult all = convertAllPoints(
            results, moduleTemplate, folder, programVersion(),
            [&](const ResultsIndex& index) { nulNote = resultsNulNote(index); },
            [&](const ManifestRow& row, std::size_t points) {
                if (!row.refusal.empty()) {
                    endProgressLine();
                    err << forTerminal(results + ": punkt " + std::to_string(row.point) + ": " +
                                       errorBoxText(row.refusal))
                        << '\n';
                } else if (row.seriesSamples > static_cast<std::uint64_t>(kLastAssignedSample)) {
                    ++cut;
                }
                const std::size_t step = points < 100 ? 1 : points / 100;
                if (progress && (static_cast<std::size_t>(row.point) % step == 0 ||
                                 static_cast<std::size_t>(row.point) == points)) {
                    const std::string shown =
                        "punkt " + std::to_string(row.point) + " z " + std::to_string(points);
                    err << '\r' << shown << std::flush;
                    progressShown = shown.size();
                }
                return true;
            },
            run);
        endProgressLine();
        for (const std::string& left : all.earlier)
            err << forTerminal(results + ": " + earlierModuleText(left)) << '\n';
        out << forTerminal(allPointsSummary(all)) << '\n';
        if (cut > 0)
            out << "Punkty, których seria ma więcej niż " << kLastAssignedSample
                << " próbek (moduł przyjmuje pierwsze " << kLastAssignedSample
                << ", kolumna \"próbki w serii\" zapisu konwersji podaje wszystkie): " << cut
                << '\n';
        out << forTerminal("zapis konwersji: " + all.manifest) << '\n';
        // The series past the NUL got no module: the run is not whole.
        if (!nulNote.empty())
            err << forTerminal(results + ": " + nulNote) << '\n';
        return all.refused > 0 || !nulNote.empty() ? 1 : 0;
    } catch (const RunRefused& refusal) {
        endProgressLine();
        err << kProgram << ": " << forTerminal(refusal.what()) << '\n';
        return 2;
    } catch (const std::exception& error) {
        endProgressLine();
        err << forTerminal(results + ": " + errorBoxText(reportOf(error))) << '\n';
        return 1;
    }
}

} // namespace

std::string samplesCsv(const SampleTable& samples) {
    return seriesCsv(chartRows(samples));
}

int runBatchConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool progress) {
    int status = 0;
    std::vector<Job> jobs;
    try {
        const std::optional<Options> options = parseArgs(args, out);
        if (options && options->atpCsvPath)
            return convertAtpCsv(*options, out, err);
        if (options && options->allPointsFolder) {
            status = convertAllPointsOf(*options, out, err, progress);
            out.flush();
            return status == 0 && !out ? 1 : status;
        }
        if (options) {
            jobs = plan(*options);
            checkFileUses(jobs);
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
