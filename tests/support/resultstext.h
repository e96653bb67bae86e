#pragma once

// Results files and module templates for the tests, written by the rules of
// the results file: a series starts at a line holding the marker, and a
// value line holds its value field at positions 26 to 34. Plain C++: the
// core's tests use it without Qt.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A marker line: it holds the marker text "      1   ".
inline const std::string kMarker = " POINT      1   ";

// A results line whose value field (positions 26 to 34) is `field`, after a
// time column of 25 characters that holds no marker.
inline std::string valueLine(std::string_view field) {
    return "   1.0000E-06            " + std::string(field);
}

// The lines, each ended by `lineBreak`.
inline std::string joinLines(const std::vector<std::string>& lines,
                             std::string_view lineBreak = "\r\n") {
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append(lineBreak);
    return text;
}

// Template lines "T<from>" to "T<to - 1>", each ended by CR LF.
inline std::string templateText(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += "T" + std::to_string(i) + "\r\n";
    return text;
}

// `text` after as many blanks as make it `width` characters long (no blank
// when it is as long already), as the fields of a results file stand.
inline std::string rightAligned(const std::string& text, std::size_t width) {
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

// A template of `lines` lines, "T0" to "T<lines - 1>".
inline std::string templateText(int lines) {
    return templateText(0, lines);
}

// A results line that holds `value`: the whole field for a first sample,
// the part before "." for a later one.
inline std::string sampleLine(std::int32_t value, bool first) {
    const std::string field = first ? rightAligned(std::to_string(value), 9)
                                    : (rightAligned(std::to_string(value), 7) + ".5").substr(0, 9);
    return valueLine(field) + "\r\n";
}

// A results file of `series`, each opened by a marker line and followed by
// the five lines that end it.
inline std::string resultsText(const std::vector<std::vector<std::int32_t>>& series) {
    std::string text = "FFTSES\r\n";
    for (const std::vector<std::int32_t>& row : series) {
        text += kMarker + "\r\n";
        for (std::size_t n = 0; n < row.size(); ++n)
            text += sampleLine(row[n], n == 0);
        text += " \r\n \r\n \r\n \r\n \r\n";
    }
    return text;
}
