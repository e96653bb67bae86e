/*
 * Builds the two files of a COMTRADE recording in memory, the configuration as text and the data
 * as binary records, and leaves storing them to the caller. One builder takes 32-bit integers and
 * writes BINARY32, the other takes doubles and writes FLOAT32; apart from the values, the unit and
 * the missing mark the layout is the same. Both stretch the recording to the longest channel and
 * fill the shorter ones with missing values. A value that the format could not give back exactly
 * is refused with a UserError. A file's time of last change can be had in the form the builders
 * take as the start.
 */
#include "results/atp/comtradewriter.h"

#include "common/fileerror.h"
#include "common/os/paths.h"
#include "common/usererror.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

static_assert(std::endian::native == std::endian::little,
              "the data are written as the little-endian numbers COMTRADE takes");

// BINARY32 keeps this one integer as the mark of a missing value, so it cannot be stored as a
// sample.
constexpr std::int32_t kMissing = std::numeric_limits<std::int32_t>::min();

// Fifteen significant digits hide the rounding of a binary fraction: a product that lands a hair
// off 50 still prints as "50". The longest result, such as "-1.23456789012345e-308", fits well
// within the 32 characters.
std::string shortest(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// dd/mm/yyyy,hh:mm:ss.ssssss
std::string dateText(std::chrono::system_clock::time_point start) {
    using namespace std::chrono;
    // floor rounds towards the past, also before 1970, so the time of day left after taking off
    // the day is never negative. No time zone is applied: the text is in UTC.
    const auto micros = floor<microseconds>(start);
    const auto day = floor<days>(micros);
    const year_month_day date(day);
    const hh_mm_ss time(micros - day);
    char text[64];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d,%02d:%02d:%02d.%06lld",
                  static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                  static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<long long>(time.subseconds().count()));
    return text;
}

void append(std::string& bytes, std::uint32_t value) {
    char raw[4];
    std::memcpy(raw, &value, 4);
    bytes.append(raw, 4);
}

} // namespace

ComtradeFiles comtradeOf(const std::string& station, const std::vector<ComtradeSeries>& series,
                         double step, std::chrono::system_clock::time_point start) {
    std::size_t samples = 0;
    for (const ComtradeSeries& one : series)
        samples = std::max(samples, one.samples.size());
    // Sample numbers run from 1 and must fit 32 bits. The limit also keeps the last stamp, one
    // less than the number, below 0xFFFFFFFF, which parseComtrade reads as an absent stamp.
    if (samples > std::numeric_limits<std::uint32_t>::max())
        throw UserError("zapis COMTRADE przyjmuje najwyżej 4294967295 próbek");
    std::string name = station;
    // A comma would split the name into two fields and shift those after it.
    std::replace(name.begin(), name.end(), ',', '_');
    const std::string count = std::to_string(series.size());
    ComtradeFiles files;
    files.cfg = name + ",Velunor,2013\r\n" + count + "," + count + "A,0D\r\n";
    for (std::size_t k = 0; k < series.size(); ++k) {
        const auto& values = series[k].samples;
        for (const std::int32_t v : values)
            if (v == kMissing)
                throw UserError("próbki -2147483648 punktu " + series[k].name +
                                " nie da się zapisać w COMTRADE (ta wartość oznacza brak próbki)");
        // For an empty series both iterators are the end and must not be read, hence the test
        // below.
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        const std::string range = values.empty()
                                      ? std::string("0,0")
                                      : std::to_string(*low) + "," + std::to_string(*high);
        std::string channel = series[k].name;
        std::replace(channel.begin(), channel.end(), ',', '_');
        // The factors 1 and 0 make the stored integer the value itself. The empty fields are
        // needed to hold the places before the unit.
        files.cfg += std::to_string(k + 1) + "," + channel + ",,,V,1,0,0," + range + ",1,1,P\r\n";
    }
    const std::string when = dateText(start);
    // The step is in seconds and has to be above zero. Stamps count samples, so the multiplier is
    // the step in microseconds: a step of 0.001 gives the rate 1000 and the multiplier 1000, and
    // stamp 3 means 3 * 1000 * 1e-6 = 0.003 s, the same time as the rate gives.
    files.cfg += "50\r\n1\r\n" + shortest(1.0 / step) + "," + std::to_string(samples) + "\r\n" +
                 when + "\r\n" + when + "\r\nBINARY32\r\n" + shortest(step * 1e6) +
                 "\r\n0,0\r\nF,0\r\n";
    files.dat.reserve(samples * (8 + 4 * series.size()));
    for (std::size_t s = 0; s < samples; ++s) {
        append(files.dat, static_cast<std::uint32_t>(s + 1));
        append(files.dat, static_cast<std::uint32_t>(s));
        for (const ComtradeSeries& one : series)
            append(files.dat,
                   static_cast<std::uint32_t>(s < one.samples.size() ? one.samples[s] : kMissing));
    }
    return files;
}

ComtradeFiles comtradeOfValues(const std::string& station,
                               const std::vector<ComtradeChannel>& channels, double step,
                               std::chrono::system_clock::time_point start) {
    std::size_t samples = 0;
    for (const ComtradeChannel& one : channels)
        samples = std::max(samples, one.values.size());
    if (samples > std::numeric_limits<std::uint32_t>::max())
        throw UserError("zapis COMTRADE przyjmuje najwyżej 4294967295 próbek");
    std::string name = station;
    std::replace(name.begin(), name.end(), ',', '_');
    const std::string count = std::to_string(channels.size());
    ComtradeFiles files;
    files.cfg = name + ",Velunor,2013\r\n" + count + "," + count + "A,0D\r\n";
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const ComtradeChannel& one = channels[k];
        double low = 0;
        double high = 0;
        // Tells the first number from later ones, so that values from 5 to 7 give the range 5 to 7
        // and not 0 to 7. A channel without numbers keeps 0 and 0.
        bool any = false;
        for (const double v : one.values) {
            if (std::isnan(v))
                continue;
            // Passes only what survives the way to single precision and back: 0.5 does, 0.1 does
            // not.
            if (static_cast<double>(static_cast<float>(v)) != v)
                throw UserError("wartości " + shortest(v) + " kanału " + one.name +
                                " nie da się zapisać w COMTRADE dokładnie (FLOAT32 przyjmuje "
                                "liczby pojedynczej precyzji)");
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
        std::string channel = one.name;
        std::replace(channel.begin(), channel.end(), ',', '_');
        std::string unit = one.unit;
        std::replace(unit.begin(), unit.end(), ',', '_');
        files.cfg += std::to_string(k + 1) + "," + channel + ",,," + unit + ",1,0,0," +
                     shortest(low) + "," + shortest(high) + ",1,1,P\r\n";
    }
    const std::string when = dateText(start);
    files.cfg += "50\r\n1\r\n" + shortest(1.0 / step) + "," + std::to_string(samples) + "\r\n" +
                 when + "\r\n" + when + "\r\nFLOAT32\r\n" + shortest(step * 1e6) +
                 "\r\n0,0\r\nF,0\r\n";
    files.dat.reserve(samples * (8 + 4 * channels.size()));
    const float missing = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t s = 0; s < samples; ++s) {
        append(files.dat, static_cast<std::uint32_t>(s + 1));
        append(files.dat, static_cast<std::uint32_t>(s));
        for (const ComtradeChannel& one : channels) {
            // The length is tested before the value is read; a sample past the channel's end and a
            // NaN in it are written alike.
            const float value = s < one.values.size() && !std::isnan(one.values[s])
                                    ? static_cast<float>(one.values[s])
                                    : missing;
            // Passes on the bits of the float; a plain conversion would turn 1.5 into the integer
            // 1.
            append(files.dat, std::bit_cast<std::uint32_t>(value));
        }
    }
    return files;
}

std::chrono::system_clock::time_point lastWritten(const std::string& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(os::toPath(path), error);
    if (error)
        throwCannotOpen(path, error.value());
    // The file clock may count from another epoch than the system clock, so the time is converted
    // first and then brought to the system clock's own resolution.
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(written));
}
