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
#include "storage/program_folder.h"
#include "widgets/skin.h"
#include "window_steps.h"
#include "workspace/workspace_page.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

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

    RunWindowSteps(app, *page, {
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
    });
    return 0;
}
