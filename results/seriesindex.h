#pragma once

#include "common/os/identity.h"
#include "common/usererror.h"
#include "results/conversion.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The index of a results file: every series it holds, found in one pass
// over the file as a stream, so that any one of them can be read back, or
// converted into a module, from its own lines only.

// One series as the index found it. Its samples follow the module's rules
// (seriesvalue.h), all of them: the index does not stop at kMaxSamples.
struct SeriesSummary {
    // Where its marker line starts, in bytes from the file's start, and
    // which line it is (counted from 0).
    std::uint64_t offset = 0;
    std::uint64_t line = 0;
    // Samples up to the end of the series or its first value that is not an
    // integer (a sample takes a line of the file, so 63 bits hold any
    // count), and whether a value that is not an integer came among its
    // first kMaxSamples samples: the module's conversion fails on it. One
    // word for both keeps the summary at 32 bytes, for files of millions of
    // series.
    std::uint64_t samples : 63 = 0;
    std::uint64_t notInteger : 1 = 0;
    // The lowest and highest of them; 0 when there is none.
    std::int32_t lowest = 0;
    std::int32_t highest = 0;

    // The series can fill a module: it has a sample and no value fails it.
    bool fillsModule() const noexcept { return samples > 0 && !notInteger; }
    // How many samples its module takes (at most kLastAssignedSample).
    std::size_t moduleSamples() const noexcept;

    friend bool operator==(const SeriesSummary&, const SeriesSummary&) = default;
};

struct ResultsIndex {
    std::string path;
    // The file's size when opened; with a checksum, the bytes it took (the
    // whole file, also past a NUL that ends the text).
    std::uint64_t size = 0;
    // What the file was while it was read: a file that is no longer that
    // one is not read again at the places found.
    os::FileStamp stamp;
    // Series 1 is element 0.
    std::vector<SeriesSummary> series;
    // The line (counted from 1) where a NUL byte ends the file's text, so
    // that no series after it is read; 0 when none does.
    std::uint64_t nulLine = 0;
};

// Where a NUL byte ends the text of the results file `path` in line `line`
// (counted from 1): "tekst pliku wyników 'FT01.F85' kończy bajt NUL w
// wierszu 231, więc serii zapisanych po nim nie odczytano"; empty for line
// 0 (none does).
std::string resultsNulNote(const std::string& path, std::uint64_t line);
// The same for the file an index was made of.
std::string resultsNulNote(const ResultsIndex& index);

// A results file that is no longer the one that was read: replaced by
// another (a new run of FFTSES), cut short or written meanwhile.
class ResultsChanged : public UserError {
public:
    using UserError::UserError;
};
// "plik wyników 'FT01.F85' zmienił się, odkąd go odczytano"
std::string resultsChangedError(const std::string& path);

// How far an index of a file has got, told on the thread that called it:
// the index so far (its path, size and stamp, and the series found, of
// which every one but the last is final) and the bytes of the file behind
// it. Returning false stops the index, which then throws IndexStopped.
using IndexProgress = std::function<bool(const ResultsIndex& soFar, std::uint64_t done)>;
// An index stopped by its IndexProgress: no failure, nothing to tell.
class IndexStopped : public std::exception {
public:
    const char* what() const noexcept override { return "index stopped"; }
};

// Reads `path` once, in chunks, and indexes every series, the chunks side
// by side on every processor the process may use; `everyChunk`, when
// given, sees every byte of the file in order (for a checksum), on a thread
// of its own where there are several processors, and has seen the last
// one when the call returns. `progress`, when given, is told after every
// chunk indexed; it changes nothing in the index. Throws UserError "Cannot
// open file ..." as the conversion does, ResultsChanged when the file
// changed while it was read, what `everyChunk` throws, and IndexStopped;
// no thread outlives the call.
ResultsIndex indexResultsFile(const std::string& path,
                              const std::function<void(std::string_view)>& everyChunk = {},
                              const IndexProgress& progress = {});

// The series of bytes already read, fed to the stream in pieces as a file's
// chunks are: pieces[0] bytes first, then pieces[1] and so on, the last size
// again for the rest (all at once when `pieces` is empty). What
// indexResultsFile finds in a file of these bytes.
std::vector<SeriesSummary> indexResultsBytes(std::string_view bytes,
                                             const std::vector<std::size_t>& pieces = {});

// What the index of a text finds: its series and the line where a NUL
// ends it (0: none).
struct IndexedText {
    std::vector<SeriesSummary> series;
    std::uint64_t nulLine = 0;
};
// The bytes read `pieces` at a time as indexResultsBytes feeds them, with
// `workers` threads indexing the chunks side by side as indexResultsFile
// does (0: read and indexed in turn on the calling thread); `everyChunk` as
// for indexResultsFile. The same index whatever the pieces and workers.
IndexedText indexResultsText(std::string_view bytes, const std::vector<std::size_t>& pieces,
                             unsigned workers,
                             const std::function<void(std::string_view)>& everyChunk = {});

// Every sample of series `point` (counted from 1), read from its own lines.
// Throws noSuchPointError for a point the index does not hold, "Cannot open
// file ..." when the file cannot be read again, ResultsChanged when it is
// no longer the file indexed.
SampleRow readIndexedSeries(const ResultsIndex& index, int point);

// The module of series `point`, by the same reader as
// convertResultFiles(results, templatePath, modulePath, beforeSave, point),
// so byte for byte the same module, read from the series' own lines only.
// The result's rows hold the module's series alone (row 1 when point is 1).
// A file that is no longer the one indexed (ResultsChanged) gives no module.
ConversionResult
convertIndexedSeries(const ResultsIndex& index, int point, const std::string& templatePath,
                     const std::string& modulePath,
                     const std::function<void(const ConversionResult&)>& beforeSave = {});
