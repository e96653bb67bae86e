#include "results/seriesindex.h"

#include "common/apptext.h"
#include "common/filereader.h"
#include "common/linestream.h"
#include "common/os/process.h"
#include "common/usererror.h"
#include "results/seriesheld.h"
#include "results/seriesreader.h"
#include "results/seriesvalue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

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

// A line's value as the tally holds it for kHeldLines lines.
struct Held {
    LineValue kind = LineValue::Skipped;
    std::int32_t sample = 0;
};

// The samples taken into a series so far. A value that is no integer ends
// the series and is the last thing taken, so whether the module's reading
// fails on it (it came among the first kMaxSamples samples) follows from
// the count alone when the series ends.
struct Counts {
    std::uint64_t samples = 0;
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    bool endedByText = false;

    void take(const Held& held) noexcept {
        if (held.kind == LineValue::Sample)
            countSample(*this, held.sample);
        else if (held.kind == LineValue::NotInteger)
            endedByText = true;
    }
    // The samples of later lines of the same series.
    void add(const Counts& later) noexcept {
        if (later.samples > 0) {
            if (samples == 0) {
                lowest = later.lowest;
                highest = later.highest;
            } else {
                lowest = std::min(lowest, later.lowest);
                highest = std::max(highest, later.highest);
            }
            samples += later.samples;
        }
        endedByText = endedByText || later.endedByText;
    }
};

// The tally of one series as the index keeps it: what SeriesTally and
// HeldFields do together, but each field is read as it comes (the samples
// before it decide how) and only what it gives is held for kHeldLines
// lines, so no bytes are copied. The tally lives here while its series runs
// and goes to its summary when the series ends (close).
//
// A tally may also read lines whose series started before them (a part of
// the file read on its own): started as a series that has had a sample, or
// as one that has had none, it is then appended to the tally of the lines
// before, which is in that state.
class HeldTally {
public:
    // A new series: nothing held, nothing counted. `afterSamples`: the lines
    // continue a series that has had a sample already.
    void start(bool afterSamples = false) noexcept {
        mHeld.drop();
        mSamplesSeen = afterSamples ? 1 : 0;
        mEnded = false;
        mTallied = {};
    }
    void push(std::string_view field) noexcept {
        Held held;
        if (!mEnded) {
            const SeriesValue value = seriesValue(field, mSamplesSeen == 0);
            held = {value.kind, value.sample};
        }
        pushHeld(held);
    }
    // A field whose value was read already, by the rule for a sample after
    // the first (`later`); read again by the first one's when no sample has
    // come yet.
    void pushRead(std::string_view field, const SeriesValue& later) noexcept {
        if (mEnded)
            pushHeld({});
        else if (mSamplesSeen == 0)
            push(field);
        else
            pushHeld({later.kind, later.sample});
    }
    void pushHeld(const Held& held) noexcept {
        mSamplesSeen += held.kind == LineValue::Sample;
        mEnded = mEnded || held.kind == LineValue::NotInteger;
        mHeld.push(tally()) = held;
    }
    // The tally of the lines that follow these, started in the state this
    // one is in (ended() lines count as skipped whatever they read).
    void append(const HeldTally& later) noexcept {
        if (mEnded) {
            mHeld.skip(later.mHeld.pushed(), tally());
            return;
        }
        mHeld.append(later.mHeld, tally());
        mTallied.add(later.mTallied);
        // Only whether a sample has come counts from here on.
        mSamplesSeen += later.mSamplesSeen;
        mEnded = later.mEnded;
    }
    // The text has ended: what is held belongs to the series too.
    void flush() noexcept { mHeld.flush(tally()); }
    // The series ends here; what is still held is dropped.
    void close(SeriesSummary& summary) const noexcept {
        summary.samples = mTallied.samples;
        summary.lowest = mTallied.lowest;
        summary.highest = mTallied.highest;
        summary.notInteger =
            mTallied.endedByText && mTallied.samples < static_cast<std::uint64_t>(kMaxSamples);
    }
    bool sampled() const noexcept { return mSamplesSeen > 0; }
    bool ended() const noexcept { return mEnded; }

private:
    // What the ring hands on is counted in.
    struct Tally {
        Counts* counts;
        void operator()(const Held& held) const noexcept { counts->take(held); }
    };
    Tally tally() noexcept { return {&mTallied}; }

    HeldRing<Held> mHeld;
    // Samples and the end among the fields pushed so far, held ones too:
    // they decide how the next field is read.
    std::uint64_t mSamplesSeen = 0;
    bool mEnded = false;
    // The series' count and bounds so far, kept here rather than in the
    // index's list, which grows while the tally runs; plain fields, not the
    // summary's packed ones, for the line path.
    Counts mTallied;
};

// What one part of the text holds, read on its own: the part starts at a
// line start and ends just after a break (or where the text ends).
struct PartIndex {
    // The series whose marker lines lie in it, where the part puts them
    // (offsets and lines from its start); the last one's tally is still
    // open, in `open`.
    std::vector<SeriesSummary> series;
    HeldTally open;
    // The lines before its first marker, read as the continuation of a
    // series that has had no sample yet, and of one that has.
    HeldTally beforeNoSample;
    HeldTally beforeSampled;
    std::uint64_t lines = 0;
    std::uint64_t nulLine = 0;
};

// Every series of a part of the text, each from its marker line on. A text
// read in turn is read as one part, its first (seriesOfWholeText).
class PartIndexer final : public LineSink {
public:
    // `first`: the part the text starts with, where no series runs on from
    // before. `skipped`: bytes of its first line left out after its first
    // LineList::kMaxLineRead (later lines start that much further on).
    PartIndexer(PartIndex& part, bool first, std::uint64_t skipped)
        : mPart(part)
        , mFirst(first)
        , mSkipped(skipped) {
        mPart.beforeNoSample.start();
        mPart.beforeSampled.start(true);
    }

    void attach(const LineStream& stream) noexcept { mStream = &stream; }

    void line(std::size_t index, std::string_view text) override {
        if (mStream->lineHoldsWatched())
            startSeries(index);
        if (mInSeries)
            mPart.open.push(valueField(text));
        else if (!mFirst)
            before(valueField(text));
    }
    std::string_view wantedOnly() const noexcept override {
        return steady() ? std::string_view{} : kMarkerText;
    }
    std::string_view watched() const noexcept override { return kMarkerText; }
    bool satisfied() const noexcept override { return false; }
    bool steady() const noexcept override { return mInSeries || !mFirst; }
    void steadyLines(LineStream& stream, const char* p, const char* e) override {
        stream.eachLine(p, e,
                        [this](std::size_t index, std::string_view text) { line(index, text); });
    }

private:
    void before(std::string_view field) noexcept {
        // Read once by the rule of a later sample, which both take once a
        // sample has come.
        const SeriesValue later = mPart.beforeSampled.ended() && mPart.beforeNoSample.ended()
                                      ? SeriesValue{}
                                      : seriesValue(field, false);
        mPart.beforeSampled.pushRead(field, later);
        mPart.beforeNoSample.pushRead(field, later);
    }
    // Out of the line path, which runs for every line: a marker is rare.
    [[gnu::noinline]] void startSeries(std::size_t index) {
        // What is held lies within kHeldLines lines of this marker: past the
        // end of the series before it.
        if (mInSeries)
            mPart.open.close(mPart.series.back());
        SeriesSummary summary;
        summary.offset = mStream->lineOffset() + (index > 0 ? mSkipped : 0);
        summary.line = index;
        mPart.series.push_back(summary);
        mPart.open.start();
        mInSeries = true;
    }

    PartIndex& mPart;
    const LineStream* mStream = nullptr;
    bool mFirst;
    std::uint64_t mSkipped;
    bool mInSeries = false;
};

PartIndex indexPart(std::string_view bytes, bool first, std::uint64_t skipped) {
    PartIndex part;
    PartIndexer indexer(part, first, skipped);
    LineStream stream(indexer);
    indexer.attach(stream);
    stream.feed(bytes);
    stream.finish();
    part.lines = stream.lines();
    part.nulLine = stream.nulLine();
    return part;
}

// The series of a text read whole as its first part, once it has ended:
// the last series runs through the last line.
std::vector<SeriesSummary> seriesOfWholeText(PartIndex&& part) noexcept {
    if (!part.series.empty()) {
        part.open.flush();
        part.open.close(part.series.back());
    }
    return std::move(part.series);
}

// Joins the parts in their order into the index of the whole text.
class PartJoiner {
public:
    explicit PartJoiner(std::vector<SeriesSummary>& series)
        : mSeries(series) {}

    void join(PartIndex&& part, std::uint64_t start) {
        // A NUL has ended the text: the parts read meanwhile hold none of it.
        if (mNulLine > 0)
            return;
        if (part.nulLine > 0)
            mNulLine = mLines + part.nulLine;
        if (mOpen) {
            mTally.append(mTally.sampled() ? part.beforeSampled : part.beforeNoSample);
            // A marker within 5 lines drops what is held.
            if (!part.series.empty()) {
                mTally.close(mSeries.back());
                mOpen = false;
            }
        }
        if (!part.series.empty()) {
            for (SeriesSummary& summary : part.series) {
                summary.offset += start;
                summary.line += mLines;
                mSeries.push_back(summary);
            }
            mTally = part.open;
            mOpen = true;
        }
        mLines += part.lines;
    }
    void finish() noexcept {
        if (mOpen) {
            mTally.flush();
            mTally.close(mSeries.back());
            mOpen = false;
        }
    }
    std::uint64_t nulLine() const noexcept { return mNulLine; }
    bool ended() const noexcept { return mNulLine > 0; }

private:
    std::vector<SeriesSummary>& mSeries;
    HeldTally mTally;
    bool mOpen = false;
    std::uint64_t mLines = 0;
    std::uint64_t mNulLine = 0;
};

// Indexes a text on `workers` threads. Each takes the next chunk's place in
// the file and reads it into a buffer of its own, side by side with the
// others (so the bytes are in its cache when it indexes them), and indexes
// at once the lines after the chunk's first break, which start at a line
// start of their own. Then, in the chunks' order and briefly, it takes the
// line that the chunk before left open (its first LineList::kMaxLineRead
// bytes: no more of it is read) in front of its bytes, indexes that line
// through the chunk's first break and leaves its own open line, after its
// last break, to the next chunk. A part finds a NUL in it; the joiner drops
// the parts after that one. `everyChunk` (when given) takes every byte
// read, in order, on a thread of its own. The calling thread joins the
// parts in their order. Every thread is stopped and joined before the index
// returns or throws.
class ParallelIndex {
public:
    // Up to `n` bytes from `offset` on, as many as the text holds there (0
    // at or past its end); called from several threads at once.
    using Read = std::function<std::size_t(char*, std::uint64_t, std::size_t)>;

    ParallelIndex(unsigned workers, const std::function<void(std::string_view)>& everyChunk)
        : mEveryChunk(everyChunk)
        , mWorkers(workers) {
        // A worker's chunk waits for the checksum, which may run behind.
        const std::size_t buffers = workers + (everyChunk ? 3 : 0);
        mTurns = std::vector<std::condition_variable>(buffers);
        for (std::size_t i = 0; i < buffers; ++i)
            mBuffers.push_back({BufferBytes(static_cast<char*>(
                                    ::operator new (kBufferSize, std::align_val_t{kPage}))),
                                0});
    }
    ParallelIndex(const ParallelIndex&) = delete;
    ParallelIndex& operator=(const ParallelIndex&) = delete;
    ~ParallelIndex() { stop(); }

    // Reads `reads[i]` bytes into the i-th chunk, the last size again for
    // the rest (FileReader::kChunk when `reads` is empty), until a chunk
    // reads nothing. Returns the bytes read.
    // `joined`, when given, is told the start of each part joined, on this
    // thread; false stops the index (IndexStopped).
    std::uint64_t run(const Read& read, const std::vector<std::size_t>& reads,
                      std::vector<SeriesSummary>& series, std::uint64_t& nulLine,
                      const std::function<bool(std::uint64_t)>& joined = {}) {
        mRead = &read;
        mReads = &reads;
        PartJoiner joiner(series);
        try {
            for (unsigned i = 0; i < mWorkers; ++i)
                mThreads.emplace_back([this] { work(); });
            if (mEveryChunk)
                mThreads.emplace_back([this] { hash(); });
        } catch (...) {
            stop();
            throw;
        }
        try {
            std::unique_lock lock(mMutex);
            for (;;) {
                if (mFailure)
                    std::rethrow_exception(mFailure);
                while (joinReady(lock, joiner)) {
                    mTextEnded = mTextEnded || joiner.ended();
                    if (joined) {
                        lock.unlock();
                        const bool goOn = joined(mJoinedStart);
                        lock.lock();
                        if (!goOn)
                            throw IndexStopped();
                    }
                }
                if (mReadDone && mJoined == mPosted && idle())
                    break;
                mJoinable.wait(lock);
            }
        } catch (...) {
            // The workers use `read` and `reads`: they end before those do.
            stop();
            throw;
        }
        stop();
        joiner.finish();
        nulLine = joiner.nulLine();
        return mOffset;
    }

    // Bytes came after the end that a chunk met: the file grew while it was
    // read.
    bool grew() const noexcept { return mGrew; }

private:
    static constexpr std::size_t kChunk = FileReader::kChunk;
    // The open line of the chunk before goes in front of a chunk's bytes,
    // which start on a page boundary: a copy out of the page cache into a
    // buffer that starts off one runs several times slower on some virtual
    // machines.
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kFront = (LineList::kMaxLineRead + kPage - 1) / kPage * kPage;
    static constexpr std::size_t kBufferSize = kFront + kChunk;

    struct FreeBytes {
        void operator()(char* p) const noexcept { ::operator delete (p, std::align_val_t{kPage}); }
    };
    using BufferBytes = std::unique_ptr<char, FreeBytes>;
    struct Buffer {
        BufferBytes bytes;
        int users = 0;
    };
    struct Part {
        std::string_view bytes;
        std::uint64_t start = 0;
        std::uint64_t skipped = 0;
        std::size_t number = 0;
        // The lines after its chunk's first one, indexed before its turn.
        bool middle = false;
    };
    struct Chunk {
        std::size_t buffer;
        std::string_view bytes;
    };
    // A chunk's place in the text, taken in order.
    struct Place {
        std::size_t number = 0;
        std::uint64_t offset = 0;
        std::size_t size = 0;
    };

    bool idle() const noexcept {
        return std::all_of(mBuffers.begin(), mBuffers.end(),
                           [](const Buffer& b) { return b.users == 0; });
    }
    // Joins the next part if it is done, with the lock released meanwhile.
    bool joinReady(std::unique_lock<std::mutex>& lock, PartJoiner& joiner) {
        const auto done = mDone.find(mJoined);
        if (done == mDone.end())
            return false;
        auto [start, part] = std::move(done->second);
        mJoinedStart = start;
        mDone.erase(done);
        lock.unlock();
        joiner.join(std::move(part), start);
        lock.lock();
        ++mJoined;
        return true;
    }

    // The next chunk's place, under mMutex.
    Place takePlace() {
        std::size_t want = kChunk;
        if (!mReads->empty())
            want = std::clamp<std::size_t>(mReads->at(std::min(mPlaced, mReads->size() - 1)), 1,
                                           kChunk);
        const Place place{mPlaced++, mPlacedOffset, want};
        mPlacedOffset += want;
        return place;
    }

    // The parts a chunk gives, in their order: at most the line that the
    // chunk before left open (through the chunk's first break), the lines
    // after it (indexed already, before the chunk's turn), and a part that a
    // NUL in a long line ends.
    struct Cut {
        std::array<Part, 3> parts{};
        std::size_t count = 0;
        void add(const Part& part) { parts[count++] = part; }
    };

    // The chunk at `place`, read into `buffer` as `got` bytes at `fresh`,
    // in the chunks' order under mMutex: its parts (none when the chunk
    // holds no break), and the chunk for the checksum. `last` is its last
    // break and `middle` the start of its line after the first one (both
    // null without a break). Sets mReadDone at the end.
    Cut cut(std::size_t buffer, const Place& place, char* fresh, std::size_t got, const char* last,
            const char* middle) {
        Cut cut;
        if (mReadDone)
            return cut;
        // The chunks after a short one lie past the end that it met: bytes
        // there mean a file that grew meanwhile, and the index ends.
        if (mShort && got > 0) {
            mGrew = true;
            mReadDone = true;
            return cut;
        }
        mShort = got < place.size;
        if (mTextEnded && !mEveryChunk) {
            mReadDone = true;
            return cut;
        }
        if (got > 0 && mEveryChunk) {
            ++mBuffers[buffer].users;
            mChunks.push_back({buffer, {fresh, got}});
            mChunkReady.notify_one();
        }
        if (mTextEnded)
            mCarry.clear();
        char* const bytes = fresh - mCarry.size();
        std::memcpy(bytes, mCarry.data(), mCarry.size());
        if (got == 0) {
            mReadDone = true;
            // The last line, which no break ends.
            if (!mTextEnded && !mCarry.empty())
                cut.add(takePart({bytes, mCarry.size()}, mCarryStart, false));
            return cut;
        }
        const std::uint64_t freshStart = mOffset;
        mOffset += got;
        if (mTextEnded)
            return cut;
        const char* p = bytes;
        const char* const e = fresh + got;
        std::uint64_t start = mCarry.empty() ? freshStart : mCarryStart;
        // The LF of a CR LF that the last part ended with: no line of its
        // own, and the chunk's lines start after it.
        const bool afterCrLf = mAfterCr && *fresh == '\n';
        if (afterCrLf) {
            ++p;
            ++start;
        }
        mAfterCr = false;
        const char* tail = p;
        if (last && !(afterCrLf && last == fresh)) {
            tail = last + 1;
            mAfterCr = *last == '\r' && tail == e;
            if (!afterCrLf)
                cut.add(takePart({p, static_cast<std::size_t>(middle - p)}, start, false));
            if (middle < tail)
                cut.add(takePart({middle, static_cast<std::size_t>(tail - middle)},
                                 freshStart + static_cast<std::uint64_t>(middle - fresh), true));
            start = freshStart + static_cast<std::uint64_t>(tail - fresh);
        }
        const auto open = static_cast<std::size_t>(e - tail);
        const std::size_t kept = std::min(open, LineList::kMaxLineRead);
        // A NUL in the part of a long line that is not carried on ends the
        // text there; any other NUL is found by the part it is in.
        if (const void* found = std::memchr(tail + kept, '\0', open - kept)) {
            const auto* nul = static_cast<const char*>(found);
            mCarry.clear();
            mTextEnded = true;
            cut.add(takePart({tail, static_cast<std::size_t>(nul + 1 - tail)}, start, false));
            return cut;
        }
        mCarry.assign(tail, kept);
        mSkipped += open - kept;
        mCarryStart = start;
        return cut;
    }
    // The next part; the lines after a chunk's first one (`middle`) start
    // at a line start of their own, with nothing left out before them.
    Part takePart(std::string_view bytes, std::uint64_t start, bool middle) {
        Part part{bytes, start, middle ? 0 : mSkipped, mPosted++, middle};
        if (!middle)
            mSkipped = 0;
        return part;
    }
    void post(const Part& part, PartIndex&& index) {
        const std::lock_guard lock(mMutex);
        mDone.emplace(part.number, std::pair{part.start, std::move(index)});
        mJoinable.notify_one();
    }

    std::optional<std::size_t> freeBuffer(std::unique_lock<std::mutex>& lock) {
        for (;;) {
            if (mStop || mFailure || mReadDone)
                return std::nullopt;
            for (std::size_t i = 0; i < mBuffers.size(); ++i)
                if (mBuffers[i].users == 0) {
                    ++mBuffers[i].users;
                    return i;
                }
            mBufferFree.wait(lock);
        }
    }
    void release(std::size_t buffer) {
        if (--mBuffers[buffer].users == 0)
            mBufferFree.notify_one();
        // The joining thread waits for every buffer at the end.
        mJoinable.notify_one();
    }
    // Every waiting thread looks again: the index is stopping.
    void wakeAll() noexcept {
        mBufferFree.notify_all();
        mJoinable.notify_all();
        mChunkReady.notify_all();
        for (std::condition_variable& turn : mTurns)
            turn.notify_all();
    }
    void fail() {
        if (!mFailure)
            mFailure = std::current_exception();
        wakeAll();
    }

    void work() {
        for (;;) {
            std::size_t buffer = 0;
            Place place;
            {
                std::unique_lock lock(mMutex);
                const std::optional<std::size_t> free = freeBuffer(lock);
                if (!free)
                    return;
                buffer = *free;
                place = takePlace();
            }
            try {
                char* const fresh = mBuffers[buffer].bytes.get() + kFront;
                const std::size_t got = (*mRead)(fresh, place.offset, place.size);
                // The lines after the chunk's first one need nothing from the
                // chunks before: they are indexed before its turn, side by
                // side with the other workers, and only the first line waits
                // for the line that the chunk before left open.
                const char* const e = fresh + got;
                const char* const last = lastBreak(fresh, e);
                const char* middle = nullptr;
                PartIndex middleIndex;
                if (last) {
                    const char* const first = BreakFinder(e).next(fresh);
                    middle = first + 1;
                    if (*first == '\r' && middle < e && *middle == '\n')
                        ++middle;
                    if (last + 1 > middle)
                        middleIndex = indexPart(
                            {middle, static_cast<std::size_t>(last + 1 - middle)}, false, 0);
                }
                Cut parts;
                {
                    std::unique_lock lock(mMutex);
                    mTurns[place.number % mTurns.size()].wait(
                        lock, [&] { return mStop || mFailure || mTurn == place.number; });
                    if (mStop || mFailure) {
                        release(buffer);
                        return;
                    }
                    parts = cut(buffer, place, fresh, got, last, middle);
                    ++mTurn;
                    mTurns[mTurn % mTurns.size()].notify_one();
                    // The workers waiting for a buffer end, and so may the
                    // joining thread.
                    if (mReadDone) {
                        mBufferFree.notify_all();
                        mJoinable.notify_one();
                    }
                }
                for (std::size_t i = 0; i < parts.count; ++i) {
                    const Part& part = parts.parts[i];
                    post(part, part.middle ? std::move(middleIndex)
                                           : indexPart(part.bytes, part.number == 0, part.skipped));
                }
                const std::lock_guard lock(mMutex);
                release(buffer);
            } catch (...) {
                const std::lock_guard lock(mMutex);
                fail();
                release(buffer);
                return;
            }
        }
    }
    void hash() {
        std::unique_lock lock(mMutex);
        for (;;) {
            mChunkReady.wait(lock, [this] { return mStop || !mChunks.empty(); });
            if (mStop)
                return;
            const Chunk chunk = mChunks.front();
            mChunks.pop_front();
            // After a failure nothing more is taken.
            if (!mFailure) {
                lock.unlock();
                try {
                    mEveryChunk(chunk.bytes);
                    lock.lock();
                } catch (...) {
                    lock.lock();
                    fail();
                }
            }
            release(chunk.buffer);
        }
    }
    void stop() noexcept {
        {
            const std::lock_guard lock(mMutex);
            mStop = true;
        }
        wakeAll();
        for (std::thread& thread : mThreads)
            thread.join();
        mThreads.clear();
    }

    const std::function<void(std::string_view)>& mEveryChunk;
    const unsigned mWorkers;
    const Read* mRead = nullptr;
    const std::vector<std::size_t>* mReads = nullptr;
    std::vector<std::thread> mThreads;

    // All under mMutex. The chunks' places, as taken:
    std::size_t mPlaced = 0;
    std::uint64_t mPlacedOffset = 0;
    // The chunk whose turn it is to be cut, and what the cut carries on.
    std::size_t mTurn = 0;
    std::string mCarry;
    std::uint64_t mCarryStart = 0;
    std::uint64_t mSkipped = 0;
    std::uint64_t mOffset = 0;
    bool mAfterCr = false;
    bool mShort = false;
    bool mGrew = false;
    bool mReadDone = false;

    std::mutex mMutex;
    std::condition_variable mChunkReady;
    // A part done or a buffer given back, for the joining thread; a buffer
    // free, for a worker; and a chunk's turn to be cut, for the worker that
    // holds it: as many chunks wait as there are buffers at most, so the
    // chunk's number modulo their count tells its own.
    std::condition_variable mJoinable;
    std::condition_variable mBufferFree;
    std::vector<std::condition_variable> mTurns;
    std::vector<Buffer> mBuffers;
    std::deque<Chunk> mChunks;
    std::map<std::size_t, std::pair<std::uint64_t, PartIndex>> mDone;
    std::size_t mPosted = 0;
    std::size_t mJoined = 0;
    std::uint64_t mJoinedStart = 0;
    std::exception_ptr mFailure;
    bool mTextEnded = false;
    bool mStop = false;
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
                              const std::function<void(std::string_view)>& everyChunk,
                              const IndexProgress& progress) {
    ResultsIndex index;
    index.path = path;
    FileReader file(path);
    index.size = file.size();
    index.stamp = file.stamp();
    std::uint64_t read = 0;
    // One processor reads and indexes in turn; more index the chunks side by
    // side, one a processor (beyond 8 the read and the join bound the index,
    // and each holds a chunk), and no more than there are chunks: a small
    // file starts no thread.
    const std::uint64_t chunks = index.size / FileReader::kChunk + 1;
    const auto workers =
        static_cast<unsigned>(std::min<std::uint64_t>({os::usableProcessors(), 8u, chunks}));
    if (workers > 1) {
        ParallelIndex parallel(workers, everyChunk);
        std::function<bool(std::uint64_t)> joined;
        if (progress)
            joined = [&](std::uint64_t done) { return progress(index, done); };
        read = parallel.run([&file](char* into, std::uint64_t offset,
                                    std::size_t n) { return file.readAt(into, n, offset); },
                            {}, index.series, index.nulLine, joined);
        if (parallel.grew())
            throw ResultsChanged("plik wyników '" + path + "' zmienił się w czasie odczytu");
    } else {
        PartIndex whole;
        PartIndexer indexer(whole, true, 0);
        LineStream stream(indexer);
        indexer.attach(stream);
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
            if (progress && !progress(index, read))
                throw IndexStopped();
            if (!streaming && !everyChunk)
                break;
        }
        stream.finish();
        index.series = seriesOfWholeText(std::move(whole));
        index.nulLine = stream.nulLine();
    }
    if (file.stamp() != index.stamp)
        throw ResultsChanged("plik wyników '" + path + "' zmienił się w czasie odczytu");
    if (everyChunk)
        index.size = read;
    return index;
}

std::vector<SeriesSummary> indexResultsBytes(std::string_view bytes,
                                             const std::vector<std::size_t>& pieces) {
    return indexResultsText(bytes, pieces, 0).series;
}

IndexedText indexResultsText(std::string_view bytes, const std::vector<std::size_t>& pieces,
                             unsigned workers,
                             const std::function<void(std::string_view)>& everyChunk) {
    IndexedText text;
    if (workers > 0) {
        ParallelIndex parallel(workers, everyChunk);
        parallel.run(
            [&](char* into, std::uint64_t offset, std::size_t n) {
                if (offset >= bytes.size())
                    return std::size_t{0};
                const std::size_t got =
                    std::min<std::uint64_t>(n, bytes.size() - static_cast<std::size_t>(offset));
                std::memcpy(into, bytes.data() + offset, got);
                return got;
            },
            pieces, text.series, text.nulLine);
        return text;
    }
    PartIndex whole;
    PartIndexer indexer(whole, true, 0);
    LineStream stream(indexer);
    indexer.attach(stream);
    std::size_t size = bytes.size();
    for (std::size_t at = 0, i = 0; at < bytes.size(); at += size) {
        if (!pieces.empty())
            size = std::max<std::size_t>(1, pieces[std::min(i++, pieces.size() - 1)]);
        if (everyChunk)
            everyChunk(bytes.substr(at, size));
        if (!stream.feed(bytes.substr(at, size)) && !everyChunk)
            break;
    }
    stream.finish();
    text.series = seriesOfWholeText(std::move(whole));
    text.nulLine = stream.nulLine();
    return text;
}

std::string resultsNulNote(const std::string& path, std::uint64_t line) {
    if (line == 0)
        return {};
    return "tekst pliku wyników '" + path + "' kończy bajt NUL w wierszu " + std::to_string(line) +
           ", więc serii zapisanych po nim nie odczytano";
}

std::string resultsNulNote(const ResultsIndex& index) {
    return resultsNulNote(index.path, index.nulLine);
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
    streamIndexed(index, stream, summary.offset, "; nie zapisano " + inQuotes(modulePath));
    ConversionResult result = finishConversion(reader, templatePath, modulePath, beforeSave,
                                               {point, 1, static_cast<std::size_t>(summary.line)});
    result.resultsStamp = index.stamp;
    return result;
}
