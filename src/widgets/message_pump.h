#pragma once

#include <QElapsedTimer>

#include <functional>

// Waits `ms` milliseconds while still dispatching window messages: timers, socket
// replies and clicks keep running meanwhile.
void DelayWithMessages(int ms);

// Runs `work` on a thread of its own while the window's loop runs on (paints, timers,
// socket replies, clicks), and returns once it has returned; `work` must not throw.
// `tick` (optional) runs on the window's thread about every 15 ms meanwhile. When the
// loop ends first (the program is ending), `ending` (optional) runs before the wait
// for `work`, to ask it to stop.
void RunWithMessages(const std::function<void()> &work, const std::function<void()> &tick = {},
                     const std::function<void()> &ending = {});

// Time-sliced yielding for long loops: call tick() as often as you like (once per
// entry is fine); it lets the event loop run about every `sliceMs` milliseconds and
// never more often, so a loop over ten million entries stays fast and the window
// stays responsive.
class MessagePump {
public:
    explicit MessagePump(int sliceMs = 15);
    // Cheap: a counter check, and a clock read every few thousand calls.
    inline void tick() {
        if (++m_calls >= m_stride) {
            poll();
        }
    }
    // Yields now if the slice is over (for loops whose steps are individually slow).
    void poll();

private:
    QElapsedTimer m_clock;
    int m_sliceMs;
    int m_calls = 0;
    int m_stride = 1024;
};
