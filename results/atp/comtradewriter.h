#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A COMTRADE recording (IEEE C37.111, revision 2013) of FFTSES series.

struct ComtradeSeries {
    // The channel id: "Punkt nr k".
    std::string name;
    std::vector<std::int32_t> samples;
};

struct ComtradeFiles {
    std::string cfg;
    std::string dat;
};

// The configuration and the data of `series`, one analogue channel each
// (unit V, a = 1, b = 0, so every integer is kept exact in BINARY32), the
// sampling rate 1/step, every sample (a shorter series' missing samples
// marked as missing), no status channel. The time multiplier is the step
// in microseconds, so that each sample's time stamp is its number from 0.
// `station` is the station's name (a comma in it, which would end the
// field, becomes "_"); `start` the time of the first sample, written in
// UTC with the time-quality code F (no clock stands behind it). Throws
// UserError for a sample of −2^31 (the missing value) or more than 2^32 − 1
// samples.
ComtradeFiles comtradeOf(const std::string& station, const std::vector<ComtradeSeries>& series,
                         double step, std::chrono::system_clock::time_point start);

// A channel of recorded values beside FFTSES series: its id, its unit and
// its values, NaN where one is missing.
struct ComtradeChannel {
    std::string name;
    std::string unit;
    std::vector<double> values;
};

// As comtradeOf, for channels of any values, in FLOAT32 (a = 1, b = 0), a
// missing value and the samples a shorter channel lacks as NaN. Throws
// UserError, naming the channel, for a value that is no single-precision
// number (so that every value written reads back exact) and for more than
// 2^32 − 1 samples.
ComtradeFiles comtradeOfValues(const std::string& station,
                               const std::vector<ComtradeChannel>& channels, double step,
                               std::chrono::system_clock::time_point start);

// The time the file at `path` was last written. Throws "Cannot open file
// ..." when the system cannot say.
std::chrono::system_clock::time_point lastWritten(const std::string& path);
