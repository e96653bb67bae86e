#pragma once

#include <optional>
#include <string>
#include <string_view>

// The time step of an FFTSES series: sample n lies at t = (n − 1)·step.

// A step as the user writes it: a positive finite number of seconds, with
// "." or "," as the decimal mark and an optional exponent ("1e-7",
// "0,0000001", "1.0E-7"); nothing else around it but blanks. Empty for
// anything else.
std::optional<double> parseTimeStep(std::string_view text);

// The Polish message for a step parseTimeStep refuses.
std::string timeStepRefusal(std::string_view text);

// The default of the template's `dtc` declaration, the one form
//     DATA dtc {dflt: 1.0E-7}
// on a line of its own (the words in any case, any blanks between the
// parts, a "--" comment after it), whose number is a positive finite step.
// The first line that declares dtc decides; a declaration of another form
// (a list of names, no default, a default that is no positive number)
// gives none. Empty when there is none.
std::optional<double> templateTimeStep(std::string_view templateText);

// The step given (`given`, already checked), else the template's at
// `templatePath` where that file declares one (see templateTimeStep);
// empty when neither. Throws "Cannot open file ..." for a template that
// cannot be read.
std::optional<double> chosenTimeStep(std::optional<double> given, const std::string& templatePath);
