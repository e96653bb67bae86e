#pragma once

#include "results/atp/recording.h"

#include <string>
#include <string_view>

// Reads the output file (.pl4) of an ATP time-domain run, in either of the
// two layouts ATP writes:
// - the newer one: the byte 0x84, the run's date, an integer and float
//   header (the step at byte 40, twice the number of variables at 48, the
//   1-based position of the samples at 52), one 16-byte row a variable
//   just before the samples (a 4-character type code, the 6-character
//   FROM and TO names), then a row of single-precision little-endian
//   numbers a step: the time, then every variable;
// - the older one: the run's date as 19 characters, seven integers (the
//   size of the node-name table, the number of variables, the number of
//   integers of the index pairs, the size of the table before it, a zero,
//   the 1-based position of the samples, the file's size plus one), the
//   two tables of 6-character names, one pair of 1-based indices into the
//   node-name table a variable (a node voltage has 0 as its second), then
//   the samples as above.
// Type codes of the newer layout: 4 node voltage (v:FROM), 8 branch voltage
// (v:FROM-TO), 9 branch current (c:FROM-TO); a variable of another code is
// left out and a note names it. In the older layout the variables come as
// voltages first (branch voltages, then node voltages) and branch currents
// after them; without a node voltage to tell them apart, a branch output is
// taken for a current and a note says so.
//
// A last step cut short is left out with a note. Throws UserError with a
// Polish message naming `fileName` when the bytes are no such file, when
// the header's counts do not fit the file or when the first column is no
// time axis (a frequency scan). Never allocates more than the bytes justify.
Recording parsePl4(std::string_view bytes, const std::string& fileName);

// parsePl4 of the file at `path`.
Recording readPl4File(const std::string& path);
