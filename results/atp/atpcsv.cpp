#include "results/atp/atpcsv.h"

#include <charconv>
#include <cmath>

std::string decimalCell(double value, bool single) {
    if (std::isnan(value))
        return {};
    char text[64];
    const auto [end, ec] = single
                               ? std::to_chars(text, text + sizeof text, static_cast<float>(value))
                               : std::to_chars(text, text + sizeof text, value);
    std::string cell(text, ec == std::errc() ? end : text);
    for (char& c : cell)
        if (c == '.')
            c = ',';
    return cell;
}

namespace {

std::string headerCell(const RecordedVariable& variable) {
    std::string text = variable.name;
    if (!variable.unit.empty())
        text += " [" + variable.unit + "]";
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (text.find_first_of(";\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

std::string recordingCsv(const Recording& recording) {
    std::string csv = "\xEF\xBB\xBF"
                      "t";
    for (const RecordedVariable& variable : recording.variables)
        csv += ";" + headerCell(variable);
    csv += "\r\n";
    for (std::size_t s = 0; s < recording.time.size(); ++s) {
        csv += decimalCell(recording.time[s], recording.singlePrecision);
        for (const RecordedVariable& variable : recording.variables)
            csv += ";" + decimalCell(variable.values[s], recording.singlePrecision);
        csv += "\r\n";
    }
    return csv;
}
