#pragma once

#include "results/conversion.h"
#include "results/pointview.h"
#include "results/seriesindex.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The index of one results file, made once on a thread of its own and
// shared by every window that shows the file: a window opens at once and
// lists the series as the index settles them.
//
// Every call is safe from any thread. The index is stopped and its thread
// joined when the object goes; a thread of the index never holds the
// object itself, so the last owner is always another thread.
class SharedIndex {
public:
    // How the file is indexed: indexResultsFile (the default), or a stand-in
    // of a test that is slowed or stopped at will. It calls `progress` as
    // indexResultsFile does and ends with IndexStopped once it returns false.
    using Indexer = std::function<ResultsIndex(const std::string& path, const IndexProgress&)>;

    // What the index is at: how far it has got, how many series are final
    // (listed), and, once it has ended, the whole index or why there is
    // none.
    struct State {
        std::uint64_t done = 0;
        std::uint64_t size = 0;
        std::size_t settled = 0;
        bool finished = false;
        // The text of the failure (UserError, ResultsChanged, ...): "Cannot
        // open file ...", "plik wyników '...' zmienił się w czasie odczytu".
        std::string failure;
        std::shared_ptr<const ResultsIndex> complete;

        // How far, from 0 to 100 (100 only once finished).
        int percent() const noexcept;
    };

    // Starts indexing `path`.
    explicit SharedIndex(std::string path, Indexer indexer = {});
    // An index made already: complete at once, no thread.
    explicit SharedIndex(ResultsIndex index);
    SharedIndex(const SharedIndex&) = delete;
    SharedIndex& operator=(const SharedIndex&) = delete;
    ~SharedIndex();

    const std::string& path() const noexcept { return mPath; }
    State state() const;
    // Waits until the index has ended (for a caller with nothing to show
    // meanwhile) and returns its state.
    State finished() const;
    // Whether the file is no longer the one indexed (or can no longer be
    // looked at): a new index of it would differ. False while indexing.
    bool stale() const;

    // Series `point` (counted from 1) once it is final; nothing before.
    std::optional<SeriesSummary> summary(int point) const;
    // Calls `each` with every final series in order, under one lock: a
    // file may hold millions.
    void eachSettled(const std::function<void(const SeriesSummary&)>& each) const;

    // As readIndexedSeries and valueFault (pointview.h) do on the whole
    // index, but for any final series while the rest is still indexed.
    // Throws as they do, and noSuchPointError for a series not final yet.
    SampleRow readSeries(int point) const;
    std::optional<ValueFault> valueFault(int point) const;

    // Tells `changed` (on the index's thread) each time the state has moved
    // on, until the returned token goes; after its destructor returns, no
    // call of `changed` is running or comes. `changed` must not take or
    // drop a token itself. The state may have moved on before the call:
    // look at it once after it.
    class Listening {
    public:
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;
        ~Listening();

    private:
        friend class SharedIndex;
        using Listeners = std::list<std::function<void()>>;
        Listening(const SharedIndex& index, Listeners::iterator at)
            : mIndex(index)
            , mAt(at) {}
        const SharedIndex& mIndex;
        Listeners::iterator mAt;
    };
    std::unique_ptr<Listening> listen(std::function<void()> changed) const;

private:
    void run(const std::stop_token& stop);
    bool publish(const ResultsIndex& soFar, std::uint64_t done);
    void tell() const;
    // The index of series `point` alone, read as its own lines are.
    ResultsIndex oneSeries(int point) const;

    const std::string mPath;
    Indexer mIndexer;

    mutable std::mutex mMutex;
    mutable std::condition_variable mEnded;
    State mState;
    // While indexing: the file's stamp and the final series.
    os::FileStamp mStamp;
    std::vector<SeriesSummary> mSettled;
    int mToldPercent = -1;

    mutable std::mutex mListenMutex;
    mutable Listening::Listeners mListeners;

    // Last: it stops and joins before the rest goes.
    std::jthread mWorker;
};
