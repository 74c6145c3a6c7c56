#include "app/program_body.h"
#include "shell/main_window.h"
#include "shell/platform.h"
#include "widgets/chinese_qt.h"

#include <QApplication>
#include <QTimer>

#include <unistd.h>

int main(int argc, char **argv) {
    // Chromium refuses to start as root with its sandbox on; an administrator who
    // starts the program as root still gets the web panels.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The embedded web views share one GL context with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NumberDesk"));
    QApplication::setApplicationDisplayName(QStringLiteral("号码管家"));
    UseChineseForQt(); // standard buttons and dialogs speak Chinese (是/否/确定)

    // Tests that run the program give it a log mutex of its own (the close steps release
    // it), so that they meet neither a copy the user runs nor each other.
    if (const QByteArray name = qgetenv("ND_LOG_MUTEX_NAME"); name.startsWith('/')) {
        SetLogMutexNameForTesting(name);
    }
    ProgramBody body;
    body.EndRunWithMainWindow();
    body.FrmMain->show();
    // A number file named on the command line (the desktop entry's "open with") goes into
    // the workspace once the window is up.
    const QStringList files = ProgramBody::FilesFromArguments(QApplication::arguments());
    QTimer::singleShot(0, body.FrmMain, [&body, files] { body.OpenFiles(files); });
    // An end that came inside a box of the start-up has nothing left to run.
    return body.Ending() ? 0 : QApplication::exec();
}
