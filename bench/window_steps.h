#pragma once
// Steps of the real main window, timed: shared by the window benchmarks. Each step runs on
// the window's thread while a 10 ms timer ticks; the longest gap between two ticks is the
// longest time the window did not answer.

#include "workspace/workspace_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Lets the kernel's high-water mark of the resident size start again from the current size.
inline void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The high-water mark of the resident size in MB (VmHWM), 0 when it cannot be read.
inline long long PeakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6)) / 1024;
        }
    }
    return 0;
}

struct WindowStep {
    const char *name;
    std::function<void()> run;
};

// Runs `steps` in turn and prints one line for each:
//   operation=<name> wall_ms=<n> longest_gap_ms=<n> numbers=<n> peak_mb=<n>
// where numbers is the list's size afterwards and peak_mb the largest resident size of the
// process during the step.
inline void RunWindowSteps(QApplication &app, const WorkspacePage &page, const std::vector<WindowStep> &steps) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    for (const WindowStep &step : steps) {
        app.processEvents();
        // Outside the timing: the reset waits for the process's memory map lock, which a
        // release of the previous step's memory may still hold.
        ResetPeakResident();
        clock.restart();
        last = 0;
        longest = 0;
        step.run();
        const qint64 wall = clock.elapsed();
        longest = std::max(longest, wall - last);
        QString name = QString::fromLatin1(step.name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        std::printf("operation=%s wall_ms=%lld longest_gap_ms=%lld numbers=%lld peak_mb=%lld\n",
                    qPrintable(name), static_cast<long long>(wall), static_cast<long long>(longest),
                    static_cast<long long>(page.Numbers.size()), PeakResidentMb());
        std::fflush(stdout);
    }
}
