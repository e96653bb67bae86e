#pragma once

#include "results/cli/options.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

// The outputs of velunor-convert that give the series a time: the COMTRADE
// recording of a point and the CSV of an ATP file.

std::string comtradeCfgPath(const std::string& base);
std::string comtradeDatPath(const std::string& base);

// The step of a results file's series: --time-step, else the template's
// dtc default (chosenTimeStep); empty when neither, also when the template
// cannot be read (the conversion, which reads it as well, says why).
std::optional<double> stepOf(std::optional<double> given, const std::string& templatePath);

// Throws UserError when a COMTRADE recording is asked for and there is no
// step to give its sampling rate.
void refuseComtradeWithoutStep(const std::optional<std::string>& base, std::optional<double> step);

// Writes BASE.cfg and BASE.dat of point `point` of `results` (every sample
// of its series), each through the safe save: the data first, so that a
// configuration never names data that are not there. The start time is the
// results file's last write; a file written while it is read is refused
// (ResultsChanged). `afterRead` runs once the series is read, for a test
// that changes the file there. Throws UserError.
void writeComtrade(const std::string& results, int point, double step, const std::string& base,
                   const std::function<void()>& afterRead = {});

// velunor-convert --atp-csv OUT FILE: reads FILE (COMTRADE when its name
// ends in ".cfg" in any case, else .pl4) and saves its CSV (recordingCsv)
// after the file-use check. One line to `out`, the reader's notes and any
// failure to `err`. Returns 0, 1 for a file that failed, 2 for a clash.
int convertAtpCsv(const Options& options, std::ostream& out, std::ostream& err);
