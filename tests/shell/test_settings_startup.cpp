// Start-up with config.ini and param.dat beside the program. The program looks for both
// in its own folder, so each case copies this test program into a fresh folder with the
// files it needs and runs the copy in "--start-up-child" mode, which builds the whole
// program body and prints what start-up made of the files.
#include "app/program_body.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "storage/location_db.h"
#include "widgets/skin.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Builds the whole program body once, as start-up would in the copied folder, and prints one
// "key=value" line per finding. The parent compares these lines in order, so the order of the
// report is part of what is tested. Returns 1 only when stdout cannot be opened.
int RunStartupChild(int argc, char **argv) {
    // The web panels of the program start Chromium, which needs this when run as root.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        // The variable is set only when it is empty, so a value already in the environment is
        // kept.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QApplication app(argc, argv);
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
    // The prompter exists before the body, so the boxes start-up asks for are recorded, not shown,
    // and can be counted below.
    ScriptedPrompter prompter;
    QStringList report;
    {
        // The body lives in this inner scope, so it is destroyed, with its end steps run, before
        // anything is written to stdout.
        ProgramBody body;
        MainContext &ctx = body.FrmMain->context();
        // "settings=set" needs both things: the context points at the very settings object the
        // body owns, and that pointer is not null.
        report << QStringLiteral("title=") + body.FrmMain->LabTitle->text() << QStringLiteral("memo=") + body.FrmMain->LabMemo->text()
               << QStringLiteral("service=%1:%2,%3,%4,%5")
                      .arg(ctx.ServiceHost)
                      .arg(ctx.ServicePort)
                      .arg(ctx.BalancePort)
                      .arg(ctx.HttpPort)
                      .arg(ctx.FtpPort)
               << QStringLiteral("settings=") + (ctx.Settings == body.Settings.get() && ctx.Settings ? "set" : "unset")
               << QStringLiteral("database=") +
                      (ctx.Database ? QString::number(ctx.Database->RowCount()) : QStringLiteral("none"))
               << QStringLiteral("link=%1,%2").arg(int(body.Startup.linkKind)).arg(body.Startup.linkPath);
        // Counts only error boxes that mention param.dat and whose text equals the context's
        // DatabaseError exactly. Each match adds 1, because the bool converts to 0 or 1. With no
        // database the expected count is 1, so a missing box fails the case, and so does a
        // repeated one.
        int databaseErrors = 0;
        for (const QString &text : prompter.texts(QStringLiteral("error"))) {
            databaseErrors += text.contains(QStringLiteral("param.dat")) && text == ctx.DatabaseError;
        }
        report << QStringLiteral("database errors shown=%1").arg(databaseErrors);
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) {
        return 1;
    }
    // The report ends with a newline; the parent splits with SkipEmptyParts, so no empty last line
    // is compared.
    out.write(report.join(u'\n').toUtf8() + '\n');
    return 0;
}

} // namespace

class TestSettingsStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUp_data();
    void startUp();
};

void TestSettingsStartup::startUp_data() {
    // An empty value means no config.ini is written at all.
    QTest::addColumn<QByteArray>("config"); // GBK bytes; empty: no config.ini
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QStringList>("expected");
    // With neither file beside the program, these are the values start-up falls back on, and
    // exactly one database error box is expected.
    QTest::newRow("nothing beside the program") << QByteArray() << false
                                                << QStringList{"title=",
                                                               "memo=",
                                                               "service=127.0.0.1:2009,2010,8080,21",
                                                               "settings=set",
                                                               "database=none",
                                                               "link=-1,",
                                                               "database errors shown=1"};
    // 上边框=号码管家, no 下边框; 配置方式=2, 笫三方链接=/opt/群发/run.
    QTest::newRow("settings and database")
        << QByteArray("[system]\r\n\xC9\xCF\xB1\xDF\xBF\xF2=\xBA\xC5\xC2\xEB\xB9\xDC\xBC\xD2\r\n[path]\r\n"
                      "\xC5\xE4\xD6\xC3\xB7\xBD\xCA\xBD=2\r\n\xF3\xCA\xC8\xFD\xB7\xBD\xC1\xB4\xBD\xD3=/opt/"
                      "\xC8\xBA\xB7\xA2/run\r\n[service]\r\nhost=127.0.0.2\r\nport=3009\r\nbalanceport=3010\r\n"
                      "httpport=3080\r\nftpport=3021\r\n")
        << true << QStringList{"title=号码管家",         "memo=",      "service=127.0.0.2:3009,3010,3080,3021",
                               "settings=set",           "database=2", "link=2,/opt/群发/run",
                               "database errors shown=0"};
}

void TestSettingsStartup::startUp() {
    QFETCH(QByteArray, config);
    QFETCH(bool, withDatabase);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // The copy sits in a fresh folder, because the program looks for config.ini and param.dat
    // beside itself.
    const QString program = dir.filePath(QStringLiteral("numberdesk-start"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    if (!config.isEmpty()) {
        QFile f(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config);
    }
    if (withDatabase) {
        QString error;
        // Two rows are written, and the child reads them back as "database=2".
        QVERIFY2(LocationDatabase::WriteSqliteFile(
                     dir.filePath(QStringLiteral("param.dat")),
                     {{"1380013", "北京", "北京", "中国移动"}, {"1390000", "广东", "广州", "中国移动"}}, &error),
                 qPrintable(error));
    }
    QProcess child;
    // The child starts with Qt's default separate channels; its stdout is read only after it has
    // finished.
    child.start(program, {QStringLiteral("--start-up-child")});
    // The child must finish within 120 s, or the case fails.
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, expected);
}

int main(int argc, char **argv) {
    // With "--start-up-child" first, the copy runs as the child and never starts the test suite;
    // each branch creates its own QApplication, so a process has only one.
    if (argc > 1 && std::strcmp(argv[1], "--start-up-child") == 0) {
        return RunStartupChild(argc, argv);
    }
    QApplication app(argc, argv);
    TestSettingsStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_startup.moc"
