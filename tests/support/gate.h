#pragma once

// A door a worker thread of a test waits at until the test opens it: what
// the worker does after it happens only once the test has looked at what
// came before.

#include <condition_variable>
#include <mutex>

class Gate {
public:
    void open() {
        {
            const std::lock_guard lock(mMutex);
            mOpen = true;
        }
        mChanged.notify_all();
    }
    // Waits until the gate is open.
    void pass() {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
};
