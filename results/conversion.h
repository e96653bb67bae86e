#pragma once

#include "common/linelist.h"
#include "common/os/identity.h"
#include "results/series.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SeriesReader;

// The FFTSES results reader and the EMTP-ATP module writer. Plain data in,
// plain data out, so that the results window and a batch converter share it.

struct ConversionResult {
    // The template with the assignment lines of row 1 inserted.
    LineList module;
    SampleTable samples;
    // Indices of the lines holding the marker, the first five at most (the
    // fifth settles rows 1 to 4).
    std::vector<std::size_t> markerLines;
    // How many assignment lines went into the module.
    int assignmentLines = 0;
    // The series that filled the module (1: the first point, as in the
    // wizard) and how many samples it gave (at most kMaxSamples).
    int modulePoint = 1;
    std::size_t moduleSamples = 0;
    // Every sample of that series by the module's rules, past kMaxSamples
    // too (its true count, which the record and the notices give).
    std::uint64_t seriesSamples = 0;
    // What the results file was when the conversion opened it.
    os::FileStamp resultsStamp;
    // The line (counted from 1) where a NUL byte ended the results file's
    // text before the series the conversion reads were settled; 0 when the
    // reading met none.
    std::uint64_t resultsNulLine = 0;
    // What the template was before it was read.
    os::FileStamp templateStamp;
};

// Reads the four point series of `results` and writes row 1 into a copy of
// `moduleTemplate`.
//
// Row r reads the lines from markerLines[r-1] through markerLines[r] - 6, or
// through the last line when there is no entry r; it stays empty when there
// is no entry r-1. In each row the first sample takes the whole value field,
// later ones the field's part before its first "."; a text of 5 characters or
// fewer skips the line. A row stops at kMaxSamples. Row 1's samples 1..512
// become "W[n]:=<field>" at module index n + 18 (none when the template has
// fewer than 19 lines).
//
// With `modulePoint` N above 1, the module is written from series N instead
// (from marker line N through 6 lines before marker line N + 1, or through
// the last line) by the same rules as row 1, and row 1 is read like rows 2
// to 4.
//
// Throws UserError kNoSeriesError when no line holds the marker,
// noSuchPointError(N, M) when the file holds M < N series, and
// "'<text>' is not a valid integer value" for a value of the module's series
// that is not an integer. In the other rows such a value only ends that row.
// Nothing else throws, except "Text exceeds memo capacity" for a module
// beyond 2 GiB.
ConversionResult convertResults(const LineList& results, const LineList& moduleTemplate,
                                int modulePoint = 1);

// Why a converted module holds no assignment line at all.
enum class NoSamples {
    None,            // it holds some
    ShortTemplate,   // the template has fewer than kFirstAssignmentIndex lines
    EmptyFirstPoint, // the module's series (modulePoint) gave no sample
};
NoSamples noSamplesIn(const ConversionResult& result) noexcept;
// Why, in the one wording of the wizard and velunor-convert: "szablon
// <templateName> ma mniej niż 19 wierszy" (followed, where a NUL byte ended
// the text of the template at `templatePath` early, by ", bo jego tekst
// kończy bajt NUL w wierszu <line>"), or "w serii wartości pierwszego
// punktu nie ma żadnej próbki" ("punktu <N>" for a module point N above 1).
// Empty for NoSamples::None.
std::string noSamplesReason(NoSamples missing, const std::string& templatePath,
                            std::string_view templateName, int modulePoint = 1);

// Throws UserError when the module saved to `modulePath` would replace the
// results file or the template it is made from, by whatever names (a results
// file that is itself the module's name, a hard link or a link to it), so
// that the conversion destroys no file it reads: "Nie można zapisać pliku
// \"<module>\": moduł nadpisałby plik wyników '<results>'; niczego nie
// zapisano". Nothing is read or written.
void refuseModuleOverInput(const std::string& resultsPath, const std::string& templatePath,
                           const std::string& modulePath);
// The same check for any other file made from the results file beside its
// template (a picture or a table the point viewer exports), `what` naming
// it in the message ("obraz PNG nadpisałby plik wyników ..."): a masculine
// noun.
void refuseOutputOverInput(const std::string& resultsPath, const std::string& templatePath,
                           const std::string& outputPath, const std::string& what);

// The whole conversion on files, by the same rules: reads `resultsPath` as a
// stream only as far as its series reach (so a file of any size converts
// when its first series do), loads `templatePath`, converts, and saves the
// module to `modulePath` with the safe save. Any failure (the reads'
// "Cannot open file ...", the conversion's errors, in that order, then the
// save's "Cannot create file ..." / "Stream write error") is thrown before
// the module file is touched or leaves an existing one as it was.
// `beforeSave`, when given, sees the result before the module is saved;
// what it throws stops the save in the same way. `modulePoint` as for
// convertResults.
ConversionResult convertResultFiles(
    const std::string& resultsPath, const std::string& templatePath, const std::string& modulePath,
    const std::function<void(const ConversionResult&)>& beforeSave = {}, int modulePoint = 1);

// Which series a reader's module holds: `point` of the results file, which
// the reader met as its series `readerPoint`, having started at results
// line `firstLine`.
struct ReadSeries {
    int point = 1;
    int readerPoint = 1;
    std::size_t firstLine = 0;
};

// The end of convertResultFiles once `reader` has read the results: loads
// the template, converts and saves as described there.
ConversionResult finishConversion(const SeriesReader& reader, const std::string& templatePath,
                                  const std::string& modulePath,
                                  const std::function<void(const ConversionResult&)>& beforeSave,
                                  ReadSeries series);

// The module that `reader` has read, in a copy of `moduleTemplate`, without
// saving it: what finishConversion writes. Throws as convertResults does.
ConversionResult convertRead(const SeriesReader& reader, const LineList& moduleTemplate,
                             ReadSeries series);
