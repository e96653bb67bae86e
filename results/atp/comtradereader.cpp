/*
 * Turns the text of a COMTRADE configuration and the bytes of its data file into one Recording.
 * The configuration is parsed first, line by line, because its channel counts, factors, data type
 * and sampling rates decide how the data are cut up. The data pass then adds one scaled value to
 * each analogue channel and one raw time stamp for each sample. Sample times are worked out last,
 * since they need the number of samples found. Malformed content ends in a UserError naming the
 * file, while a data file of another length than promised is read with a note.
 */
#include "results/atp/comtradereader.h"

#include "common/apptext.h"
#include "common/os/identity.h"
#include "common/os/paths.h"
#include "common/usererror.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// at() copies numbers out of the data without turning their bytes round, which gives the right
// value only where the machine's own order is the file's.
static_assert(std::endian::native == std::endian::little,
              "the binary data are read as the little-endian numbers they are");

[[noreturn]] void refuse(const std::string& fileName, const std::string& what) {
    throw UserError("Nie można odczytać zapisu COMTRADE z pliku \"" + fileName + "\": " + what);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks alone ends here, so the search from the end below is sure to find a
    // character.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Takes CR LF, a lone LF and a lone CR each as one line end. Empty lines in between are kept, so
// that an index into the result still tells the line number, but a line end that closes the text
// adds no line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = std::min(text.find_first_of("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// Gives at least one field, an empty one for an empty line, so the first may be read without a
// test. For the last field `comma - at` is a huge length, which substr cuts down to the end of the
// line.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (;;) {
        const auto comma = line.find(',', at);
        parts.push_back(trimmed(line.substr(at, comma - at)));
        if (comma == std::string_view::npos)
            return parts;
        at = comma + 1;
    }
}

// The whole trimmed text has to be one finite number, so "1.5V", "inf" and "nan" give nothing, as
// does empty text. from_chars takes no leading plus, hence it is cut off first; the decimal mark
// is "." whatever the locale.
std::optional<double> number(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Characters left over after the digits, or a number beyond 64 bits, give nothing rather than a
// cut value. A minus sign is accepted, so the callers test for negative numbers themselves.
std::optional<std::int64_t> integer(std::string_view text) {
    text = trimmed(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "8A" or "32D": the count before the letter.
std::optional<std::int64_t> countOf(std::string_view text, char letter) {
    text = trimmed(text);
    // The second comparison is with the small form of the letter, so "8a" counts as "8A".
    if (text.empty() || (text.back() != letter && text.back() != letter + ('a' - 'A')))
        return std::nullopt;
    return integer(text.substr(0, text.size() - 1));
}

enum class DataType { Ascii, Binary, Binary32, Float32 };

struct Channel {
    std::string id;
    std::string unit;
    double a = 1;
    double b = 0;
};

struct Configuration {
    std::vector<Channel> analog;
    // Kept only to work out how long a sample is; the status values themselves are skipped.
    std::int64_t digital = 0;
    // Each pair is a rate in samples per second and the number, counted from 1, of the last sample
    // taken at it. The end numbers never fall from one pair to the next, and readConfiguration
    // leaves at least one pair.
    std::vector<std::pair<double, std::int64_t>> rates;
    DataType type = DataType::Ascii;
    double timeMultiplier = 1;
};

// Takes the lines in their fixed order through `line`. A line whose content is of no use is still
// taken, or the next one would be read as something it is not.
Configuration readConfiguration(std::string_view cfg, const std::string& name) {
    const std::vector<std::string_view> lines = splitLines(cfg);
    std::size_t next = 0;
    const auto line = [&](const char* what) {
        if (next >= lines.size())
            refuse(name, std::string("plik kończy się przed ") + what);
        return lines[next++];
    };
    // `next` counts from 0 and has already moved past the line just taken, so it equals that
    // line's number counted from 1. The call throws, and the code after it relies on what was
    // tested.
    const auto bad = [&](const std::string& what) {
        refuse(name, "wiersz " + std::to_string(next) + ": " + what);
    };
    Configuration c;
    const auto first = fields(line("nazwą stacji"));
    if (first.size() >= 3 && !first[2].empty() && first[2] != "1991" && first[2] != "1999" &&
        first[2] != "2013")
        bad("nieznane wydanie normy " + inQuotes(first[2]));
    const auto counts = fields(line("liczbą kanałów"));
    // -1 stands for a count that is absent or malformed and is refused below together with
    // negative ones. "10,8A,2D" gives 10, 8 and 2, which passes since 10 = 8 + 2.
    const std::int64_t total = counts.size() >= 3 ? integer(counts[0]).value_or(-1) : -1;
    const std::int64_t analog = counts.size() >= 3 ? countOf(counts[1], 'A').value_or(-1) : -1;
    const std::int64_t digital = counts.size() >= 3 ? countOf(counts[2], 'D').value_or(-1) : -1;
    // Every count is bounded by the file's lines before the sum is taken, so
    // that no count near the integer's end can overflow it.
    const auto beyond = [&](std::int64_t count) {
        return static_cast<std::uint64_t>(count) > lines.size();
    };
    if (analog >= 0 && digital >= 0 && (beyond(analog) || beyond(digital)))
        bad("podano " + std::to_string(analog) + " kanałów analogowych i " +
            std::to_string(digital) + " dwustanowych, a plik ma " + std::to_string(lines.size()) +
            " wierszy");
    if (analog < 0 || digital < 0 || total != analog + digital)
        bad("liczba kanałów nie ma postaci 'razem,nA,nD'");
    // Each channel has a line of its own. Two counts that are each within the file's lines can
    // still add up to more than there are.
    if (static_cast<std::uint64_t>(total) > lines.size())
        bad("podano " + std::to_string(total) + " kanałów, a plik ma " +
            std::to_string(lines.size()) + " wierszy");
    for (std::int64_t k = 0; k < analog; ++k) {
        const auto f = fields(line("opisem kanału analogowego"));
        // With fewer than seven fields both factors stay empty, so the refusal comes before f[1]
        // and f[4] are touched.
        const auto a = f.size() >= 7 ? number(f[5]) : std::nullopt;
        const auto b = f.size() >= 7 ? number(f[6]) : std::nullopt;
        if (!a || !b)
            bad("opis kanału analogowego nr " + std::to_string(k + 1) +
                " nie ma współczynników a i b");
        c.analog.push_back({std::string(f[1]), std::string(f[4]), *a, *b});
    }
    for (std::int64_t k = 0; k < digital; ++k)
        line("opisem kanału dwustanowego");
    c.digital = digital;
    line("częstotliwością sieci");
    const auto nrates = integer(line("liczbą częstotliwości próbkowania"));
    if (!nrates || *nrates < 0 || static_cast<std::uint64_t>(*nrates) > lines.size())
        bad("liczba częstotliwości próbkowania nie jest liczbą całkowitą w granicach pliku");
    // A count of 0 is still followed by one line, which holds the number of the last sample, so
    // the loop runs at least once. parseComtrade depends on that when it takes rates.back().
    for (std::int64_t k = 0; k < std::max<std::int64_t>(*nrates, 1); ++k) {
        const auto f = fields(line("częstotliwością próbkowania"));
        const auto rate = f.size() >= 2 ? number(f[0]) : std::nullopt;
        const auto end = f.size() >= 2 ? integer(f[1]) : std::nullopt;
        // An end equal to the one before is an empty segment and passes; a lower one is refused,
        // because timesFromRates moves through the segments in one direction only.
        if (!rate || !end || *rate < 0 || *end < 0 ||
            (!c.rates.empty() && *end < c.rates.back().second))
            bad("częstotliwość próbkowania nie ma postaci 'częstotliwość,ostatnia próbka'");
        // With a count of 0 the rate is stored as 0 whatever the line says, which makes
        // timesFromRates decline and the time stamps decide.
        c.rates.push_back({*nrates == 0 ? 0 : *rate, *end});
    }
    line("datą pierwszej próbki");
    line("datą wyzwolenia");
    const std::string_view type = trimmed(line("rodzajem danych"));
    // Setting the bit 0x20 makes a capital letter small and leaves a digit as it is, so "Float32"
    // matches "FLOAT32".
    const auto same = [&](std::string_view word) {
        if (type.size() != word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if ((type[i] | 0x20) != (word[i] | 0x20))
                return false;
        return true;
    };
    if (same("ASCII"))
        c.type = DataType::Ascii;
    else if (same("BINARY"))
        c.type = DataType::Binary;
    else if (same("BINARY32"))
        c.type = DataType::Binary32;
    else if (same("FLOAT32"))
        c.type = DataType::Float32;
    else
        bad("nieznany rodzaj danych " + inQuotes(type));
    // The multiplier is optional: where the file ends after the data type, or a blank line
    // follows, it stays 1. Lines after it are not looked at.
    if (next < lines.size() && !trimmed(lines[next]).empty()) {
        const auto multiplier = number(fields(lines[next++])[0]);
        if (!multiplier || !(*multiplier > 0))
            bad("mnożnik czasu nie jest dodatnią liczbą");
        c.timeMultiplier = *multiplier;
    }
    return c;
}

// The times of samples 0 … n − 1 from the sampling rates, when every rate
// is positive.
bool timesFromRates(const Configuration& c, std::size_t n, std::vector<double>& time) {
    // A single rate of 0 is enough to decline, and `time` is then left as it was for the caller to
    // fill.
    for (const auto& [rate, end] : c.rates)
        if (!(rate > 0))
            return false;
    time.resize(n);
    // Each sample's time from the last sample of the segment before (one
    // period of the new rate after it), so that a long recording adds up
    // no rounding from one sample to the next.
    double anchorTime = 0;
    std::int64_t anchor = 0;
    std::size_t segment = 0;
    for (std::size_t s = 0; s < n; ++s) {
        const auto index = static_cast<std::int64_t>(s);
        // Ends count from 1 and `index` from 0, so index 3 is the first past an end of 3. With the
        // rates (1000, 3) and (500, 5) the first times are 0, 0.001 and 0.002; at index 3 the
        // anchor becomes sample 2 at 0.002 s, and the time is 0.002 + 1/500 = 0.004. The loop
        // passes over empty segments, and samples beyond the last end go on at the last rate.
        while (segment + 1 < c.rates.size() && index >= c.rates[segment].second) {
            const std::int64_t last = c.rates[segment].second - 1;
            anchorTime += static_cast<double>(last - anchor) / c.rates[segment].first;
            anchor = last;
            ++segment;
        }
        time[s] = anchorTime + static_cast<double>(index - anchor) / c.rates[segment].first;
    }
    return true;
}

// Copies the bytes because a number may start at an odd place for its type: with one BINARY
// channel a record has 10 bytes, so the second stamp starts at byte 14. The caller keeps offset +
// sizeof(T) within `bytes`.
template <typename T> T at(std::string_view bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

} // namespace

Recording parseComtrade(std::string_view cfg, std::string_view dat, const std::string& cfgName,
                        const std::string& datName) {
    const Configuration c = readConfiguration(cfg, cfgName);
    // The end of the last segment is the total the configuration promises; 0 promises nothing and
    // turns off both notes on the length.
    const std::uint64_t declared = static_cast<std::uint64_t>(c.rates.back().second);
    Recording recording;
    for (const Channel& channel : c.analog)
        recording.variables.push_back({channel.id, channel.unit, {}});
    std::vector<double> stamps;
    const std::size_t analog = c.analog.size();
    const double missing = std::numeric_limits<double>::quiet_NaN();
    // Called once for each channel and sample, also for a missing value, so that all the columns
    // stay as long as `stamps`.
    const auto store = [&](std::size_t k, std::optional<double> raw) {
        recording.variables[k].values.push_back(raw ? c.analog[k].a * *raw + c.analog[k].b
                                                    : missing);
    };
    if (c.type == DataType::Ascii) {
        if (!dat.empty() && dat.back() == '\x1A')
            dat.remove_suffix(1);
        std::size_t n = 0;
        for (const std::string_view text : splitLines(dat)) {
            if (trimmed(text).empty())
                continue;
            const auto f = fields(text);
            // Field 0, the sample number, is not looked at; field 1 is the stamp, and the analogue
            // values start at field 2. Extra fields pass, but too few are refused, which keeps f[2
            // + k] in range.
            if (f.size() < 2 + analog + static_cast<std::size_t>(c.digital))
                refuse(datName, "próbka nr " + std::to_string(n + 1) + " ma " +
                                    std::to_string(f.size()) + " pól zamiast " +
                                    std::to_string(2 + analog + c.digital));
            // An absent stamp is no error yet, since it matters only when the rates give no times.
            const auto stamp = f[1].empty() ? std::optional<double>() : number(f[1]);
            if (!f[1].empty() && !stamp)
                refuse(datName,
                       "znacznik czasu próbki nr " + std::to_string(n + 1) + " nie jest liczbą");
            stamps.push_back(stamp ? *stamp : missing);
            for (std::size_t k = 0; k < analog; ++k) {
                // An empty field and a malformed one both give no number; only the empty one may
                // pass as a missing value.
                const auto value = number(f[2 + k]);
                if (!f[2 + k].empty() && !value)
                    refuse(datName, "wartość kanału " + c.analog[k].id + " w próbce nr " +
                                        std::to_string(n + 1) + " nie jest liczbą");
                store(k, value);
            }
            ++n;
        }
    } else {
        const std::size_t width = c.type == DataType::Binary ? 2 : 4;
        // Four bytes of sample number, four of time stamp, the analogue values, then the status
        // bits packed into 16-bit words. Three BINARY32 channels and 17 status channels make 8 +
        // 12 + 2 * 2 = 24 bytes.
        const std::size_t record = 8 + analog * width + 2 * ((c.digital + 15) / 16);
        const std::size_t n = dat.size() / record;
        if (dat.size() % record != 0)
            recording.notes.push_back("ostatnia próbka pliku danych jest niepełna i ją pominięto");
        for (std::size_t s = 0; s < n; ++s) {
            const std::size_t base = s * record;
            // A stamp with all bits set marks an absent one and becomes NaN, as an empty ASCII
            // stamp does.
            stamps.push_back(at<std::uint32_t>(dat, base + 4) == 0xFFFFFFFFu
                                 ? missing
                                 : at<std::uint32_t>(dat, base + 4));
            for (std::size_t k = 0; k < analog; ++k) {
                const std::size_t offset = base + 8 + k * width;
                std::optional<double> raw;
                if (c.type == DataType::Binary) {
                    const auto v = at<std::int16_t>(dat, offset);
                    if (v != std::numeric_limits<std::int16_t>::min())
                        raw = v;
                } else if (c.type == DataType::Binary32) {
                    const auto v = at<std::int32_t>(dat, offset);
                    if (v != std::numeric_limits<std::int32_t>::min())
                        raw = v;
                } else {
                    const auto v = at<float>(dat, offset);
                    if (std::isfinite(v))
                        raw = v;
                }
                store(k, raw);
            }
        }
    }
    const std::size_t n = stamps.size();
    if (declared > 0 && n < declared)
        recording.notes.push_back("plik danych jest krótszy, niż podaje konfiguracja: "
                                  "odczytano " +
                                  std::to_string(n) + " z " + std::to_string(declared) + " próbek");
    if (declared > 0 && n > declared)
        recording.notes.push_back("plik danych ma więcej próbek, niż podaje konfiguracja (" +
                                  std::to_string(n) + " zamiast " + std::to_string(declared) +
                                  "); odczytano wszystkie");
    if (n == 0)
        refuse(datName, "plik danych nie zawiera ani jednej pełnej próbki");
    if (!timesFromRates(c, n, recording.time)) {
        recording.time.resize(n);
        for (std::size_t s = 0; s < n; ++s) {
            // Stamps have to rise strictly, so an equal one is refused too. NaN is tested apart
            // because sample 0 has no earlier time to be compared with. A stamp of 250 with a
            // multiplier of 2 gives 250 * 2 * 1e-6 = 0.0005 s.
            if (std::isnan(stamps[s]) ||
                (s > 0 && !(stamps[s] * c.timeMultiplier * 1e-6 > recording.time[s - 1])))
                refuse(datName, "bez częstotliwości próbkowania czas wynika ze znaczników, a "
                                "znacznik próbki nr " +
                                    std::to_string(s + 1) + " brakuje lub nie rośnie");
            recording.time[s] = stamps[s] * c.timeMultiplier * 1e-6;
        }
    }
    return recording;
}

std::string comtradeDataPath(const std::string& cfgPath) {
    const auto dot = cfgPath.find_last_of('.');
    const auto slash = cfgPath.find_last_of("/\\");
    // A dot before the last slash belongs to a folder's name, so such a path has no extension to
    // cut off.
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? cfgPath
                                 : cfgPath.substr(0, dot);
    const bool upper = dot != std::string::npos && dot + 1 < cfgPath.size() &&
                       cfgPath[dot + 1] >= 'A' && cfgPath[dot + 1] <= 'Z';
    const std::string own = stem + (upper ? ".DAT" : ".dat");
    const std::string other = stem + (upper ? ".dat" : ".DAT");
    // The other case is taken only when it alone is found; with both or neither present the result
    // follows the configuration's own case.
    if (!os::fileIdentity(own) && os::fileIdentity(other))
        return other;
    return own;
}

Recording readComtradeFiles(const std::string& cfgPath) {
    const std::string cfg = readWholeFile(cfgPath);
    const std::string datPath = comtradeDataPath(cfgPath);
    const std::string dat = readWholeFile(datPath);
    return parseComtrade(cfg, dat, os::fullPath(cfgPath), os::fullPath(datPath));
}
