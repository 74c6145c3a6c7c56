#pragma once

#include <thread>
#include <utility>

// Frees big lists and group tables on a thread of their own. Giving a gigabyte back to
// the system takes the kernel about a tenth of a second, too long for the window's
// thread. One release runs at a time: a new one first waits for the one before, and
// the owner (a page or a dialog) waits for the last when it goes.
class BackgroundRelease {
public:
    template <typename T> void release(T &&doomed) {
        m_thread = std::jthread([gone = std::forward<T>(doomed)]() mutable { T freed = std::move(gone); });
    }

private:
    std::jthread m_thread;
};
