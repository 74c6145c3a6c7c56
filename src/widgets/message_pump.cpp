/*
 * Keeps the window's events flowing while the program waits or works, in three ways.
 * DelayWithMessages runs a nested loop that ends on a timer. RunWithMessages moves the work to a
 * thread and polls for its end. MessagePump calls processEvents at most once per time slice from
 * inside a loop on the window's thread.
 */
#include "widgets/message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

void DelayWithMessages(int ms) {
    // A nested event loop dispatches everything (timers, sockets, input) without
    // spinning; the loop ends once strictly more than `ms` milliseconds have passed.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // A timeout can come before the clock shows enough time. Example: ms=100 and a timeout
        // seen at 99 ms gives left=1, so the timer is re-armed for 2 ms.
        const qint64 left = ms - clock.elapsed();
        if (left < 0) {
            loop.quit();
        } else {
            timer.start(static_cast<int>(left) + 1);
        }
    });
    // The extra millisecond makes the elapsed time exceed ms strictly.
    timer.start(ms + 1);
    loop.exec();
}

void RunWithMessages(const std::function<void()> &work, const std::function<void()> &tick,
                     const std::function<void()> &ending) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        work();
        // The release store pairs with the acquire loads, so everything work() wrote is visible to
        // the window's thread once it sees finished.
        finished.store(true, std::memory_order_release);
    });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(15);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (tick) {
            tick();
        }
        if (finished.load(std::memory_order_acquire)) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    // The loop stops before finished only when something else quits it. Even then, join below
    // still waits for work to return.
    if (!finished.load(std::memory_order_acquire) && ending) {
        ending();
    }
    worker.join();
}

MessagePump::MessagePump(int sliceMs) : m_sliceMs(sliceMs) { m_clock.start(); }

void MessagePump::poll() {
    m_calls = 0;
    // With the default 1024-tick stride, a loop doing 1024 ticks in 2 ms reads the clock every 2
    // ms and dispatches events about every 16 ms.
    if (m_clock.elapsed() >= m_sliceMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_clock.restart();
    }
}
