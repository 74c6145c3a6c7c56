#include "app/program_body.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NumberDesk"));
    QApplication::setApplicationDisplayName(QStringLiteral("号码管家"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    // Standard buttons and dialogs speak Chinese (是/否/确定).
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }

    ProgramBody body;
    body.FrmMain->show();
    return QApplication::exec();
}
