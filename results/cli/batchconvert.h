#pragma once

#include "results/conversion.h"

#include <iosfwd>
#include <string>
#include <vector>

// The batch converter behind velunor-convert: the results window's
// conversion, run on any number of results files from the command line.

// Runs one call of the program with `args` (the arguments after the program
// name). For each results file the module is converted and saved exactly as
// the results window does it (convertResultFiles), so the bytes are the
// same, except that a module that would hold no sample (a template shorter
// than 19 lines, a first point without a sample) is not written: that file
// fails and an earlier module stays. One line per file goes to `out`, one
// line per failed file to `err` ("<results file>: <message as the error box
// shows it>"), with control bytes shown as \xNN; a failed file does not stop
// the others. Before anything is written, every file that the call would
// write is checked against the others and against the inputs; a clash
// writes nothing.
//
// Returns 0 when every file was converted, 1 when any failed or `out` could
// not be written, 2 for wrong usage (also a clash of output files and an
// empty file name); --help and --version return 0. Never throws for bad
// input or failed files.
// With `progress`, --all-points shows how far it got on one line of `err`,
// rewritten in place (for a terminal).
int runBatchConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool progress = false);

// The four rows as CSV for other tools: the header
// "probka,punkt_1,punkt_2,punkt_3,punkt_4", then one line per sample number
// up to the longest row, an empty cell where a row has no such sample; every
// line ends with LF.
std::string samplesCsv(const SampleTable& samples);
