#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of velunor-convert.

inline constexpr std::string_view kProgram = "velunor-convert";

// What one call asks for.
struct Options {
    std::optional<std::string> templatePath;
    std::optional<std::string> outputPath;
    std::optional<std::string> samplesPath;
    // The series that fills the module; the first, as in the wizard.
    std::optional<int> point;
    // The record of the conversion (manifest.csv's columns), for one file.
    std::optional<std::string> manifestPath;
    // Every point of one results file, each into its own folder here.
    std::optional<std::string> allPointsFolder;
    std::vector<std::string> results;
    // The step of the series in seconds (--time-step), checked.
    std::optional<double> timeStep;
    // BASE of BASE.cfg and BASE.dat, the COMTRADE recording of the point.
    std::optional<std::string> comtradeBase;
    // The CSV of an ATP file's variables; `results` then holds that file.
    std::optional<std::string> atpCsvPath;
};

// A wrong call: its Polish message, reported with a hint to --help.
struct UsageError {
    std::string message;
    // A clash of files is no mistake in the options, so help would not help.
    bool pointToHelp = true;
};

// Parses the arguments after the program name. --help and --version are
// answered on `out` and give an empty result: the call is over. Throws
// UsageError for a wrong call.
std::optional<Options> parseArgs(const std::vector<std::string>& args, std::ostream& out);
