#include "results/sharedindex.h"

#include "common/filereader.h"
#include "tests/support/errortext.h"
#include "tests/support/gate.h"
#include "tests/support/resultstext.h"
#include "tests/support/scratchfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Series k (counted from 1) holds k + 1 samples, from 100000 k up.
std::string resultsOf(int count, std::size_t padding = 0) {
    std::string text = "FFTSES\r\n";
    for (int k = 1; k <= count; ++k) {
        text += kMarker + "\r\n";
        for (int n = 0; n <= k % 50; ++n)
            text += valueLine(rightAligned(std::to_string(100000 * k + n), 9)) + "\r\n";
        // Lines without a sample move the series further apart.
        text += std::string(padding, 'x') + "\r\n";
        for (int i = 0; i < 5; ++i)
            text += " \r\n";
    }
    return text;
}

struct ProgressCase {
    const char* name;
    int series;
    // Bytes of padding a series: past FileReader::kChunk in all the file
    // takes several chunks, indexed side by side where there are several
    // processors.
    std::size_t padding;
    // The progress is told at least this often.
    int calls;
    friend void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }
};

class IndexProgressOf : public ScratchFolderTest, public testing::WithParamInterface<ProgressCase> {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        writeFileBytes(path("FT01.F85"), resultsOf(GetParam().series, GetParam().padding));
    }
};

TEST_P(IndexProgressOf, ChangesNothingAndSeesTheSeriesSettle) {
    const ResultsIndex plain = indexResultsFile(path("FT01.F85"));
    std::uint64_t last = 0;
    int calls = 0;
    const ResultsIndex told =
        indexResultsFile(path("FT01.F85"), {}, [&](const ResultsIndex& soFar, std::uint64_t done) {
            ++calls;
            EXPECT_EQ(soFar.path, plain.path);
            EXPECT_EQ(soFar.size, plain.size);
            EXPECT_EQ(soFar.stamp, plain.stamp);
            EXPECT_GE(done, last);
            EXPECT_LE(done, plain.size);
            last = done;
            // Every series but the last one found is final.
            EXPECT_LE(soFar.series.size(), plain.series.size());
            for (std::size_t i = 0; i + 1 < soFar.series.size(); ++i)
                EXPECT_EQ(soFar.series[i], plain.series[i]) << i;
            return true;
        });
    EXPECT_GE(calls, GetParam().calls);
    EXPECT_EQ(told.series, plain.series);
    EXPECT_EQ(told.nulLine, plain.nulLine);
}

TEST_P(IndexProgressOf, StopsTheIndexWhenItSaysSo) {
    EXPECT_THROW(indexResultsFile(path("FT01.F85"), {},
                                  [&](const ResultsIndex&, std::uint64_t) { return false; }),
                 IndexStopped);
}

INSTANTIATE_TEST_SUITE_P(Files, IndexProgressOf,
                         testing::Values(ProgressCase{"OneChunk", 40, 0, 1},
                                         ProgressCase{"ManyChunks", 3000, 1200, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

class SharedIndexTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        writeFileBytes(path("FT01.F85"), resultsOf(12));
        mWhole = indexResultsFile(path("FT01.F85"));
    }

    // An index that tells the first `settled` series (and one still open)
    // at half the file, then waits at `gate` before it ends.
    SharedIndex::Indexer slowed(std::size_t settled) {
        return [this, settled](const std::string&, const IndexProgress& progress) {
            ResultsIndex soFar = mWhole;
            soFar.series.resize(settled + 1);
            progress(soFar, mWhole.size / 2);
            mGate.pass();
            return mWhole;
        };
    }

    ResultsIndex mWhole;
    Gate mGate;
};

TEST_F(SharedIndexTest, ListsTheSettledSeriesWhileTheRestIsIndexed) {
    std::atomic<int> told = 0;
    SharedIndex index(path("FT01.F85"), slowed(3));
    const auto listening = index.listen([&] { ++told; });
    // The progress is in once the first series are listed.
    while (index.state().settled < 3)
        std::this_thread::yield();
    SharedIndex::State state = index.state();
    EXPECT_FALSE(state.finished);
    EXPECT_EQ(state.settled, 3u);
    EXPECT_EQ(state.percent(), 50);
    EXPECT_EQ(state.complete, nullptr);
    EXPECT_EQ(index.summary(3), mWhole.series[2]);
    EXPECT_EQ(index.summary(4), std::nullopt);
    EXPECT_FALSE(index.stale());
    // A listed series is read as the whole index reads it; one not yet
    // listed is no point of the file so far.
    EXPECT_EQ(index.readSeries(2), readIndexedSeries(mWhole, 2));
    EXPECT_EQ(errorOf([&] { index.readSeries(4); }), noSuchPointError(4, 3));

    mGate.open();
    state = index.finished();
    EXPECT_EQ(state.settled, 12u);
    EXPECT_EQ(state.percent(), 100);
    ASSERT_NE(state.complete, nullptr);
    EXPECT_EQ(state.complete->series, mWhole.series);
    EXPECT_EQ(index.readSeries(12), readIndexedSeries(mWhole, 12));
    std::size_t each = 0;
    index.eachSettled([&](const SeriesSummary& summary) {
        EXPECT_EQ(summary, mWhole.series[each]);
        ++each;
    });
    EXPECT_EQ(each, 12u);
    // The end is told too (to a listener that came after the first series
    // were told, the end only).
    while (told < 1)
        std::this_thread::yield();
}

TEST_F(SharedIndexTest, GoingWhileIndexingStopsTheIndexAndJoinsIt) {
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;
    {
        SharedIndex index(path("FT01.F85"), [&](const std::string&, const IndexProgress& progress) {
            ResultsIndex soFar = mWhole;
            soFar.series.resize(1);
            started = true;
            // Goes on until it is told to stop, as the index's loop does.
            while (progress(soFar, 1))
                std::this_thread::yield();
            stopped = true;
            throw IndexStopped();
            return soFar;
        });
        while (!started)
            std::this_thread::yield();
    }
    // The index's thread has ended.
    EXPECT_TRUE(stopped);
}

TEST_F(SharedIndexTest, TheRealIndexEndsWithTheWholeIndex) {
    SharedIndex index(path("FT01.F85"));
    const SharedIndex::State state = index.finished();
    ASSERT_NE(state.complete, nullptr);
    EXPECT_EQ(state.complete->series, mWhole.series);
    EXPECT_EQ(state.complete->stamp, mWhole.stamp);
    EXPECT_TRUE(state.failure.empty());
    EXPECT_FALSE(index.stale());
    // Another run's file under the same name: a new index would differ.
    writeFileBytes(path("FT01.F85"), resultsOf(13));
    EXPECT_TRUE(index.stale());
    EXPECT_EQ(
        errorOf([&] {
            index.readSeries(2);
        }).rfind("plik wyników '" + path("FT01.F85") + "' zmienił się, odkąd go odczytano", 0),
        0u);
}

TEST_F(SharedIndexTest, AFileThatCannotBeReadEndsWithTheReason) {
    SharedIndex index(path("brak.F85"));
    const SharedIndex::State state = index.finished();
    EXPECT_EQ(state.complete, nullptr);
    EXPECT_EQ(state.failure, errorOf([&] { FileReader reader(path("brak.F85")); }));
    EXPECT_TRUE(index.stale());
}

TEST_F(SharedIndexTest, AFileChangedWhileItIsIndexedIsRefused) {
    // The real index, the file rewritten after its first chunk.
    SharedIndex index(
        path("FT01.F85"), [&](const std::string& file, const IndexProgress& progress) {
            bool first = true;
            return indexResultsFile(file, {}, [&](const ResultsIndex& soFar, std::uint64_t done) {
                if (first)
                    writeFileBytes(path("FT01.F85"), resultsOf(3));
                first = false;
                return progress(soFar, done);
            });
        });
    const SharedIndex::State state = index.finished();
    EXPECT_EQ(state.complete, nullptr);
    EXPECT_EQ(state.failure,
              "plik wyników '" + path("FT01.F85") + "' zmienił się w czasie odczytu");
    EXPECT_TRUE(index.stale());
}

TEST_F(SharedIndexTest, AnIndexMadeAlreadyIsCompleteAtOnce) {
    const SharedIndex index(mWhole);
    const SharedIndex::State state = index.state();
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(state.settled, 12u);
    ASSERT_NE(state.complete, nullptr);
    EXPECT_EQ(state.complete->series, mWhole.series);
    EXPECT_EQ(index.readSeries(5), readIndexedSeries(mWhole, 5));
}

} // namespace
