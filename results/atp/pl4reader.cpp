/*
 * Turns the bytes of a .pl4 file into a Recording, either whole (parsePl4) or a column at a time
 * (Pl4Columns). Both ways start at parsePl4Layout, which picks a header parser by the first bytes
 * and gives the start of the samples, the row's width and the variable each column holds.
 * wholeSteps then counts the rows and fallsBehind checks the time column. Counts from the header
 * are held against the file's size before anything is read or allocated by them. Pl4Columns keeps
 * no bytes, so its caller hands the same ones to each values() call.
 */
#include "results/atp/pl4reader.h"

#include "common/apptext.h"
#include "common/os/paths.h"
#include "common/os/process.h"
#include "common/usererror.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

namespace {

static_assert(std::endian::native == std::endian::little,
              "the samples are read as the little-endian floats they are");

constexpr std::size_t kDateLength = 19;
constexpr std::size_t kNewHeader = 76;
constexpr std::size_t kNewRow = 16;
constexpr std::size_t kName = 6;
// The older header is the date and seven 4-byte integers, 19 + 28 = 47 bytes; the name tables
// start right after it.
constexpr std::size_t kOldTables = kDateLength + 7 * 4;

[[noreturn]] void refuse(const std::string& fileName, const std::string& what) {
    throw UserError("Nie można odczytać przebiegów ATP z pliku \"" + fileName + "\": " + what);
}

// Copied with memcpy because the offsets need not be aligned (the older header's integers start at
// byte 19). The caller has to know that at + 4 lies within `bytes`.
std::int32_t int32At(std::string_view bytes, std::size_t at) {
    std::int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

float floatAt(std::string_view bytes, std::size_t at) {
    float value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Names and codes fill fixed-width fields padded with blanks. A field of blanks alone gives an
// empty string.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The run's date as ATP writes it, "31-Oct-96  03.13.56".
bool looksLikeDate(std::string_view text) {
    // The length is checked first, since the tests below index up to character 18. The month's
    // letters, the hour and the minutes are not looked at.
    if (text.size() < kDateLength)
        return false;
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    return digit(0) && digit(1) && text[2] == '-' && text[6] == '-' && digit(7) && digit(8) &&
           text[13] == '.' && text[16] == '.' && digit(17) && digit(18);
}

std::string stepsText(std::uint64_t n) {
    return std::to_string(n);
}

// How many whole steps the samples from `start` on hold: a row of 1 +
// variables floats a step. A last step cut short is noted; none refused.
std::uint64_t wholeSteps(std::uint64_t size, std::uint64_t start, std::size_t row,
                         std::vector<std::string>& notes, const std::string& fileName) {
    // Cannot wrap round: both header parsers refuse a start beyond the file's size. With 3
    // variables a row is 16 bytes, so 100 bytes of samples are 6 steps and 4 bytes left over,
    // which the note reports.
    const std::uint64_t available = size - start;
    const std::uint64_t steps = available / row;
    if (available % row != 0)
        notes.push_back("ostatni krok pliku jest niepełny (" + std::to_string(available % row) +
                        " z " + std::to_string(row) +
                        " bajtów) i go pominięto; odczytano kroków: " + stepsText(steps));
    if (steps == 0)
        refuse(fileName, "plik nie zawiera ani jednego pełnego kroku");
    return steps;
}

// `s` counts from 0, the step in the message from 1.
[[noreturn]] void refuseTime(const std::string& fileName, std::size_t s) {
    refuse(fileName, "pierwsza kolumna nie jest osią czasu rosnącą od kroku do kroku "
                     "(krok " +
                         std::to_string(s + 1) +
                         "); czytane są tylko przebiegi w czasie, nie analiza "
                         "częstotliwościowa");
}

// Written as !(t > previous) so that an equal time is refused like an earlier one. The first step
// has nothing before it and need only be finite. Reads only time[s - 1], so the entry at `s` may
// be filled or not.
bool fallsBehind(const std::vector<double>& time, std::size_t s, float t) {
    return !std::isfinite(t) || (s > 0 && !(t > time[s - 1]));
}

// The samples from `start` on, every step. The rows are checked first and
// stored only then, so that a lie costs nothing.
void readSamples(std::string_view bytes, const Pl4Layout& layout, Recording& into,
                 const std::string& fileName) {
    const std::size_t row = layout.rowBytes();
    const auto start = static_cast<std::size_t>(layout.start);
    const auto steps =
        static_cast<std::size_t>(wholeSteps(bytes.size(), start, row, into.notes, fileName));
    // Sized only after wholeSteps has bounded the count by the file. The values are stored as
    // doubles, so they take at most twice the bytes of the samples.
    into.time.resize(steps);
    for (auto& variable : into.variables)
        variable.values.resize(steps);
    for (std::size_t s = 0; s < steps; ++s) {
        const std::size_t at = start + s * row;
        const float t = floatAt(bytes, at);
        if (fallsBehind(into.time, s, t))
            refuseTime(fileName, s);
        into.time[s] = t;
        // Column 0 is the time, hence v + 1. A column left out is skipped here but still takes its
        // 4 bytes in the row, so the offsets of those after it hold.
        for (std::size_t v = 0; v < layout.keep.size(); ++v)
            if (layout.keep[v])
                into.variables[*layout.keep[v]].values[s] = floatAt(bytes, at + 4 * (v + 1));
    }
}

// Bytes [at, at + n) of the file, which the caller has found to lie in it.
std::string bytesAt(const Pl4Bytes& bytes, std::uint64_t at, std::size_t n) {
    std::string into(n, '\0');
    bytes.read(at, into.data(), n);
    return into;
}

// Checks the header's numbers, then reads the variables' rows backwards from the start of the
// samples, so that any bytes between the 76-byte header and those rows are passed over.
Pl4Layout parseNewLayout(const Pl4Bytes& file, const std::string& fileName) {
    const std::uint64_t size = file.size();
    if (size < kNewHeader)
        refuse(fileName, "plik jest krótszy niż nagłówek (" + std::to_string(size) + " z " +
                             std::to_string(kNewHeader) + " bajtów)");
    const std::string header = bytesAt(file, 0, kNewHeader);
    const float step = floatAt(header, 40);
    if (!std::isfinite(step) || !(step > 0))
        refuse(fileName, "krok czasowy w nagłówku nie jest dodatnią liczbą; czytane są tylko "
                         "przebiegi w czasie");
    // Widened to 64 bits so that position - 1 below cannot overflow, even for the smallest 32-bit
    // integer.
    const std::int64_t twice = int32At(header, 48);
    const std::int64_t position = int32At(header, 52);
    if (twice <= 0 || twice % 2 != 0)
        refuse(fileName, "liczba zmiennych w nagłówku (" + std::to_string(twice) +
                             " / 2) nie jest dodatnią liczbą całkowitą");
    const std::uint64_t variables = static_cast<std::uint64_t>(twice / 2);
    const std::uint64_t rows = variables * kNewRow;
    // The order matters: the first test makes position - 1 at least 76, so the casts and the
    // subtraction after it cannot go below zero. For 3 variables the rows take 48 bytes, so the
    // smallest position accepted is 76 + 48 + 1 = 125.
    if (position - 1 < static_cast<std::int64_t>(kNewHeader) ||
        static_cast<std::uint64_t>(position - 1) > size ||
        static_cast<std::uint64_t>(position - 1) - kNewHeader < rows)
        refuse(fileName, "nagłówek podaje " + std::to_string(variables) +
                             " zmiennych i próbki od bajtu " + std::to_string(position) +
                             ", co nie mieści się w pliku o " + std::to_string(size) + " bajtach");
    Pl4Layout layout;
    layout.start = static_cast<std::uint64_t>(position - 1);
    layout.recording.singlePrecision = true;
    // The rows fit the file: reading them costs what the file justifies.
    const std::string table = bytesAt(file, layout.start - rows, static_cast<std::size_t>(rows));
    for (std::size_t v = 0; v < variables; ++v) {
        const std::string_view row = std::string_view(table).substr(v * kNewRow, kNewRow);
        const std::string code = trimmed(row.substr(0, 4));
        const std::string from = trimmed(row.substr(4, kName));
        const std::string to = trimmed(row.substr(4 + kName, kName));
        std::string name;
        if (code == "4")
            name = "v:" + from;
        else if (code == "8")
            name = "v:" + from + "-" + to;
        else if (code == "9")
            name = "c:" + from + "-" + to;
        // An unknown code leaves the name empty. The column still gets an entry in `keep`, without
        // a variable, because rowBytes() and the offsets of the later columns count it.
        if (name.empty()) {
            layout.recording.notes.push_back(
                "zmienną nr " + std::to_string(v + 1) + " (" + from + "-" + to +
                ") pominięto: nieznany rodzaj zmiennej (kod " + inQuotes(code) + ")");
            layout.keep.push_back(std::nullopt);
            continue;
        }
        // Taken before the push_back, so the size is the index the new variable is about to get.
        layout.keep.push_back(layout.recording.variables.size());
        layout.recording.variables.push_back({name, name[0] == 'c' ? "A" : "V", {}});
    }
    return layout;
}

// Checks that the seven integers describe one gapless run of tables, then names the variables in
// two passes: the first collects the index pairs and finds the node voltages, the second uses
// their place to tell branch voltages from currents.
Pl4Layout parseOldLayout(const Pl4Bytes& file, const std::string& fileName) {
    const std::uint64_t size = file.size();
    if (size < kOldTables)
        refuse(fileName, "plik jest krótszy niż nagłówek (" + std::to_string(size) + " z " +
                             std::to_string(kOldTables) + " bajtów)");
    const std::string header = bytesAt(file, 0, kOldTables);
    const std::int64_t nodes = int32At(header, kDateLength);
    const std::int64_t variables = int32At(header, kDateLength + 4);
    const std::int64_t indices = int32At(header, kDateLength + 8);
    const std::int64_t before = int32At(header, kDateLength + 12);
    const std::int64_t position = int32At(header, kDateLength + 20);
    const std::int64_t end = int32At(header, kDateLength + 24);
    const std::string counts = "nagłówek podaje " + std::to_string(variables) + " zmiennych, " +
                               std::to_string(nodes) + " + " + std::to_string(before) +
                               " nazw i próbki od bajtu " + std::to_string(position);
    if (nodes <= 0 || variables <= 0 || before < 0 || indices != 2 * variables)
        refuse(fileName, counts + ", co nie tworzy układu pliku");
    const std::int64_t names = kOldTables + kName * (nodes + before);
    // The tables and pairs must end exactly where the samples start. With 2 nodes, 1 name before
    // them and 1 variable: 47 + 18 + 8 = 73, so the position must be 74. The equality also proves
    // position - 1 positive before the cast.
    if (names + 4 * indices != position - 1 || static_cast<std::uint64_t>(position - 1) > size)
        refuse(fileName,
               counts + ", co nie mieści się w pliku o " + std::to_string(size) + " bajtach");
    // The tables and the pairs lie between the integers and the samples.
    const std::string bytes =
        header + bytesAt(file, kOldTables, static_cast<std::size_t>(position - 1) - kOldTables);
    // `k` counts from 1 and the `before` names of the first table are passed over: with before =
    // 1, node 2 is at 47 + 6 * 2 = 59. The header stays in front of `bytes`, so these are offsets
    // in the file.
    const auto nodeName = [&](std::int64_t k) {
        return trimmed(
            std::string_view(bytes).substr(kOldTables + kName * (before + k - 1), kName));
    };
    struct Pair {
        std::int64_t from, to;
    };
    std::vector<Pair> pairs;
    std::optional<std::size_t> firstNode, lastNode;
    for (std::int64_t v = 0; v < variables; ++v) {
        const Pair pair{int32At(bytes, names + 8 * v), int32At(bytes, names + 8 * v + 4)};
        // Only the second index may be 0, the mark of a node voltage. nodeName relies on this
        // check to stay inside the table.
        if (pair.from < 1 || pair.from > nodes || pair.to < 0 || pair.to > nodes)
            refuse(fileName, "zmienna nr " + std::to_string(v + 1) +
                                 " wskazuje węzły spoza tablicy nazw (" +
                                 std::to_string(pair.from) + ", " + std::to_string(pair.to) +
                                 " przy " + std::to_string(nodes) + " nazwach)");
        if (pair.to == 0) {
            firstNode = firstNode.value_or(pairs.size());
            lastNode = pairs.size();
        }
        pairs.push_back(pair);
    }
    Pl4Layout layout;
    layout.start = static_cast<std::uint64_t>(position - 1);
    Recording& recording = layout.recording;
    recording.singlePrecision = true;
    bool guessed = false;
    for (std::size_t v = 0; v < pairs.size(); ++v) {
        const std::string from = nodeName(pairs[v].from);
        if (pairs[v].to == 0) {
            recording.variables.push_back({"v:" + from, "V", {}});
            continue;
        }
        // A branch quantity before the last node voltage is a voltage, one after it a current. For
        // branch, node, node, branch, lastNode is 2: the variable at 0 becomes v:, the one at 3
        // c:.
        const bool voltage = firstNode && v < *lastNode;
        guessed = guessed || !firstNode;
        recording.variables.push_back({(voltage ? "v:" : "c:") + from + "-" + nodeName(pairs[v].to),
                                       voltage ? "V" : "A",
                                       {}});
    }
    if (guessed)
        recording.notes.push_back("plik nie ma napięć węzłów, które oddzielają napięcia gałęzi "
                                  "od prądów: wielkości gałęzi przyjęto za prądy (c:)");
    // Only noted, not refused: the steps read are counted from the real size, not from the
    // header's.
    if (end - 1 > static_cast<std::int64_t>(size))
        recording.notes.push_back("plik jest krótszy, niż podaje nagłówek (" +
                                  std::to_string(size) + " z " + std::to_string(end - 1) +
                                  " bajtów)");
    for (std::size_t v = 0; v < pairs.size(); ++v)
        layout.keep.push_back(v);
    return layout;
}

// The bytes of a file held whole.
class HeldBytes final : public Pl4Bytes {
public:
    explicit HeldBytes(std::string_view bytes)
        : mBytes(bytes) {}
    std::uint64_t size() const override { return mBytes.size(); }
    // No range check: every caller has to keep at + n within size().
    void read(std::uint64_t at, char* into, std::size_t n) const override {
        std::memcpy(into, mBytes.data() + at, n);
    }

private:
    // Only a view, so the bytes must outlive this object.
    std::string_view mBytes;
};

constexpr std::size_t kPage = 4096;

} // namespace

Pl4Layout parsePl4Layout(const Pl4Bytes& bytes, const std::string& fileName) {
    const std::string first = bytesAt(
        bytes, 0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), kDateLength)));
    // The cast is needed where char is signed: there the byte 0x84 would compare as a negative
    // number.
    if (!first.empty() && static_cast<unsigned char>(first[0]) == 0x84)
        return parseNewLayout(bytes, fileName);
    if (looksLikeDate(first))
        return parseOldLayout(bytes, fileName);
    refuse(fileName, "to nie jest plik .pl4 w żadnym ze znanych układów (ani bajt 0x84 na "
                     "początku, ani data przebiegu)");
}

Recording parsePl4(std::string_view bytes, const std::string& fileName) {
    Pl4Layout layout = parsePl4Layout(HeldBytes(bytes), fileName);
    readSamples(bytes, layout, layout.recording, fileName);
    // A member is not moved out by a plain return, so the move is spelled out to spare a copy of
    // all values.
    return std::move(layout.recording);
}

Recording readPl4File(const std::string& path) {
    return parsePl4(readWholeFile(path), os::fullPath(path));
}

Pl4Columns::Pl4Columns(const Pl4Bytes& bytes, const std::string& fileName, std::size_t chunk,
                       unsigned workers)
    : mChunk(std::max<std::size_t>(chunk, 4))
    , mWorkers(workers > 0 ? workers : std::min(os::usableProcessors(), kWorkers)) {
    Pl4Layout layout = parsePl4Layout(bytes, fileName);
    mStart = layout.start;
    mRow = layout.rowBytes();
    mRecording = std::move(layout.recording);
    mSteps = wholeSteps(bytes.size(), mStart, mRow, mRecording.notes, fileName);
    // The reverse of `keep`: from a variable to its column, counting the time as column 0. With
    // keep = {0, none, 1} it becomes {1, 3}.
    for (std::size_t c = 0; c < layout.keep.size(); ++c)
        if (layout.keep[c])
            mColumnOf.push_back(c + 1);
    std::vector<double>& time = mRecording.time;
    // column() needs mStart, mRow and mSteps, so they are set before this. The check comes after
    // the whole column is read; casting back to float is exact, as the values came from floats.
    time = column(bytes, 0);
    for (std::size_t s = 0; s < time.size(); ++s)
        if (fallsBehind(time, s, static_cast<float>(time[s])))
            refuseTime(fileName, s);
}

std::vector<double> Pl4Columns::values(const Pl4Bytes& bytes, std::size_t k) const {
    return column(bytes, mColumnOf.at(k));
}

// Cuts the steps into parts, runs part 0 on this thread and the others on threads of their own,
// each writing its own range of `values`, so no lock is needed.
std::vector<double> Pl4Columns::column(const Pl4Bytes& bytes, std::size_t c) const {
    // The steps fit the file, so the column costs what the file justifies.
    std::vector<double> values(static_cast<std::size_t>(mSteps));
    // A large file is read in parts side by side, each from bytes of its
    // own, a part at least four chunks: the copies out of the system's
    // cache are most of the cost.
    const std::uint64_t parts = std::min<std::uint64_t>(
        {mWorkers, std::max<std::uint64_t>(1, mSteps * mRow / (4 * mChunk)), mSteps});
    std::vector<std::unique_ptr<Pl4Bytes>> others;
    // If no further independent source is to be had, the work is split among those already gained,
    // down to this thread alone.
    for (std::uint64_t p = 1; p < parts; ++p) {
        std::unique_ptr<Pl4Bytes> other = bytes.another();
        if (!other)
            break;
        others.push_back(std::move(other));
    }
    const std::size_t count = others.size() + 1;
    // Neighbouring parts share a bound, so no step is lost or read twice: 10 steps in 3 parts
    // start at 0, 3 and 6. There are never more parts than steps, so none is empty.
    const auto firstOf = [&](std::size_t p) {
        return static_cast<std::size_t>(mSteps * p / count);
    };
    std::vector<std::exception_ptr> failures(count);
    {
        // The threads are joined when this vector goes out of scope, before `failures` is looked
        // at and `values` returned.
        std::vector<std::jthread> workers;
        for (std::size_t p = 1; p < count; ++p)
            workers.emplace_back([&, p] {
                // An exception leaving a thread's function would end the program, so it is kept
                // and thrown again on the calling thread, the lowest part's first.
                try {
                    columnPart(*others[p - 1], c, firstOf(p), firstOf(p + 1), values.data());
                } catch (...) {
                    failures[p] = std::current_exception();
                }
            });
        try {
            columnPart(bytes, c, 0, firstOf(1), values.data());
        } catch (...) {
            failures[0] = std::current_exception();
        }
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return values;
}

// Reads the values of column `c` for steps [first, last) into the same places of `into`. Needs
// first < last, as last - 1 is used for the end.
void Pl4Columns::columnPart(const Pl4Bytes& bytes, std::size_t c, std::size_t first,
                            std::size_t last, double* into) const {
    // Memory from the aligned operator new must go back through the aligned delete, hence the
    // deleter.
    const std::unique_ptr<char, void (*)(char*)> chunk(
        static_cast<char*>(::operator new (mChunk, std::align_val_t{kPage})),
        [](char* p) { ::operator delete (p, std::align_val_t{kPage}); });
    const auto cellOf = [&](std::size_t s) { return mStart + s * mRow + 4 * c; };
    // Page-aligned reads into a page-aligned buffer: the system copies them
    // fastest. A value may lie across two chunks.
    std::uint64_t from = cellOf(first) / kPage * kPage;
    // Just past the last value wanted, so the final read is cut there and stays within the file.
    const std::uint64_t end = cellOf(last - 1) + 4;
    std::size_t s = first;
    // The first `inCell` bytes (1 to 3) of a value the chunk's end has split; 0 when none is
    // pending.
    char cell[4];
    std::size_t inCell = 0;
    // Each pass reads one chunk, completes a split value from its first bytes, takes the values
    // lying whole in it, and moves `from` on.
    while (s < last) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(mChunk, end - from));
        bytes.read(from, chunk.get(), n);
        const std::uint64_t to = from + n;
        if (inCell > 0) {
            std::memcpy(cell + inCell, chunk.get(), 4 - inCell);
            float value;
            std::memcpy(&value, cell, 4);
            into[s++] = value;
            inCell = 0;
        }
        for (; s < last; ++s) {
            const std::uint64_t at = cellOf(s);
            // A value at 4094 in a chunk ending at 4096 leaves 2 bytes in `cell`, and the next
            // read supplies the other 2. One starting at or after the end leaves nothing.
            if (at + 4 > to) {
                if (at < to) {
                    inCell = static_cast<std::size_t>(to - at);
                    std::memcpy(cell, chunk.get() + (at - from), inCell);
                }
                break;
            }
            float value;
            std::memcpy(&value, chunk.get() + (at - from), 4);
            into[s] = value;
        }
        // Rows wider than a chunk: the next value's page is read, not the
        // bytes before it.
        from = inCell > 0 || s == last ? to : std::max(to, cellOf(s) / kPage * kPage);
    }
}
