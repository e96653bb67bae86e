#pragma once

#include "results/conversion.h"
#include "results/seriesindex.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The record of where modules came from (manifest.csv) and the writing of
// the modules of every point of a results file at once.

inline constexpr const char* kManifestFileName = "manifest.csv";
// The remark on every row of the record while the modules are being written.
inline constexpr const char* kUnfinishedRun = "zapis modułów nie został ukończony";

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
// \xNN. The header names the columns; `version` is the program's, on every
// row.
std::string manifestCsv(const std::vector<ManifestRow>& rows, std::string_view version);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256;
};
// The size and SHA-256 of every byte of `path`, read in chunks. Throws
// "Cannot open file ...".
FileDigest fileDigest(const std::string& path);

// `path` as an absolute path without "." and ".." parts.
std::string absoluteClean(const std::string& path);

// Throws UserError when `result` would write a module without a single
// sample (a template shorter than 19 lines, a series without a sample): an
// earlier module is worth more than the bare template.
void refuseAModuleWithoutSamples(const ConversionResult& result, const std::string& templatePath,
                                 const std::string& modulePath);

// The row of one module converted and saved from `resultsPath` with
// `templatePath` (the results file is read once more, whole, for its
// checksum and the series' own count of samples). Throws ResultsChanged when
// the file is no longer the one converted.
ManifestRow manifestRowOf(const ConversionResult& result, const std::string& resultsPath,
                          const std::string& templatePath, const std::string& modulePath);

// "punkt-001", "punkt-002", ...: the folder of point k's module.
std::string pointFolderName(int point);
// folder/punkt-00k/transit.mod
std::string pointModulePath(const std::string& folder, int point);

struct AllPointsResult {
    std::vector<ManifestRow> rows;
    std::string manifest;
    // Points that got no module.
    int refused = 0;
    // Modules an earlier run left in the folders of the points after the
    // last (punkt-013 when this file has 12), up to the first folder
    // without one: not from this file, and in no row of the record.
    std::vector<std::string> earlier;
    // The run was stopped (afterPoint): the points after it got no module.
    bool stopped = false;
};

// Writes the module of every series of `resultsPath` into its own folder
// under `folder` (made when missing), each by the rules of --point k and
// through the safe save, then `folder`/manifest.csv, last. A point without
// a sample, or one whose value is no integer, gets no module and a row that
// says why; where an earlier run's module stays in its folder, the row says
// that it is not from this file. A results file that changes meanwhile
// gives no further module, and the rows of the points left say so.
// `beforeWriting`, when given, sees the index before anything is written;
// what it throws stops the run. `afterPoint`, when given, sees each row as
// it is done, with the number of points; when it answers false, the points
// after it get no module and rows that say so (AllPointsResult::stopped).
// Until the last module is written, the record in the folder says that the
// run is not finished (kUnfinishedRun on every row), so that no record names
// modules that a failed run did not write. Throws for the results file or
// the template that cannot be read, a folder or the record that cannot be
// written, and for a module whose write fails (a full disk: no further
// module is tried); modules saved before such a failure stay.
AllPointsResult
convertAllPoints(const std::string& resultsPath, const std::string& templatePath,
                 const std::string& folder, std::string_view version,
                 const std::function<void(const ResultsIndex&)>& beforeWriting = {},
                 const std::function<bool(const ManifestRow&, std::size_t)>& afterPoint = {});
