#include "results/cli/batchconvert.h"

#include "common/apptext.h"
#include "common/devicename.h"
#include "common/fileclash.h"
#include "common/fileerror.h"
#include "common/os.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "common/versiontext.h"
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
};

// A path in the one form the system prints: on Windows with "\" alone,
// also where the user wrote "/" or a folder was joined to a file name.
std::string inSystemForm(const std::string& path) {
    return os::fromPath(os::toPath(path).make_preferred());
}

std::optional<std::string> inSystemForm(const std::optional<std::string>& path) {
    return path ? std::optional(inSystemForm(*path)) : std::nullopt;
}

std::string besideResults(const std::string& results, const char* name) {
    return os::fromPath(os::toPath(results).parent_path() / name);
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
            options.point.value_or(1)};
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
            throw UserError("nie zapisano " + what + " do " + inQuotes(*path) + ": " +
                            error.what() + "; modułu " + inQuotes(job.module) +
                            (samplesToo ? " ani próbek " + inQuotes(*job.samples) : "") +
                            " również nie zapisano");
        }
    };
    check(job.samples, "próbek");
    check(job.manifest, "zapisu konwersji");
}

// What of a job stands when a later output fails: "; moduł zapisano już do
// 'm.mod'", with the samples where they were written too.
std::string writtenBefore(const Job& job, bool samplesWritten) {
    return "; moduł zapisano już do " + inQuotes(job.module) +
           (samplesWritten ? ", próbki do " + inQuotes(*job.samples) : "");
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
        return "nie zapisano " + inQuotes(write->path()) + ": " + systemErrorText(write->code());
    return failureMessage(error);
}

bool convertOne(const Job& job, std::ostream& out, std::ostream& err) {
    std::string line;
    try {
        // Every output is looked at before the first is written, so that one
        // that cannot be written leaves the others as they were.
        const ConversionResult result = convertResultFiles(
            job.results, job.moduleTemplate, job.module,
            [&job](const ConversionResult& converted) {
                refuseAModuleWithoutSamples(converted, job.moduleTemplate, job.module);
                checkOtherOutputs(job);
            },
            job.point);
        if (job.samples) {
            try {
                saveFileSafely(*job.samples, samplesCsv(result.samples));
            } catch (const StreamWriteError& error) {
                // What only the write found (a full disk): the module stands.
                throw UserError("nie zapisano próbek do " + inQuotes(*job.samples) + ": " +
                                systemErrorText(error.code()) + writtenBefore(job, false));
            } catch (const UserError& error) {
                throw UserError("nie zapisano próbek do " + inQuotes(*job.samples) + ": " +
                                error.what() + writtenBefore(job, false));
            }
        }

        line = job.results + " → " + job.module + ": próbki w module" +
               (job.point == 1 ? "" : " (punkt " + std::to_string(job.point) + ")") + ": " +
               std::to_string(result.assignmentLines) + "; próbki punktów 1–4: ";
        for (std::size_t row = 0; row < result.samples.size(); ++row)
            line += (row == 0 ? "" : ", ") + std::to_string(result.samples[row].size());
        if (job.manifest) {
            try {
                saveFileSafely(*job.manifest,
                               manifestCsv({manifestRowOf(result, job.results, job.moduleTemplate,
                                                          job.module)},
                                           programVersion()));
            } catch (const StreamWriteError& error) {
                throw UserError("nie zapisano zapisu konwersji do " + inQuotes(*job.manifest) +
                                ": " + systemErrorText(error.code()) +
                                writtenBefore(job, job.samples.has_value()));
            } catch (const UserError& error) {
                throw UserError("nie zapisano zapisu konwersji do " + inQuotes(*job.manifest) +
                                ": " + error.what() + writtenBefore(job, job.samples.has_value()));
            }
        }
        if (job.samples)
            line += "; próbki CSV: " + *job.samples;
        if (job.manifest)
            line += "; zapis konwersji: " + *job.manifest;
        out << forTerminal(line) << '\n';
        // Not a failure: the module takes its 512 as the wizard's does, and
        // the user learns that the rest stayed out.
        if (const std::optional<std::string> notice =
                moduleCutNotice(result.modulePoint, result.moduleSamples))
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
int convertAllPointsOf(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string results = inSystemForm(options.results.front());
    const std::string moduleTemplate =
        inSystemForm(options.templatePath.value_or(besideResults(results, kTemplateFileName)));
    const std::string folder = inSystemForm(*options.allPointsFolder);
    try {
        // A folder on a device name would be the device, as a file would.
        std::string named = folder;
        while (named.size() > 1 && (named.back() == '/' || named.back() == '\\'))
            named.pop_back();
        if (const std::optional<std::string> refusal = deviceNameRefusal(named))
            throw UsageError{
                "folder modułów wszystkich punktów: " + *refusal + "; niczego nie zapisano", false};
        std::string nulNote;
        const AllPointsResult all = convertAllPoints(
            results, moduleTemplate, folder, programVersion(),
            [&](const ResultsIndex& index) {
                nulNote = resultsNulNote(index);
                std::vector<Job> jobs;
                for (std::size_t k = 1; k <= index.series.size(); ++k)
                    jobs.push_back({results, moduleTemplate,
                                    pointModulePath(folder, static_cast<int>(k)), std::nullopt,
                                    std::nullopt, static_cast<int>(k)});
                jobs.front().manifest = os::fromPath(os::toPath(folder) / kManifestFileName);
                checkFileUses(jobs);
            },
            // Each point as it is done, so that a run a full disk stops has
            // said what it wrote.
            [&](const ManifestRow& row, std::size_t) {
                const std::string point = "punkt " + std::to_string(row.point);
                if (!row.refusal.empty()) {
                    err << forTerminal(results + ": " + point + ": " + errorBoxText(row.refusal))
                        << '\n';
                    return true;
                }
                out << forTerminal(results + " → " + pointModulePath(folder, row.point) + ": " +
                                   point +
                                   ", próbki w module: " + std::to_string(row.writtenSamples))
                    << '\n';
                if (const std::optional<std::string> notice =
                        moduleCutNotice(row.point, row.seriesSamples))
                    err << forTerminal(results + ": " + *notice) << '\n';
                return true;
            });
        for (const std::string& left : all.earlier)
            err << forTerminal(results + ": " + left +
                               " jest z wcześniejszego zapisu: ten plik wyników nie ma tego punktu")
                << '\n';
        out << forTerminal("zapis konwersji: " + all.manifest) << '\n';
        // The series past the NUL got no module: the run is not whole.
        if (!nulNote.empty())
            err << forTerminal(results + ": " + nulNote) << '\n';
        return all.refused > 0 || !nulNote.empty() ? 1 : 0;
    } catch (const UsageError& usage) {
        err << kProgram << ": " << forTerminal(usage.message) << '\n';
        return 2;
    } catch (const std::exception& error) {
        err << forTerminal(results + ": " + errorBoxText(reportOf(error))) << '\n';
        return 1;
    }
}

} // namespace

std::string samplesCsv(const SampleTable& samples) {
    return seriesCsv(chartRows(samples));
}

int runBatchConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int status = 0;
    std::vector<Job> jobs;
    try {
        const std::optional<Options> options = parseArgs(args, out);
        if (options && options->allPointsFolder) {
            status = convertAllPointsOf(*options, out, err);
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
