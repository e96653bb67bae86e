#include "results/cli/batchconvert.h"

#include "common/apptext.h"
#include "common/fileerror.h"
#include "common/os.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "common/versiontext.h"
#include "results/cli/options.h"
#include "results/cli/terminaltext.h"
#include "results/modulerecord.h"
#include "results/pointview.h"

#include <algorithm>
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

std::string besideResults(const std::string& results, const char* name) {
    return os::fromPath(os::toPath(results).parent_path() / name);
}

std::vector<Job> plan(const Options& options) {
    std::vector<Job> jobs;
    for (const std::string& results : options.results) {
        Job job{results,
                options.templatePath.value_or(besideResults(results, kTemplateFileName)),
                options.outputPath.value_or(besideResults(results, kModuleFileName)),
                options.samplesPath,
                options.manifestPath,
                options.point.value_or(1)};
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
        if (job.manifest)
            writes.push_back({identity(*job.manifest), *job.manifest,
                              "zapis konwersji dla " + inQuotes(job.results)});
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
        const ConversionResult result = convertResultFiles(
            job.results, job.moduleTemplate, job.module,
            [&job](const ConversionResult& converted) {
                refuseAModuleWithoutSamples(converted, job.moduleTemplate, job.module);
            },
            job.point);
        if (job.samples) {
            try {
                saveFileSafely(*job.samples, samplesCsv(result.samples));
            } catch (const StreamWriteError& error) {
                throw UserError("nie zapisano próbek do " + inQuotes(*job.samples) + ": " +
                                systemErrorText(error.code()));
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
        if (job.manifest) {
            try {
                saveFileSafely(*job.manifest,
                               manifestCsv({manifestRowOf(result, job.results, job.moduleTemplate,
                                                          job.module)},
                                           programVersion()));
            } catch (const UserError& error) {
                throw UserError("nie zapisano zapisu konwersji do " + inQuotes(*job.manifest) +
                                ": " + error.what());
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
    const std::string& results = options.results.front();
    const std::string moduleTemplate =
        options.templatePath.value_or(besideResults(results, kTemplateFileName));
    const std::string& folder = *options.allPointsFolder;
    try {
        const AllPointsResult all = convertAllPoints(
            results, moduleTemplate, folder, programVersion(), [&](const ResultsIndex& index) {
                std::vector<Job> jobs;
                for (std::size_t k = 1; k <= index.series.size(); ++k)
                    jobs.push_back({results, moduleTemplate,
                                    pointModulePath(folder, static_cast<int>(k)), std::nullopt,
                                    std::nullopt, static_cast<int>(k)});
                jobs.front().manifest = os::fromPath(os::toPath(folder) / kManifestFileName);
                checkClashes(jobs);
            });
        for (const ManifestRow& row : all.rows) {
            const std::string point = "punkt " + std::to_string(row.point);
            if (!row.refusal.empty()) {
                err << forTerminal(results + ": " + point + ": " + errorBoxText(row.refusal))
                    << '\n';
                continue;
            }
            out << forTerminal(results + " → " + pointModulePath(folder, row.point) + ": " + point +
                               ", próbki w module: " + std::to_string(row.writtenSamples))
                << '\n';
            if (const std::optional<std::string> notice =
                    moduleCutNotice(row.point, row.seriesSamples))
                err << forTerminal(results + ": " + *notice) << '\n';
        }
        out << forTerminal("zapis konwersji: " + all.manifest) << '\n';
        return all.refused > 0 ? 1 : 0;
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
    return seriesCsv(samples, {1, 2, 3, 4});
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
