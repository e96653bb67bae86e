/*
 * Indexes one results file on a worker thread while other threads already read the series that are
 * final. During the run, publish() copies newly final series into mSettled; when run() ends with a
 * whole index, that index replaces the copy, and readers pick their source by whether
 * mState.complete is set. mMutex guards the state, the stamp and the copy, mListenMutex the
 * listeners. The worker lets go of mMutex before it calls tell(), so a listener may ask for
 * state() or summary().
 */
#include "results/sharedindex.h"

#include "common/filereader.h"
#include "common/usererror.h"

#include <algorithm>
#include <exception>
#include <utility>

int SharedIndex::State::percent() const noexcept {
    if (finished)
        return 100;
    if (size == 0)
        return 0;
    // The cap keeps 100 for the finished state: done = size = 2000 still gives 99 until run() sets
    // finished.
    return static_cast<int>(std::min<std::uint64_t>(99, done * 100 / size));
}

SharedIndex::SharedIndex(std::string path, Indexer indexer)
    : mPath(std::move(path))
    , mIndexer(std::move(indexer)) {
    if (!mIndexer)
        mIndexer = [](const std::string& file, const IndexProgress& progress) {
            return indexResultsFile(file, {}, progress);
        };
    // Started last, because run() reads mIndexer as soon as the thread lives.
    mWorker = std::jthread([this](std::stop_token stop) { run(stop); });
}

SharedIndex::SharedIndex(ResultsIndex index)
    : mPath(index.path) {
    // Everything needed from `index` is copied out before the move at the end empties it.
    mState.size = index.size;
    mState.done = index.size;
    mState.settled = index.series.size();
    mState.finished = true;
    mStamp = index.stamp;
    mState.complete = std::make_shared<const ResultsIndex>(std::move(index));
}

SharedIndex::~SharedIndex() {
    mWorker.request_stop();
    if (mWorker.joinable())
        mWorker.join();
}

void SharedIndex::run(const std::stop_token& stop) {
    std::shared_ptr<const ResultsIndex> complete;
    std::string failure;
    try {
        ResultsIndex index =
            mIndexer(mPath, [this, &stop](const ResultsIndex& soFar, std::uint64_t done) {
                // Asked again after publish(), since a stop may be requested while the listeners
                // run.
                return !stop.stop_requested() && publish(soFar, done) && !stop.stop_requested();
            });
        complete = std::make_shared<const ResultsIndex>(std::move(index));
    } catch (const IndexStopped&) {
        // Stopped by the last owner going: nobody is left to tell.
        return;
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty())
            failure = "Nie można odczytać pliku wyników '" + mPath + "'";
    }
    {
        const std::lock_guard lock(mMutex);
        mState.finished = true;
        if (complete) {
            mState.size = complete->size;
            mState.done = complete->size;
            // Now counts the last series too, which publish() holds back.
            mState.settled = complete->series.size();
            mStamp = complete->stamp;
            mState.complete = std::move(complete);
            // The whole index holds every series: the copy goes.
            std::vector<SeriesSummary>().swap(mSettled);
        } else {
            // What was listed stays listed until the windows go.
            mState.failure = failure;
        }
    }
    mEnded.notify_all();
    tell();
}

bool SharedIndex::publish(const ResultsIndex& soFar, std::uint64_t done) {
    bool moved = false;
    {
        const std::lock_guard lock(mMutex);
        mStamp = soFar.stamp;
        mState.size = soFar.size;
        mState.done = std::min(done, soFar.size);
        // The last series may still grow.
        const std::size_t settled = soFar.series.empty() ? 0 : soFar.series.size() - 1;
        // Only the new part is appended: with 2 series kept and 5 found so far, settled is 4 and
        // series[2] and series[3] are copied.
        if (settled > mSettled.size()) {
            mSettled.insert(mSettled.end(),
                            soFar.series.begin() + static_cast<std::ptrdiff_t>(mSettled.size()),
                            soFar.series.begin() + static_cast<std::ptrdiff_t>(settled));
            mState.settled = settled;
            moved = true;
        }
        // mToldPercent starts at -1, so the first call always tells; later ones tell only on a new
        // whole percent or a new final series.
        if (const int percent = mState.percent(); percent != mToldPercent) {
            mToldPercent = percent;
            moved = true;
        }
    }
    if (moved)
        tell();
    return true;
}

void SharedIndex::tell() const {
    // Held through the calls, which is what makes a token's destructor wait for a running
    // `changed`.
    const std::lock_guard lock(mListenMutex);
    for (const std::function<void()>& changed : mListeners)
        changed();
}

SharedIndex::State SharedIndex::state() const {
    const std::lock_guard lock(mMutex);
    return mState;
}

SharedIndex::State SharedIndex::finished() const {
    std::unique_lock lock(mMutex);
    // Must not be reached from a listener while indexing: the worker would wait for itself.
    mEnded.wait(lock, [this] { return mState.finished; });
    return mState;
}

bool SharedIndex::stale() const {
    os::FileStamp stamp;
    {
        const std::lock_guard lock(mMutex);
        if (!mState.finished)
            return false;
        if (!mState.complete)
            return true;
        // Copied so that the file is opened without holding up the worker or other readers.
        stamp = mStamp;
    }
    try {
        return FileReader(mPath).stamp() != stamp;
    } catch (const UserError&) {
        return true;
    }
}

std::optional<SeriesSummary> SharedIndex::summary(int point) const {
    const std::lock_guard lock(mMutex);
    // settled matches the length of whichever list is read below, also after a failure, when
    // mSettled stays.
    if (point < 1 || static_cast<std::size_t>(point) > mState.settled)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(point - 1);
    return mState.complete ? mState.complete->series[at] : mSettled[at];
}

void SharedIndex::eachSettled(const std::function<void(const SeriesSummary&)>& each) const {
    // `each` runs under mMutex, so it must not call back into this object's locking methods.
    const std::lock_guard lock(mMutex);
    const std::vector<SeriesSummary>& series = mState.complete ? mState.complete->series : mSettled;
    std::for_each(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(mState.settled),
                  each);
}

ResultsIndex SharedIndex::oneSeries(int point) const {
    const std::lock_guard lock(mMutex);
    if (point < 1 || static_cast<std::size_t>(point) > mState.settled)
        throw UserError(noSuchPointError(point, mState.settled));
    ResultsIndex one;
    one.path = mPath;
    one.size = mState.size;
    one.stamp = mStamp;
    const auto at = static_cast<std::size_t>(point - 1);
    one.series.push_back(mState.complete ? mState.complete->series[at] : mSettled[at]);
    return one;
}

SampleRow SharedIndex::readSeries(int point) const {
    // A series is read from its own lines alone: its summary is all the
    // reading needs of the index.
    return readIndexedSeries(oneSeries(point), 1);
}

std::optional<ValueFault> SharedIndex::valueFault(int point) const {
    // The series stands alone in the index from oneSeries(), hence point 1; the lock is already
    // released when the file is read.
    return ::valueFault(oneSeries(point), 1);
}

std::unique_ptr<SharedIndex::Listening> SharedIndex::listen(std::function<void()> changed) const {
    const std::lock_guard lock(mListenMutex);
    // A list keeps the iterator in each token valid while other listeners come and go.
    mListeners.push_back(std::move(changed));
    return std::unique_ptr<Listening>(new Listening(*this, std::prev(mListeners.end())));
}

SharedIndex::Listening::~Listening() {
    const std::lock_guard lock(mIndex.mListenMutex);
    mIndex.mListeners.erase(mAt);
}
