#include "results/atp/pl4reader.h"

#include "common/apptext.h"
#include "common/os/paths.h"
#include "common/usererror.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

static_assert(std::endian::native == std::endian::little,
              "the samples are read as the little-endian floats they are");

constexpr std::size_t kDateLength = 19;
constexpr std::size_t kNewHeader = 76;
constexpr std::size_t kNewRow = 16;
constexpr std::size_t kName = 6;
constexpr std::size_t kOldTables = kDateLength + 7 * 4;

[[noreturn]] void refuse(const std::string& fileName, const std::string& what) {
    throw UserError("Nie można odczytać przebiegów ATP z pliku \"" + fileName + "\": " + what);
}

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

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The run's date as ATP writes it, "31-Oct-96  03.13.56".
bool looksLikeDate(std::string_view text) {
    if (text.size() < kDateLength)
        return false;
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    return digit(0) && digit(1) && text[2] == '-' && text[6] == '-' && digit(7) && digit(8) &&
           text[13] == '.' && text[16] == '.' && digit(17) && digit(18);
}

std::string stepsText(std::uint64_t n) {
    return std::to_string(n);
}

// The samples from `start` on: a row of 1 + variables floats a step. The
// rows are checked first and stored only then, so that a lie costs nothing.
void readSamples(std::string_view bytes, std::size_t start, Recording& into,
                 const std::vector<std::optional<std::size_t>>& keep, const std::string& fileName) {
    const std::size_t columns = keep.size() + 1;
    const std::size_t row = columns * 4;
    const std::size_t available = bytes.size() - start;
    const std::size_t steps = available / row;
    if (available % row != 0)
        into.notes.push_back("ostatni krok pliku jest niepełny (" +
                             std::to_string(available % row) + " z " + std::to_string(row) +
                             " bajtów) i go pominięto; odczytano kroków: " + stepsText(steps));
    if (steps == 0)
        refuse(fileName, "plik nie zawiera ani jednego pełnego kroku");
    into.time.resize(steps);
    for (auto& variable : into.variables)
        variable.values.resize(steps);
    for (std::size_t s = 0; s < steps; ++s) {
        const std::size_t at = start + s * row;
        const float t = floatAt(bytes, at);
        if (!std::isfinite(t) || (s > 0 && !(t > into.time[s - 1])))
            refuse(fileName, "pierwsza kolumna nie jest osią czasu rosnącą od kroku do kroku "
                             "(krok " +
                                 std::to_string(s + 1) +
                                 "); czytane są tylko przebiegi w czasie, nie analiza "
                                 "częstotliwościowa");
        into.time[s] = t;
        for (std::size_t v = 0; v < keep.size(); ++v)
            if (keep[v])
                into.variables[*keep[v]].values[s] = floatAt(bytes, at + 4 * (v + 1));
    }
}

Recording parseNewLayout(std::string_view bytes, const std::string& fileName) {
    if (bytes.size() < kNewHeader)
        refuse(fileName, "plik jest krótszy niż nagłówek (" + std::to_string(bytes.size()) + " z " +
                             std::to_string(kNewHeader) + " bajtów)");
    const float step = floatAt(bytes, 40);
    if (!std::isfinite(step) || !(step > 0))
        refuse(fileName, "krok czasowy w nagłówku nie jest dodatnią liczbą; czytane są tylko "
                         "przebiegi w czasie");
    const std::int64_t twice = int32At(bytes, 48);
    const std::int64_t position = int32At(bytes, 52);
    if (twice <= 0 || twice % 2 != 0)
        refuse(fileName, "liczba zmiennych w nagłówku (" + std::to_string(twice) +
                             " / 2) nie jest dodatnią liczbą całkowitą");
    const std::uint64_t variables = static_cast<std::uint64_t>(twice / 2);
    const std::uint64_t rows = variables * kNewRow;
    if (position - 1 < static_cast<std::int64_t>(kNewHeader) ||
        static_cast<std::uint64_t>(position - 1) > bytes.size() ||
        static_cast<std::uint64_t>(position - 1) - kNewHeader < rows)
        refuse(fileName, "nagłówek podaje " + std::to_string(variables) +
                             " zmiennych i próbki od bajtu " + std::to_string(position) +
                             ", co nie mieści się w pliku o " + std::to_string(bytes.size()) +
                             " bajtach");
    const std::size_t start = static_cast<std::size_t>(position - 1);
    Recording recording;
    recording.singlePrecision = true;
    std::vector<std::optional<std::size_t>> keep;
    for (std::size_t v = 0; v < variables; ++v) {
        const std::string_view row = bytes.substr(start - rows + v * kNewRow, kNewRow);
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
        if (name.empty()) {
            recording.notes.push_back("zmienną nr " + std::to_string(v + 1) + " (" + from + "-" +
                                      to + ") pominięto: nieznany rodzaj zmiennej (kod " +
                                      inQuotes(code) + ")");
            keep.push_back(std::nullopt);
            continue;
        }
        keep.push_back(recording.variables.size());
        recording.variables.push_back({name, name[0] == 'c' ? "A" : "V", {}});
    }
    readSamples(bytes, start, recording, keep, fileName);
    return recording;
}

Recording parseOldLayout(std::string_view bytes, const std::string& fileName) {
    if (bytes.size() < kOldTables)
        refuse(fileName, "plik jest krótszy niż nagłówek (" + std::to_string(bytes.size()) + " z " +
                             std::to_string(kOldTables) + " bajtów)");
    const std::int64_t nodes = int32At(bytes, kDateLength);
    const std::int64_t variables = int32At(bytes, kDateLength + 4);
    const std::int64_t indices = int32At(bytes, kDateLength + 8);
    const std::int64_t before = int32At(bytes, kDateLength + 12);
    const std::int64_t position = int32At(bytes, kDateLength + 20);
    const std::int64_t end = int32At(bytes, kDateLength + 24);
    const std::string counts = "nagłówek podaje " + std::to_string(variables) + " zmiennych, " +
                               std::to_string(nodes) + " + " + std::to_string(before) +
                               " nazw i próbki od bajtu " + std::to_string(position);
    if (nodes <= 0 || variables <= 0 || before < 0 || indices != 2 * variables)
        refuse(fileName, counts + ", co nie tworzy układu pliku");
    const std::int64_t names = kOldTables + kName * (nodes + before);
    if (names + 4 * indices != position - 1 ||
        static_cast<std::uint64_t>(position - 1) > bytes.size())
        refuse(fileName, counts + ", co nie mieści się w pliku o " + std::to_string(bytes.size()) +
                             " bajtach");
    const auto nodeName = [&](std::int64_t k) {
        return trimmed(bytes.substr(kOldTables + kName * (before + k - 1), kName));
    };
    struct Pair {
        std::int64_t from, to;
    };
    std::vector<Pair> pairs;
    std::optional<std::size_t> firstNode, lastNode;
    for (std::int64_t v = 0; v < variables; ++v) {
        const Pair pair{int32At(bytes, names + 8 * v), int32At(bytes, names + 8 * v + 4)};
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
    Recording recording;
    recording.singlePrecision = true;
    bool guessed = false;
    for (std::size_t v = 0; v < pairs.size(); ++v) {
        const std::string from = nodeName(pairs[v].from);
        if (pairs[v].to == 0) {
            recording.variables.push_back({"v:" + from, "V", {}});
            continue;
        }
        const bool voltage = firstNode && v < *lastNode;
        guessed = guessed || !firstNode;
        recording.variables.push_back({(voltage ? "v:" : "c:") + from + "-" + nodeName(pairs[v].to),
                                       voltage ? "V" : "A",
                                       {}});
    }
    if (guessed)
        recording.notes.push_back("plik nie ma napięć węzłów, które oddzielają napięcia gałęzi "
                                  "od prądów: wielkości gałęzi przyjęto za prądy (c:)");
    if (end - 1 > static_cast<std::int64_t>(bytes.size()))
        recording.notes.push_back("plik jest krótszy, niż podaje nagłówek (" +
                                  std::to_string(bytes.size()) + " z " + std::to_string(end - 1) +
                                  " bajtów)");
    std::vector<std::optional<std::size_t>> keep;
    for (std::size_t v = 0; v < pairs.size(); ++v)
        keep.push_back(v);
    readSamples(bytes, static_cast<std::size_t>(position - 1), recording, keep, fileName);
    return recording;
}

} // namespace

Recording parsePl4(std::string_view bytes, const std::string& fileName) {
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x84)
        return parseNewLayout(bytes, fileName);
    if (looksLikeDate(bytes))
        return parseOldLayout(bytes, fileName);
    refuse(fileName, "to nie jest plik .pl4 w żadnym ze znanych układów (ani bajt 0x84 na "
                     "początku, ani data przebiegu)");
}

Recording readPl4File(const std::string& path) {
    return parsePl4(readWholeFile(path), os::fullPath(path));
}
