#pragma once

#include "common/os/identity.h"
#include "results/conversion.h"
#include "results/seriesindex.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The record of where modules came from (manifest.csv) and the writing of
// the modules of every point of a results file at once.

inline constexpr const char* kManifestFileName = "manifest.csv";
// The remark on every row of the record while the modules are being written.
inline constexpr const char* kUnfinishedRun = "zapis modułów nie został ukończony";
// The file in a folder of all points that a run holds locked while it
// writes there, so that two runs never write into one folder at once.
inline constexpr const char* kFolderLockName = ".zapis-velunor.lock";

// A run of all points refused before anything was written: the folder's
// name, or files of the run that would meet (the terminal's status 2).
class RunRefused : public UserError {
public:
    using UserError::UserError;
};

// One row of the record: the module written from one series, or why none
// was. Paths are absolute.
struct ManifestRow {
    int point = 0;
    std::string results;
    std::uint64_t resultsSize = 0;
    std::string resultsSha256;
    std::string moduleTemplate;
    std::string templateSha256;
    std::uint64_t seriesSamples = 0;
    std::size_t writtenSamples = 0;
    // Empty when no module was written.
    std::string module;
    std::string moduleSha256;
    // Why no module was written; empty when one was.
    std::string refusal;
    // The series' time step in seconds as the CSV writes a fraction; empty when none.
    std::string timeStep;
    // What the row says of the results file whether or not a module was
    // written (where a NUL byte ends its text); after the refusal in the
    // same cell.
    std::string remark;
};

// The record as a file for a spreadsheet: UTF-8 with a byte-order mark
// (which tells a spreadsheet the encoding), ";" between cells (a Polish
// spreadsheet's list separator, so that a double-click opens it in
// columns), CR LF after every row. A cell holding ";", a quotation mark or
// a line break is quoted, its quotation marks doubled; control bytes and
// bytes that are no UTF-8 (8-bit text out of a results file) are shown as
// \xNN (two lower-case hexadecimal digits), and so is a backslash that "x"
// follows ("\x5c"), so that every "\x" of a cell begins such an escape. The
// header names the columns; `version` is the program's, on every row.
std::string manifestCsv(const std::vector<ManifestRow>& rows, std::string_view version);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256;
    // What the file was when it had been read.
    os::FileStamp stamp;
};
// The size and SHA-256 of every byte of `path`, read in chunks. Throws
// "Cannot open file ...".
FileDigest fileDigest(const std::string& path);

// The absolute path of the file `path` leads to, resolved on disk as the
// loads and saves resolve it (os::resolvedPath): what the record names.
std::string absoluteClean(const std::string& path);

// Throws UserError when `result` would write a module without a single
// sample (a template shorter than 19 lines, a series without a sample): an
// earlier module is worth more than the bare template.
void refuseAModuleWithoutSamples(const ConversionResult& result, const std::string& templatePath,
                                 const std::string& modulePath);

// The row of one module converted and saved from `resultsPath` with
// `templatePath` (the results file is read once more, whole, for its
// checksum and the series' own count of samples). Throws ResultsChanged when
// the file is no longer the one converted, and UserError when the template
// is no longer the one the module was made of.
ManifestRow manifestRowOf(const ConversionResult& result, const std::string& resultsPath,
                          const std::string& templatePath, const std::string& modulePath);

// The file `name` in the folder of the results file `results`, the folder
// spelled as in `results` ("FT01.F85" -> "pusty.mod", "/w/FT01.F85" ->
// "/w/pusty.mod"; on Windows "\" before the name): where the template and
// the module are by default.
std::string besideResults(const std::string& results, std::string_view name);

// "punkt-001", "punkt-002", ...: the folder of point k's module.
std::string pointFolderName(int point);
// folder/punkt-00k/transit.mod
std::string pointModulePath(const std::string& folder, int point);

struct AllPointsResult {
    // Every row when the options keep them; otherwise the rows of the
    // points tried and refused.
    std::vector<ManifestRow> rows;
    std::string manifest;
    std::size_t points = 0;
    std::size_t written = 0;
    // Points that got no module.
    int refused = 0;
    // The modules in every folder punkt-N past the last point (punkt-013
    // when this file has 12, whatever gaps lie between), by their number:
    // not from this file, and in no row of the record.
    std::vector<std::string> earlier;
    // The run was stopped (afterPoint) after point `lastTried`: the points
    // after it got no module.
    bool stopped = false;
    int lastTried = 0;
    // Why the points after `lastTried` got no module when the results file
    // changed meanwhile (empty otherwise): one message for them all.
    std::string stopReason;
};

struct AllPointsOptions {
    // The results file as the caller read it (the point viewer's index): a
    // file that is no longer that one is refused before anything is written.
    std::optional<os::FileStamp> readAs;
    // Every row in AllPointsResult::rows (a file of millions of series
    // would hold them all in memory); otherwise only the refused ones.
    bool keepRows = true;
    // The series' time step in seconds as the record writes it, empty when
    // there is none.
    std::string timeStep;
    // Told on the thread that takes the results file's SHA-256, before it
    // reads each chunk, with the bytes taken so far and the run's request to
    // stop: a test holds the checksum back with it. Nothing else sets it.
    std::function<void(std::uint64_t, std::stop_token)> hashed;
};

// Writes the module of every series of `resultsPath` into its own folder
// under `folder` (made when missing), each by the rules of --point k and
// through the safe save, then `folder`/manifest.csv, last.
//
// Before anything is written, every file of the run is looked at: a folder
// named after a device, two modules on one file, a module or the record on
// the results file or the template are refused (RunRefused). The folder is
// then held locked for the whole run (kFolderLockName); a run that finds it
// held by another is refused at once, and nothing is written. The results
// file and the template are read once.
//
// A point without a sample, or one whose value is no integer, gets no
// module and a row that says why; where an earlier run's module stays in
// its folder, the row says that it is not from this file, and what stands
// there when it is no file. Each module's folder is opened from the folder
// when that module is written, and a link put there (or at the module's
// place) after the run started is not followed: that point is refused.
//
// A results file that changes meanwhile gives no further module, and the
// rows of the points left say so. `beforeWriting`, when given, sees the
// index before anything is written; what it throws stops the run.
// `afterPoint`, when given, sees each row as it is done, with the number of
// points; when it answers false, the points after it get no module and rows
// that say so (AllPointsResult::stopped). Until the last module is written,
// the record in the folder says that the run is not finished
// (kUnfinishedRun on every row, without the results file's SHA-256).
// Throws for the results file or the template that cannot be read, a
// folder or the record that cannot be written, and stops the run at the
// first failure that no further module would escape (a volume out of room
// in any form, the folder removed or moved): the message says how many
// modules were written.
//
// The results file's SHA-256 is taken on a thread of its own, from the file
// opened before the index, while the index is made and the modules are
// written; the record gets it once it is known (the rows that `afterPoint`
// sees may not have it yet). The file is checked against the index when it
// has been opened and when it has been read whole: a file that was not the
// one indexed when opened is refused before anything is written, and one
// that changed before its checksum was complete leaves that cell empty on
// every row, the remark saying why (resultsHashMissingText), never a
// checksum of other bytes. Every path out of the call stops that thread and
// waits for it.
AllPointsResult
convertAllPoints(const std::string& resultsPath, const std::string& templatePath,
                 const std::string& folder, std::string_view version,
                 const std::function<void(const ResultsIndex&)>& beforeWriting = {},
                 const std::function<bool(const ManifestRow&, std::size_t)>& afterPoint = {},
                 const AllPointsOptions& options = {});

// "nie podano SHA-256 pliku wyników: <why>": the remark on every row of a
// record whose results file could not be read whole as it was indexed.
std::string resultsHashMissingText(const std::string& why);

// What a run of all points did, in one paragraph for the user: the modules
// written, the points refused, a stop, the modules of an earlier run past
// the last point.
std::string allPointsSummary(const AllPointsResult& all);

// "'<module>' jest z wcześniejszego zapisu, nie z tego pliku wyników": a
// module of a point past the last, left by an earlier run.
std::string earlierModuleText(const std::string& modulePath);

// One point's module, with the refusals every front end makes (the module
// on a device name, over the results file or the template, a module without
// a sample), from the series' own lines of the file `index` was made of, by
// the rules of --point k. Throws UserError for a refusal and as
// convertIndexedSeries does (ResultsChanged for a file no longer the one
// indexed); nothing is written then.
ConversionResult writePointModule(const ResultsIndex& index, int point,
                                  const std::string& templatePath, const std::string& modulePath);

// "Zapisano moduł punktu 5 (10 próbek) do pliku <module>", with the notice
// where the series holds more samples than the module takes (its true count,
// `seriesSamples`).
std::string pointModuleSavedText(const ConversionResult& result, std::uint64_t seriesSamples,
                                 const std::string& modulePath);
