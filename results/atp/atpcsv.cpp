/*
 * Turns a recording into semicolon-separated text with decimal commas. recordingCsv writes a
 * header row of names and units, quoted by headerCell where needed, then one row per time. Numbers
 * go straight into the output through appendDecimal, which decimalCell wraps for a single value.
 */
#include "results/atp/atpcsv.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace {

// decimalCell appended to `out`: a file of millions of cells is written
// without a string of its own for each.
void appendDecimal(std::string& out, double value, bool single) {
    // NaN leaves the cell empty; recordingCsv still writes the separators, so later columns stay
    // aligned.
    if (std::isnan(value))
        return;
    char text[64];
    // Narrowing first yields the shortest digits that identify the float: 0.1f held as a double
    // gives 0,1, not 0,10000000149011612.
    const auto [end, ec] = single
                               ? std::to_chars(text, text + sizeof text, static_cast<float>(value))
                               : std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc())
        return;
    for (char* c = text; c != end; ++c)
        if (*c == '.')
            *c = ',';
    out.append(text, end);
}

std::string variableCell(const RecordedVariable& variable) {
    std::string text = variable.name;
    if (!variable.unit.empty())
        text += " [" + variable.unit + "]";
    return headerCell(std::move(text));
}

} // namespace

std::string headerCell(std::string text) {
    // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed, and be
    // blanked.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (text.find_first_of(";\"") == std::string::npos)
        return text;
    // Inner quotes are doubled: a;b"c becomes "a;b""c".
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string decimalCell(double value, bool single) {
    std::string cell;
    appendDecimal(cell, value, single);
    return cell;
}

std::string recordingCsv(const Recording& recording) {
    std::string csv = "\xEF\xBB\xBF"
                      "t";
    for (const RecordedVariable& variable : recording.variables)
        csv += ";" + variableCell(variable);
    csv += "\r\n";
    // About a dozen characters a cell, so that the text grows in few steps.
    csv.reserve(csv.size() + recording.time.size() * (recording.variables.size() + 1) * 12);
    for (std::size_t s = 0; s < recording.time.size(); ++s) {
        appendDecimal(csv, recording.time[s], recording.singlePrecision);
        // Each variable needs a value for every time, since values is indexed unchecked.
        for (const RecordedVariable& variable : recording.variables) {
            csv += ';';
            appendDecimal(csv, variable.values[s], recording.singlePrecision);
        }
        csv += "\r\n";
    }
    return csv;
}
