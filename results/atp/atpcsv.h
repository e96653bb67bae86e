#pragma once

#include "results/atp/recording.h"

#include <string>

// The one rule for a number with a fraction in our CSV files, which are
// ";"-separated for a Polish spreadsheet: "," as the decimal mark (the mark
// such a spreadsheet reads as part of a number), the fewest digits that
// read back as the same number ("1e-07", "-2,7715068e-05"), an empty cell
// for NaN. `single` prints the fewest digits that read back as the same
// single-precision number.
std::string decimalCell(double value, bool single = false);

// A header cell of such a CSV: control characters as blanks, quoted where
// it holds ";" or a quotation mark (a quotation mark doubled).
std::string headerCell(std::string text);

// A recording as CSV in the record's dialect (UTF-8 with a byte-order
// mark, ";" between cells, CR LF after every row): the header "t", then
// each variable's name with its unit in brackets where it has one
// ("v:X2 [V]"), quoted where it holds ";" or a quotation mark; then one row
// a sample, the time in seconds first. Values follow decimalCell, in single
// precision where the recording is.
std::string recordingCsv(const Recording& recording);
