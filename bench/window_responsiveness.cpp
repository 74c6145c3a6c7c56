// How the real main window answers while the workspace works on a big list: imports a
// number file into the workspace (offscreen, every dialog answered by the scripted
// prompter), runs the workspace operations through their buttons, takes the last ones
// back and puts them in place again, and records for each the longest gap between two
// ticks of a 10 ms timer. A long gap is a frozen window.
//
//   nd-bench-window LIST BOOK
//
// One line per operation: operation=<name> wall_ms=<n> longest_gap_ms=<n> numbers=<n> peak_mb=<n>
// where peak_mb is the largest resident size of the process during the operation (the
// kernel's high-water mark, reset before each operation).

#include "app/program_body.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "shell/platform.h"
#include "widgets/skin.h"
#include "workspace/workspace_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Lets the kernel's high-water mark of the resident size start again from the current size.
void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The high-water mark of the resident size in MB (VmHWM), 0 when it cannot be read.
long long PeakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6)) / 1024;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIST BOOK\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8()); // result folders go to a desktop of our own
    QApplication app(argc, argv);
    const QString list = QString::fromLocal8Bit(argv[1]);
    const QString book = QString::fromLocal8Bit(argv[2]);
    SetInstallFolderForTesting(QStringLiteral(ND_PROGRAM_DIR));
    SetSkinFolder(QStringLiteral(ND_PROGRAM_DIR "/image"));

    ScriptedPrompter prompter; // unqueued questions answer No, result dialogs are closed
    ProgramBody body;
    WorkspacePage *page = body.Workspace;
    body.FrmMain->show();
    body.FrmMain->LabButton2Click();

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

    struct Step {
        const char *name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"import", [&] {
             prompter.fileLists.enqueue({list});
             page->LabMagicOpenClick();
         }},
        {"sort", [&] { page->LabMagicSortClick(); }},
        {"shuffle", [&] { page->LabMagicLuanClick(); }},
        {"carrier analysis", [&] { page->LabMagicAddClick(); }},
        {"location analysis", [&] { page->LabMagicAreaClick(); }},
        {"remove non-mobile", [&] { page->LabNotNumberClick(); }},
        {"phone-book filter", [&] {
             prompter.fileLists.enqueue({book});
             page->LabMagicFilterClick();
         }},
        {"dedupe", [&] { page->LabMagicDoubleClick(); }},
        {"clean-up", [&] { page->N3Click(); }},
        {"undo", [&] { page->Undo(); }},
        {"undo", [&] { page->Undo(); }},
        {"undo", [&] { page->Undo(); }},
        {"redo", [&] { page->Redo(); }},
        {"save", [&] {
             prompter.fileNames.enqueue(home.filePath(QStringLiteral("saved")));
             page->LabMagicSaveClick();
         }},
    };
    for (const Step &step : steps) {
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
                    static_cast<long long>(page->Numbers.size()), PeakResidentMb());
        std::fflush(stdout);
    }
    return 0;
}
