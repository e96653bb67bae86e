#pragma once

#include <string>
#include <string_view>

class LineList;

// The FFTSES input file's conductor-GPR extraction command: a line that
// holds the search text anywhere is the one command to replace; each point
// gets a line of its own, the prefix then "<point>,<point>".
inline constexpr std::string_view kExtractSearchText = "EXTRACT,CONDUCTOR-GPR,,,";
inline constexpr std::string_view kExtractLinePrefix = "      EXTRACT,CONDUCTOR-GPR,,,";
inline constexpr std::string_view kPointSeparator = ",";

// The extraction line for one point, the point text used verbatim (an empty
// point gives the prefix followed by a single ",").
std::string extractionLine(std::string_view point);

// Where rewriteExtractionLines put the extraction lines.
enum class ExtractionPlacement {
    ReplacedCommand, // in place of the first line holding the search text
    TopOfFile,       // at the top: the text had lines, none with the command
    EmptyText,       // the text was empty, so the lines are all it holds
};

// Replaces the first line of `input` holding kExtractSearchText (exact
// bytes, same case) by one extraction line per line of `points`, in order.
// Without such a line nothing is deleted and the lines go to the top.
// Linear in the size of both texts.
//
// Throws UserError "Text exceeds memo capacity" when the result would not
// fit `input`; `input` is then unchanged.
ExtractionPlacement rewriteExtractionLines(LineList& input, const LineList& points);
