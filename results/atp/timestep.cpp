/*
 * Finds the time step in a user's text or in a template's dtc declaration, both ending in
 * positiveNumber. templateTimeStep takes a line apart from the front: startsWithWord and
 * skipBlanks shorten the view they are given. chosenTimeStep opens the template only when no step
 * was given.
 */
#include "results/atp/timestep.h"

#include "common/apptext.h"
#include "results/atp/recording.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// `word` at the start of `text` in any case; the rest after it.
bool startsWithWord(std::string_view& text, std::string_view word) {
    if (text.size() < word.size())
        return false;
    // Setting bit 0x20 makes an ASCII capital equal to its small letter ('D' 0x44, 'd' 0x64).
    // `text` is shortened only after the whole word has matched.
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((text[i] | 0x20) != (word[i] | 0x20))
            return false;
    text.remove_prefix(word.size());
    return true;
}

// Tells whether a blank was there to skip; an empty text gives true as well.
bool skipBlanks(std::string_view& text) {
    const auto first = text.find_first_not_of(" \t");
    const bool any = first != 0;
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
    return any;
}

std::optional<double> positiveNumber(std::string_view text) {
    if (text.empty() || text[0] == '+' || text[0] == '-')
        return std::nullopt;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The number must fill the text, so "1e-7s" is refused. from_chars also reads "inf" and "nan",
    // which isfinite turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        !(value > 0))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseTimeStep(std::string_view text) {
    std::string number(trimmed(text));
    // Both marks together are refused. Two commas fail later: "1,000,5" becomes "1.000.5", where
    // the number ends at the second point.
    if (number.find('.') != std::string::npos && number.find(',') != std::string::npos)
        return std::nullopt;
    for (char& c : number)
        if (c == ',')
            c = '.';
    return positiveNumber(number);
}

std::string timeStepRefusal(std::string_view text) {
    return "krok czasowy musi być dodatnią, skończoną liczbą sekund (np. 1e-7), a nie " +
           inQuotes(text);
}

std::optional<double> templateTimeStep(std::string_view templateText) {
    std::size_t at = 0;
    while (at < templateText.size()) {
        // Without a further line end the line runs to the end of the text. "\r\n" only adds an
        // empty line, which is passed over.
        const auto end = std::min(templateText.find_first_of("\r\n", at), templateText.size());
        std::string_view line = templateText.substr(at, end - at);
        at = end + 1;
        skipBlanks(line);
        if (!startsWithWord(line, "DATA") || !skipBlanks(line))
            continue;
        std::string_view name = line;
        // The character after the word must end it, so "dtc2" is another name, while "dtc{" is
        // accepted.
        if (!startsWithWord(name, "dtc") ||
            (!name.empty() && name[0] != ' ' && name[0] != '\t' && name[0] != '{'))
            continue;
        // The first declaration of dtc decides, whatever its form.
        skipBlanks(name);
        if (!startsWithWord(name, "{"))
            return std::nullopt;
        skipBlanks(name);
        if (!startsWithWord(name, "dflt"))
            return std::nullopt;
        skipBlanks(name);
        if (!startsWithWord(name, ":"))
            return std::nullopt;
        skipBlanks(name);
        const auto close = name.find('}');
        if (close == std::string_view::npos)
            return std::nullopt;
        // No comma is turned into a point here, so "0,1" gives no step.
        const std::optional<double> step = positiveNumber(trimmed(name.substr(0, close)));
        std::string_view rest = name.substr(close + 1);
        skipBlanks(rest);
        if (!rest.empty() && !rest.starts_with("--"))
            return std::nullopt;
        return step;
    }
    return std::nullopt;
}

std::optional<double> chosenTimeStep(std::optional<double> given, const std::string& templatePath) {
    if (given)
        return given;
    return templateTimeStep(readWholeFile(templatePath));
}
