#pragma once

// A gate for the thread that takes the results file's checksum in a run of
// all points (AllPointsOptions::hashed).

#include <condition_variable>
#include <mutex>
#include <stop_token>

// Where the thread of the results file's checksum waits until the test
// opens it, or until the run asks that thread to stop.
class ChecksumGate {
public:
    void pass(const std::stop_token& stop) {
        std::unique_lock lock(mMutex);
        mReached = true;
        mChanged.notify_all();
        mStopped = !mChanged.wait(lock, stop, [this] { return mOpen; });
    }
    void open() {
        {
            const std::lock_guard lock(mMutex);
            mOpen = true;
        }
        mChanged.notify_all();
    }
    // Waits until the gate is open, and until the thread of the checksum
    // waits at it (the gate that is never opened).
    void waitOpen() {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mOpen; });
    }
    void waitReached() {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mReached; });
    }
    // Whether the run asked the waiting thread to stop.
    bool stopped() {
        const std::lock_guard lock(mMutex);
        return mStopped;
    }

private:
    std::mutex mMutex;
    std::condition_variable_any mChanged;
    bool mOpen = false;
    bool mReached = false;
    bool mStopped = false;
};
