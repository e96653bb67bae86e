#include "results/seriesindex.h"

#include "common/filereader.h"
#include "common/linestream.h"
#include "common/usererror.h"
#include "results/seriesreader.h"
#include "results/seriesvalue.h"

#include <algorithm>
#include <array>

static_assert(sizeof(SeriesSummary) == 32, "the index keeps a summary per series");

namespace {

// One sample more in the series' count and bounds (a SeriesSummary, or the
// plain Counts a running tally keeps).
template <class Summary> void countSample(Summary& summary, std::int32_t sample) noexcept {
    if (summary.samples == 0) {
        summary.lowest = summary.highest = sample;
    } else {
        summary.lowest = std::min(summary.lowest, sample);
        summary.highest = std::max(summary.highest, sample);
    }
    ++summary.samples;
}

// A value that is no integer ends the series; the module's reading stops at
// kMaxSamples and fails on it only before that.
template <class Summary> void countNotInteger(Summary& summary) noexcept {
    summary.notInteger = summary.samples < static_cast<std::uint64_t>(kMaxSamples);
}

// The samples of one series by the module's rules, without the module's
// limit of kMaxSamples: the count, the bounds and, when asked, the samples.
class SeriesTally {
public:
    explicit SeriesTally(SeriesSummary& summary, SampleRow* row = nullptr)
        : mSummary(&summary)
        , mRow(row) {}

    void take(std::string_view field) {
        if (mEnded)
            return;
        const SeriesValue value = seriesValue(field, mSummary->samples == 0);
        if (value.kind == LineValue::Skipped)
            return;
        if (value.kind == LineValue::NotInteger) {
            countNotInteger(*mSummary);
            mEnded = true;
            return;
        }
        countSample(*mSummary, value.sample);
        if (mRow)
            mRow->push_back(value.sample);
    }

private:
    SeriesSummary* mSummary;
    SampleRow* mRow;
    bool mEnded = false;
};

// The tally of one series as the index keeps it: what SeriesTally and
// HeldFields do together, but each field is read as it comes (the samples
// before it decide how) and only what it gives is held for 5 lines, so no
// bytes are copied. The tally lives here while its series runs and goes to
// its summary when the series ends (close).
class HeldTally {
public:
    // A new series: nothing held, nothing counted.
    void start() noexcept {
        mPushed = 0;
        mSamplesSeen = 0;
        mEnded = false;
        mTallied = {};
    }
    void push(std::string_view field) noexcept {
        Held held;
        if (!mEnded) {
            const SeriesValue value = seriesValue(field, mSamplesSeen == 0);
            held = {value.kind, value.sample};
            mSamplesSeen += value.kind == LineValue::Sample;
            mEnded = value.kind == LineValue::NotInteger;
        }
        // The field pushed kHeld lines ago belongs to the series now.
        if (mPushed >= kHeld)
            take(mHeld[(mPushed - kHeld) % kRing]);
        mHeld[mPushed % kRing] = held;
        ++mPushed;
    }
    // The text has ended: what is held belongs to the series too.
    void flush() noexcept {
        for (std::uint64_t i = mPushed > kHeld ? mPushed - kHeld : 0; i < mPushed; ++i)
            take(mHeld[i % kRing]);
        mPushed = 0;
    }
    // The series ends here; what is still held is dropped.
    void close(SeriesSummary& summary) const noexcept {
        summary.samples = mTallied.samples;
        summary.lowest = mTallied.lowest;
        summary.highest = mTallied.highest;
        summary.notInteger = mTallied.notInteger;
    }

private:
    struct Held {
        LineValue kind = LineValue::Skipped;
        std::int32_t sample = 0;
    };
    void take(const Held& held) noexcept {
        if (held.kind == LineValue::Sample)
            countSample(mTallied, held.sample);
        else if (held.kind == LineValue::NotInteger)
            countNotInteger(mTallied);
    }

    static constexpr std::uint64_t kHeld = 5;
    static constexpr std::uint64_t kRing = 8;
    std::array<Held, kRing> mHeld{};
    std::uint64_t mPushed = 0;
    // Samples and the end among the fields pushed so far, held ones too:
    // they decide how the next field is read.
    std::uint64_t mSamplesSeen = 0;
    bool mEnded = false;
    // The series' count and bounds so far, kept here rather than in the
    // index's list, which grows while the tally runs; plain fields, not the
    // summary's packed ones, for the line path.
    struct Counts {
        std::uint64_t samples = 0;
        std::int32_t lowest = 0;
        std::int32_t highest = 0;
        bool notInteger = false;
    };
    Counts mTallied;
};

// Every series of the text, each from its marker line on.
class Indexer final : public LineSink {
public:
    explicit Indexer(std::vector<SeriesSummary>& series)
        : mSeries(series) {}

    void attach(const LineStream& stream) noexcept { mStream = &stream; }

    void line(std::size_t index, std::string_view text) override {
        if (mStream->lineHoldsWatched())
            startSeries(index);
        if (mInSeries)
            mTally.push(valueField(text));
    }
    std::string_view wantedOnly() const noexcept override {
        return mInSeries ? std::string_view{} : kMarkerText;
    }
    std::string_view watched() const noexcept override { return kMarkerText; }
    bool satisfied() const noexcept override { return false; }
    // Once the first marker has come, every later line is read.
    bool steady() const noexcept override { return mInSeries; }
    void steadyLines(LineStream& stream, const char* p, const char* e) override {
        stream.eachLine(p, e,
                        [this](std::size_t index, std::string_view text) { line(index, text); });
    }
    void finished() override {
        if (mInSeries) {
            mTally.flush();
            mTally.close(mSeries.back());
        }
    }

private:
    // Out of the line path, which runs for every line: a marker is rare.
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((noinline))
#endif
    void
    startSeries(std::size_t index) {
        // What is held lies within 5 lines of this marker: past the end of
        // the series before it.
        if (mInSeries)
            mTally.close(mSeries.back());
        SeriesSummary summary;
        summary.offset = mStream->lineOffset();
        summary.line = index;
        mSeries.push_back(summary);
        mTally.start();
        mInSeries = true;
    }

    std::vector<SeriesSummary>& mSeries;
    const LineStream* mStream = nullptr;
    HeldTally mTally;
    bool mInSeries = false;
};

// One series, read from its marker line: the next marker ends it.
class OneSeries final : public LineSink {
public:
    OneSeries(SeriesSummary& summary, SampleRow& row)
        : mTally(summary, &row) {}

    void line(std::size_t, std::string_view text) override {
        if (holdsMarker(text) && mMarkers++ > 0) {
            mHeld.drop();
            return;
        }
        mHeld.push(valueField(text), [this](std::string_view field) { mTally.take(field); });
    }
    std::string_view wantedOnly() const noexcept override { return {}; }
    bool satisfied() const noexcept override { return mMarkers > 1; }
    void finished() override {
        if (mMarkers <= 1)
            mHeld.flush([this](std::string_view field) { mTally.take(field); });
    }

private:
    SeriesTally mTally;
    HeldFields mHeld;
    int mMarkers = 0;
};

void refuseChanged(const ResultsIndex& index, const FileReader& file, const std::string& then) {
    if (file.stamp() != index.stamp)
        throw ResultsChanged(resultsChangedError(index.path) + then);
}

// Reads on from `offset` of the file the index was made of, and only while
// it is still that file: looked at before the first byte and after the
// last, so that what was read is what was indexed. `then` follows the
// refusal's text.
void streamIndexed(const ResultsIndex& index, LineStream& stream, std::uint64_t offset,
                   const std::string& then) {
    FileReader file(index.path);
    refuseChanged(index, file, then);
    file.seek(offset);
    streamFile(file, stream);
    refuseChanged(index, file, then);
}

const SeriesSummary& summaryOf(const ResultsIndex& index, int point) {
    if (index.series.empty())
        throw UserError(kNoSeriesError);
    if (point < 1 || static_cast<std::size_t>(point) > index.series.size())
        throw UserError(noSuchPointError(point, index.series.size()));
    return index.series[static_cast<std::size_t>(point - 1)];
}

} // namespace

std::string resultsChangedError(const std::string& path) {
    return "plik wyników '" + path + "' zmienił się, odkąd go odczytano";
}

std::size_t SeriesSummary::moduleSamples() const noexcept {
    if (!fillsModule())
        return 0;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(samples, static_cast<std::uint64_t>(kLastAssignedSample)));
}

ResultsIndex indexResultsFile(const std::string& path,
                              const std::function<void(std::string_view)>& everyChunk) {
    ResultsIndex index;
    index.path = path;
    Indexer indexer(index.series);
    LineStream stream(indexer);
    indexer.attach(stream);
    FileReader file(path);
    index.size = file.size();
    index.stamp = file.stamp();
    std::uint64_t read = 0;
    bool streaming = true;
    for (;;) {
        const std::string_view chunk = file.next();
        if (chunk.empty())
            break;
        read += chunk.size();
        if (everyChunk)
            everyChunk(chunk);
        // A NUL ends the text; the checksum still takes every byte.
        streaming = streaming && stream.feed(chunk);
        if (!streaming && !everyChunk)
            break;
    }
    stream.finish();
    if (file.stamp() != index.stamp)
        throw ResultsChanged("plik wyników '" + path + "' zmienił się w czasie odczytu");
    if (everyChunk)
        index.size = read;
    return index;
}

std::vector<SeriesSummary> indexResultsBytes(std::string_view bytes,
                                             const std::vector<std::size_t>& pieces) {
    std::vector<SeriesSummary> series;
    Indexer indexer(series);
    LineStream stream(indexer);
    indexer.attach(stream);
    std::size_t size = bytes.size();
    for (std::size_t at = 0, i = 0; at < bytes.size(); at += size) {
        if (!pieces.empty())
            size = std::max<std::size_t>(1, pieces[std::min(i++, pieces.size() - 1)]);
        if (!stream.feed(bytes.substr(at, size)))
            break;
    }
    stream.finish();
    return series;
}

SampleRow readIndexedSeries(const ResultsIndex& index, int point) {
    SeriesSummary summary;
    SampleRow row;
    OneSeries reader(summary, row);
    LineStream stream(reader);
    streamIndexed(index, stream, summaryOf(index, point).offset, "; otwórz go ponownie");
    return row;
}

ConversionResult
convertIndexedSeries(const ResultsIndex& index, int point, const std::string& templatePath,
                     const std::string& modulePath,
                     const std::function<void(const ConversionResult&)>& beforeSave) {
    const SeriesSummary& summary = summaryOf(index, point);
    SeriesReader reader(1, SeriesReader::Rows::ModuleOnly);
    LineStream stream(reader);
    streamIndexed(index, stream, summary.offset, "; nie zapisano '" + modulePath + "'");
    ConversionResult result = finishConversion(reader, templatePath, modulePath, beforeSave,
                                               {point, 1, static_cast<std::size_t>(summary.line)});
    result.resultsStamp = index.stamp;
    return result;
}
