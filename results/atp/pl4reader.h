#pragma once

#include "results/atp/recording.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the output file (.pl4) of an ATP time-domain run, in either of the
// two layouts ATP writes:
// - the newer one: the byte 0x84, the run's date, an integer and float
//   header (the step at byte 40, twice the number of variables at 48, the
//   1-based position of the samples at 52), one 16-byte row a variable
//   just before the samples (a 4-character type code, the 6-character
//   FROM and TO names), then a row of single-precision little-endian
//   numbers a step: the time, then every variable;
// - the older one: the run's date as 19 characters, seven integers (the
//   size of the node-name table, the number of variables, the number of
//   integers of the index pairs, the size of the table before it, a zero,
//   the 1-based position of the samples, the file's size plus one), the
//   two tables of 6-character names, one pair of 1-based indices into the
//   node-name table a variable (a node voltage has 0 as its second), then
//   the samples as above.
// Type codes of the newer layout: 4 node voltage (v:FROM), 8 branch voltage
// (v:FROM-TO), 9 branch current (c:FROM-TO); a variable of another code is
// left out and a note names it. In the older layout the variables come as
// voltages first (branch voltages, then node voltages) and branch currents
// after them; without a node voltage to tell them apart, a branch output is
// taken for a current and a note says so.
//
// A last step cut short is left out with a note. Throws UserError with a
// Polish message naming `fileName` when the bytes are no such file, when
// the header's counts do not fit the file or when the first column is no
// time axis (a frequency scan). Never allocates more than the bytes justify.
Recording parsePl4(std::string_view bytes, const std::string& fileName);

// parsePl4 of the file at `path`.
Recording readPl4File(const std::string& path);

// The bytes of a .pl4 file, read where they are asked for.
class Pl4Bytes {
public:
    virtual ~Pl4Bytes() = default;
    virtual std::uint64_t size() const = 0;
    // Bytes [at, at + n), which lie within size(), into `into`. Throws
    // UserError where they cannot be had.
    virtual void read(std::uint64_t at, char* into, std::size_t n) const = 0;
    // The same bytes, read independently of these (on another thread);
    // none where they cannot be had so.
    virtual std::unique_ptr<Pl4Bytes> another() const { return nullptr; }
};

// What lies before the samples of a .pl4 file: the variables with no
// values yet and the notes of the header; where the samples start; and for
// each column after the time, the variable it holds (none for one left out).
struct Pl4Layout {
    Recording recording;
    std::uint64_t start = 0;
    std::vector<std::optional<std::size_t>> keep;
    std::size_t rowBytes() const { return (keep.size() + 1) * 4; }
};

// The header of `bytes`, with parsePl4's refusals and notes. Reads only
// the header and the names.
Pl4Layout parsePl4Layout(const Pl4Bytes& bytes, const std::string& fileName);

// A .pl4 file read a column at a time: the names, the notes and the time
// of every step at construction, the same and with the same refusals as
// parsePl4 (time() then holds the times, every variable no values); a
// variable's values when asked, from the same bytes. A column is read in
// chunks of `chunk` bytes (at least 4), so that it costs its values and a
// buffer; a large one in parts side by side, on up to `workers` threads
// (0: as many as the processors the process may use, at most kWorkers),
// each part from bytes of its own (Pl4Bytes::another).
class Pl4Columns {
public:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    static constexpr unsigned kWorkers = 4;

    Pl4Columns(const Pl4Bytes& bytes, const std::string& fileName, std::size_t chunk = kChunk,
               unsigned workers = 0);
    const Recording& recording() const { return mRecording; }
    // The values of variable `k` (of recording().variables) as parsePl4
    // gives them. Throws std::out_of_range for no such variable.
    std::vector<double> values(const Pl4Bytes& bytes, std::size_t k) const;

private:
    std::vector<double> column(const Pl4Bytes& bytes, std::size_t c) const;
    void columnPart(const Pl4Bytes& bytes, std::size_t c, std::size_t first, std::size_t last,
                    double* into) const;

    Recording mRecording;
    std::uint64_t mStart = 0;
    std::size_t mRow = 0;
    std::size_t mChunk = kChunk;
    unsigned mWorkers = 1;
    std::uint64_t mSteps = 0;
    std::vector<std::size_t> mColumnOf;
};
