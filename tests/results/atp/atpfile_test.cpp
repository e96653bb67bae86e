/*
 * Checks that an ATP file opened for reading one variable at a time gives what a reader of the
 * whole file gives. expectAsReadWhole does the comparing: it reads a file both ways and demands
 * the same refusal text or the same bits. Real samples and files written from their layouts go
 * through it. Further tests change a file between the open and the next read, which must then be
 * refused. The last tests feed Pl4Columns from memory, with chosen chunk sizes and worker counts.
 */
#include "results/atp/atpfile.h"
#include "results/atp/pl4reader.h"

#include "common/usererror.h"
#include "tests/results/atp/atpfiles.h"
#include "tests/support/filebytes.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using atpfiles::newLayout;
using atpfiles::oldLayout;

// The macro must expand to a string literal, since it is joined to the literal beside it.
const std::string kSamples = VELUNOR_RESULTS_TEST_DATA "/atp-samples/";

// The same numbers bit for bit, NaN included.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    // The sizes are compared first, so memcmp stays within both vectors. Comparing with == would
    // call a NaN different from itself and 0.0 equal to -0.0.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Gives the refusal's text, or an empty string when the call went through. An exception that is
// not a UserError passes on and fails the test.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const UserError& error) {
        return error.what();
    }
    return {};
}

// The file opened for a window reads what the whole reader reads: the
// same names, units, times, notes and values, or the same refusal.
void expectAsReadWhole(const std::string& file) {
    std::string wholeError, lazyError;
    Recording whole;
    std::unique_ptr<AtpFile> lazy;
    wholeError = errorOf([&] { whole = readPl4File(file); });
    lazyError = errorOf([&] { lazy = openAtpFile(file); });
    // Two successes compare as two empty strings. After equal refusals `lazy` is still null, hence
    // the return below.
    ASSERT_EQ(lazyError, wholeError);
    if (!lazy)
        return;
    EXPECT_EQ(lazy->path(), file);
    EXPECT_TRUE(sameBits(lazy->time(), whole.time));
    EXPECT_EQ(lazy->notes(), whole.notes);
    EXPECT_EQ(lazy->singlePrecision(), whole.singlePrecision);
    ASSERT_EQ(lazy->variables().size(), whole.variables.size());
    // Backwards, so that no variable's column relies on one read before;
    // of many, some spread over the row, the last among them.
    const std::size_t count = whole.variables.size();
    // Up to 127 variables the stride is 1 and each is read. With 300,000 it is 4687, which picks
    // 65 columns from 0 to 299,968; the last, 299,999, is added by the test in the loop.
    const std::size_t stride = count > 64 ? count / 64 : 1;
    // The decrement happens inside the condition, so the body sees count - 1 down to 0 and the
    // unsigned index is never used after wrapping.
    for (std::size_t k = count; k-- > 0;) {
        if (k % stride != 0 && k != count - 1)
            continue;
        EXPECT_EQ(lazy->variables()[k].name, whole.variables[k].name);
        EXPECT_EQ(lazy->variables()[k].unit, whole.variables[k].unit);
        EXPECT_TRUE(sameBits(lazy->values(k), whole.variables[k].values)) << "variable " << k;
    }
    EXPECT_THROW((void)lazy->values(whole.variables.size()), std::out_of_range);
}

TEST(LazyPl4, TheRealFilesAreReadAsWhole) {
    for (const char* name : {"Type2.PL4", "DC3C.PL4", "MorkSwarm.PL4"}) {
        SCOPED_TRACE(name);
        expectAsReadWhole(kSamples + name);
    }
}

// Steps of a recording whose every value differs, NaN in one place.
std::vector<std::vector<float>> distinctSteps(std::size_t steps, std::size_t variables) {
    // Column 0 is the time, so each row is one wider than the number of variables.
    std::vector<std::vector<float>> rows(steps, std::vector<float>(variables + 1));
    for (std::size_t s = 0; s < steps; ++s) {
        // Times must grow from step to step, or the readers refuse the file.
        rows[s][0] = static_cast<float>(s) * 1e-6f;
        for (std::size_t v = 1; v <= variables; ++v)
            rows[s][v] = static_cast<float>(s * 31 + v) * (v % 2 ? 1.0f : -0.5f);
    }
    // A NaN is what makes the comparison by bits necessary. The guard keeps the index inside small
    // recordings.
    if (steps > 1 && variables > 0)
        rows[1][1] = NAN;
    return rows;
}

// Rows of code "4" with one name each. The layout cuts names to 6 characters, so from N100000 on
// they repeat (N100000 and N100001 both become N10000); the variables are therefore compared by
// index, not by name.
std::vector<atpfiles::NewRow> nodeRows(std::size_t n) {
    std::vector<atpfiles::NewRow> rows;
    for (std::size_t v = 0; v < n; ++v)
        rows.push_back({"4", "N" + std::to_string(v), ""});
    return rows;
}

// Works on its own copy, so kOld and kNew stay as they are for the other cases.
std::string withInt(std::string bytes, std::size_t at, std::int32_t value) {
    atpfiles::putInt(bytes, at, value);
    return bytes;
}

// The bytes come from a function, so a file of megabytes is built only when its case runs.
struct Written {
    const char* name;
    std::function<std::string()> bytes;
};

class LazyPl4Written : public ScratchFolderTest, public testing::WithParamInterface<Written> {};

TEST_P(LazyPl4Written, IsReadAsWhole) {
    writeFileBytes(path("x.pl4"), GetParam().bytes());
    expectAsReadWhole(path("x.pl4"));
}

// The samples start at 19 + 28 + 6 * 4 + 8 * 2 = 87, and three steps of 12 bytes end the file at
// 123.
const std::string kOld = oldLayout({"TACS"}, {"", "A", "B"}, {{2, 3}, {3, 0}}, distinctSteps(3, 2));
// The middle row's code is one the reader leaves out, so the second variable, C, lies in column 3
// of the row. A column taken from the variable's index alone would be the wrong one. The file has
// 76 + 48 + 4 * 16 = 188 bytes.
const std::string kNew =
    newLayout({{"9", "A", "B"}, {"7", "P", "Q"}, {"4", "C", ""}}, distinctSteps(4, 3), 1e-6f);

// The cut files end inside a step: NewerLastStepCut leaves 13 of its 16 bytes, OlderLastStepCut 3
// of 12. Offsets 19 and 48 hold counts, 43 and 52 positions counted from 1. NewerNoWholeStep keeps
// the header, the three rows and 10 bytes of the first step.
INSTANTIATE_TEST_SUITE_P(
    Cases, LazyPl4Written,
    testing::Values(
        Written{"NewerWithAnUnknownKind", [] { return kNew; }},
        Written{"NewerLastStepCut", [] { return kNew.substr(0, kNew.size() - 3); }},
        Written{"OlderLastStepCut", [] { return kOld.substr(0, kOld.size() - 9); }},
        Written{"OlderWithoutNodeVoltages",
                [] {
                    // No pair ends in 0, as {3, 0} does in kOld; the index 1 points at the empty
                    // first name.
                    return oldLayout({}, {"", "A", "B"}, {{2, 3}, {3, 1}}, distinctSteps(3, 2));
                }},
        Written{"OlderShorterThanItsHeaderSays", [] { return withInt(kOld, 43, 100000); }},
        // Samples from an odd byte over several chunks: values lie across
        // the chunks' edges.
        Written{"OlderOddStartOverChunks",
                [] {
                    // The samples start at 47 + 18 + 24 = 89.
                    return oldLayout({}, {"", "A", "B"}, {{2, 3}, {3, 0}, {2, 0}},
                                     distinctSteps(200'000, 3));
                }},
        Written{"NewerOverChunks",
                [] { return newLayout(nodeRows(5), distinctSteps(150'000, 5), 1e-6f); }},
        // A step wider than a chunk.
        Written{"NewerRowsWiderThanAChunk",
                [] { return newLayout(nodeRows(300'000), distinctSteps(3, 300'000), 1e-6f); }},
        // Refusals, which the open gives as the whole reader does.
        Written{"Empty", [] { return std::string(); }},
        Written{"NewerHeaderCut", [] { return kNew.substr(0, 60); }},
        Written{"NewerLyingCount", [] { return withInt(kNew, 48, 2'000'000'000); }},
        Written{"NewerSamplesPastTheEnd", [] { return withInt(kNew, 52, 1'000'000); }},
        Written{"NewerNoWholeStep", [] { return kNew.substr(0, 76 + 48 + 10); }},
        Written{"OlderLyingCount", [] { return withInt(kOld, 19, 1'000'000'000); }},
        Written{"OlderIndexOutside", [] { return withInt(kOld, 19 + 28 + 24, 4); }},
        Written{"TimeFallsLate",
                [] {
                    auto steps = distinctSteps(200'000, 1);
                    // The time before this is about 0.15, so the fall comes some 1.2 MB into the
                    // samples. The open has to check the whole time column to refuse as the whole
                    // reader does.
                    steps[150'000][0] = 0.0f;
                    return newLayout(nodeRows(1), steps, 1e-6f);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that changed after the open is never read as the one opened.
struct Change {
    const char* name;
    // A plain function pointer, so the lambdas given for it can capture nothing; `now` is the
    // altered content, the same length as the file opened.
    void (*apply)(const std::filesystem::path& file, const std::string& now);
};

class LazyPl4Changed : public ScratchFolderTest, public testing::WithParamInterface<Change> {};

TEST_P(LazyPl4Changed, IsRefusedAtTheNextRead) {
    const std::string before = newLayout(nodeRows(2), distinctSteps(10, 2), 1e-6f);
    writeFileBytes(path("x.pl4"), before);
    const std::unique_ptr<AtpFile> file = openAtpFile(path("x.pl4"));
    std::string after = before;
    // The last byte belongs to the last step's value of variable 1, the one read below, so a read
    // that went through would return a changed number.
    after[after.size() - 1] ^= 0x40;
    GetParam().apply(path("x.pl4"), after);
    EXPECT_EQ(errorOf([&] { (void)file->values(1); }),
              "Nie można odczytać przebiegów ATP z pliku \"" + path("x.pl4") +
                  "\": plik zmienił się, odkąd go odczytano");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LazyPl4Changed,
    testing::Values(Change{"CutShort",
                           [](const std::filesystem::path& file, const std::string& now) {
                               // Half of 228 bytes is 114, which leaves 6 bytes of samples after
                               // the 108 of header and rows.
                               writeFileBytes(file, now.substr(0, now.size() / 2));
                           }},
                    Change{"Grown",
                           [](const std::filesystem::path& file, const std::string& now) {
                               // Twelve bytes are one whole row, a time and two values, so the
                               // longer file still ends on a row's edge.
                               writeFileBytes(file, now + now.substr(now.size() - 12));
                           }},
                    Change{"ReplacedBySameSize",
                           [](const std::filesystem::path& file, const std::string& now) {
                               // Written beside the file and renamed over it: the path then leads
                               // to another file of the same size, which the size alone cannot
                               // show.
                               const std::filesystem::path next = file.string() + ".nowy";
                               writeFileBytes(next, now);
                               std::filesystem::rename(next, file);
                           }},
                    Change{"RewrittenInPlace",
                           [](const std::filesystem::path& file, const std::string& now) {
                               // Taken before the write, so that the time set below is later than
                               // the one the file had at the open.
                               const auto written = std::filesystem::last_write_time(file);
                               // Opening with in and out together keeps the file and its length;
                               // out alone would empty it first.
                               std::fstream out(file,
                                                std::ios::binary | std::ios::in | std::ios::out);
                               out.write(now.data(), static_cast<std::streamsize>(now.size()));
                               // Closed before the time is set, since a later flush could set it
                               // anew.
                               out.close();
                               // Later, however coarse the file system's clock.
                               std::filesystem::last_write_time(file,
                                                                written + std::chrono::seconds(2));
                           }}),
    [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// Bytes held in memory, read from several threads; reads past `failFrom`
// fail, as those of a file cut short meanwhile.
class HeldBytes final : public Pl4Bytes {
public:
    // The default limit lets every read through. The string is held by reference and must outlive
    // this object and those made by another().
    HeldBytes(const std::string& bytes, std::uint64_t failFrom = UINT64_MAX)
        : mBytes(bytes)
        , mFailFrom(failFrom) {}
    std::uint64_t size() const override { return mBytes.size(); }
    void read(std::uint64_t at, char* into, std::size_t n) const override {
        // A read that ends exactly at the limit still succeeds.
        if (at + n > mFailFrom)
            throw UserError("cut");
        std::memcpy(into, mBytes.data() + at, n);
    }
    std::unique_ptr<Pl4Bytes> another() const override {
        // The new reader shares the string and keeps the limit, so reads fail at the same place
        // whichever reader makes them.
        return std::make_unique<HeldBytes>(mBytes, mFailFrom);
    }

private:
    const std::string& mBytes;
    std::uint64_t mFailFrom;
};

struct Parts {
    std::size_t chunk;
    unsigned workers;
};

class Pl4ColumnsInParts : public testing::TestWithParam<Parts> {};

// Parts that start in the middle of a row, values across the chunks' and
// the parts' edges.
TEST_P(Pl4ColumnsInParts, ReadWhatTheWholeReaderReads) {
    // 20,011 steps divide evenly by neither 3, 4 nor 7, so equal parts for those workers cannot
    // all begin on a row's edge.
    const std::string bytes =
        oldLayout({}, {"", "A", "B"}, {{2, 3}, {3, 0}, {2, 0}}, distinctSteps(20'011, 3));
    const Recording whole = parsePl4(bytes, "x.pl4");
    const HeldBytes held(bytes);
    const Pl4Columns columns(held, "x.pl4", GetParam().chunk, GetParam().workers);
    EXPECT_TRUE(sameBits(columns.recording().time, whole.time));
    for (std::size_t k = 0; k < whole.variables.size(); ++k)
        EXPECT_TRUE(sameBits(columns.values(held, k), whole.variables[k].values)) << k;
}

// 4099 is no multiple of the 4-byte value, and 6 is less than the 16-byte row, so values and rows
// are split again and again.
INSTANTIATE_TEST_SUITE_P(Cases, Pl4ColumnsInParts,
                         testing::Values(Parts{4096, 1}, Parts{4096, 3}, Parts{4099, 4},
                                         Parts{6, 7}));

TEST(Pl4ColumnsInParts, APartThatFailsFailsTheColumn) {
    const std::string bytes = newLayout(nodeRows(2), distinctSteps(10'000, 2), 1e-6f);
    const HeldBytes held(bytes);
    // Built from the source that does not fail, so only the column's read below can throw.
    // values() takes its source anew, which lets the failing one be given there.
    const Pl4Columns columns(held, "x.pl4", 4096, 4);
    // The last part's reads fail, the others' succeed.
    EXPECT_THROW((void)columns.values(HeldBytes(bytes, bytes.size() - 1000), 1), UserError);
}

} // namespace
