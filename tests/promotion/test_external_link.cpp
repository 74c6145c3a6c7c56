/*
 * Tests the promotion panel's external-link group and the main window's picture-change actions. On
 * a send click the group opens a website through OpenUrl or starts a program. init() builds a
 * fresh temporary program folder with a copy of the skin images and an IniFile settings store. It
 * also makes a logged-in TFrmMain and a PromotionPanel that point at that folder. Launches are
 * seen through a shell script that writes its arguments to args.txt in its own folder, so tests
 * poll for that file. Messages and file dialogs go through a ScriptedPrompter.
 */
#include "promotion/external_link_group.h"
#include "promotion/promotion_panel.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "widgets/skin.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A stand-in program that writes its arguments, one a line, beside itself.
void writeRecorder(const QString &path) {
    // Makes the parent folders first, since tests put the script under names with blanks.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script writes to a .tmp file, then renames it. args.txt therefore appears only once
    // complete, and a test that polls for it never reads a partial list.
    file.write("#!/bin/sh\nout=\"$(dirname \"$0\")/args.txt\"\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    file.close();
    // Owner execute permission lets the script be started directly as a program.
    file.setPermissions(file.permissions() | QFile::ExeOwner);
}

QString readAll(const QString &path) {
    QFile file(path);
    // A missing or unreadable file gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void copyFolder(const QString &from, const QString &to) {
    QDir().mkpath(to);
    // Copies files only, not subfolders.
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files)) {
        QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
    }
}

} // namespace

class TestExternalLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sendPictureOpensLink_data();
    void sendPictureOpensLink();
    void browse_data();
    void browse();
    void browsedProgramWithBlanksStarts_data();
    void browsedProgramWithBlanksStarts();
    void programThatCannotStartIsReported();
    void startupKeysAndStore_data();
    void startupKeysAndStore();
    void changePictureKeepsItForNextStart_data();
    void changePictureKeepsItForNextStart();

private:
    ScriptedPrompter *m_prompter = nullptr;
    QTemporaryDir *m_dir = nullptr;
    IniFile *m_ini = nullptr;
    TFrmMain *m_main = nullptr;
    PromotionPanel *m_promotion = nullptr;
    QList<QUrl> m_opened;
};

void TestExternalLink::init() {
    m_prompter = new ScriptedPrompter;
    m_dir = new QTemporaryDir;
    // The skin folder points at this copy, so a changed picture is written to the temporary
    // folder.
    copyFolder(QStringLiteral(ND_SKIN_DIR), m_dir->filePath(QStringLiteral("program/image")));
    SetSkinFolder(m_dir->filePath(QStringLiteral("program/image")));
    m_ini = new IniFile(m_dir->filePath(QStringLiteral("program/config.ini")));
    m_main = new TFrmMain;
    m_main->context().Settings = m_ini;
    m_main->context().session.LoggedIn = true; // the account page takes input only after a login
    // Announces the login after setting the flag, so the panel sees a logged-in session.
    m_main->context().session.NotifyLogin();
    m_promotion = new PromotionPanel(m_main->context(), *m_main);
    m_promotion->ProgramFolderPath = m_dir->filePath(QStringLiteral("program"));
    // The group resolves relative program paths against this same folder.
    m_promotion->LinkGroup->ProgramFolderPath = m_promotion->ProgramFolderPath;
    m_opened.clear();
    // Records URLs instead of opening a browser.
    m_promotion->OpenUrl = [this](const QUrl &url) {
        m_opened << url;
        return true;
    };
}

void TestExternalLink::cleanup() {
    // The window goes before the settings store it points at. The folder and the prompter follow.
    delete m_main;
    delete m_ini;
    delete m_dir;
    delete m_prompter;
}

void TestExternalLink::sendPictureOpensLink_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("path"); // {dir}: the folder of the stand-in program
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("arguments"); // recorded by the stand-in
    QTest::addColumn<QString>("message");
    // The notice expected whenever nothing can be sent.
    const QString none = QStringLiteral("此处可添加群发软件或公司网站连接!");
    QTest::newRow("website") << "RadWebsite"
                             << "www.example.cn/a?b=1"
                             << "http://www.example.cn/a?b=1" << QStringList() << "";
    QTest::newRow("website with scheme") << "RadWebsite"
                                         << "HTTPS://x.cn/p"
                                         << "https://x.cn/p" << QStringList() << "";
    // Quotes keep a path with blanks and a two-word argument whole. {dir} is replaced by the
    // program folder before the text is entered.
    QTest::newRow("application command line") << "RadApplication"
                                              << "\"{dir}/tools dir/recorder.sh\" \"two words\" plain"
                                              << "" << QStringList({"two words", "plain"}) << "";
    // A relative program is found under the program folder, and backslash separators are also
    // accepted.
    QTest::newRow("program below the program folder") << "RadSubApplication"
                                                      << "\"tools dir/recorder.sh\" -x"
                                                      << "" << QStringList({"-x"}) << "";
    QTest::newRow("program below, old separators") << "RadSubApplication"
                                                   << "\"tools dir\\recorder.sh\" 1"
                                                   << "" << QStringList({"1"}) << "";
    QTest::newRow("website empty") << "RadWebsite"
                                   << ""
                                   << "" << QStringList() << none;
    QTest::newRow("application empty") << "RadApplication"
                                       << ""
                                       << "" << QStringList() << none;
    QTest::newRow("below empty") << "RadSubApplication"
                                 << ""
                                 << "" << QStringList() << none;
    // With no kind checked, the send shows the notice even though a path is filled in.
    QTest::newRow("nothing selected") << ""
                                      << "www.example.cn"
                                      << "" << QStringList() << none;
}

void TestExternalLink::sendPictureOpensLink() {
    QFETCH(QString, radio);
    QFETCH(QString, path);
    QFETCH(QString, opened);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString program = m_dir->filePath(QStringLiteral("program/tools dir/recorder.sh"));
    writeRecorder(program);
    const QString record = m_dir->filePath(QStringLiteral("program/tools dir/args.txt"));

    ExternalLinkGroup *group = m_promotion->LinkGroup;
    if (!radio.isEmpty()) {
        group->findChild<QRadioButton *>(radio)->setChecked(true);
    }
    group->EdtPath->setText(QString(path).replace(QStringLiteral("{dir}"), m_dir->filePath(QStringLiteral("program"))));
    QTest::mouseClick(m_main->LabSend, Qt::LeftButton);

    if (!arguments.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
        QCOMPARE(readAll(record).split(QLatin1Char('\n'), Qt::SkipEmptyParts), arguments);
    } else {
        // Gives a launch that should not happen a moment to write its record before the check.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(record));
    }
    QCOMPARE(m_opened.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty()) {
        QCOMPARE(m_opened.at(0).toString(), opened);
    }
    QCOMPARE(m_prompter->texts(QStringLiteral("information")),
             message.isEmpty() ? QStringList() : QStringList{message});
}

void TestExternalLink::browse_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("chosen"); // {program}: the program folder, {other}: a folder beside it
    QTest::addColumn<QString>("edtPath");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    const char *below = "选择内部软件";
    // Under the program folder the choice becomes relative: {program}/bin/send.sh gives
    // bin/send.sh. A file outside, or in the sibling "program2" that only shares a prefix, is
    // refused with a message and "old" stays. An empty queued name cancels silently. The
    // application kind takes any path as chosen.
    QTest::newRow("below: inside") << "RadSubApplication"
                                   << "{program}/bin/send.sh"
                                   << "bin/send.sh"
                                   << "" << below;
    QTest::newRow("below: outside") << "RadSubApplication"
                                    << "{other}/send.sh"
                                    << "old"
                                    << "请选择子目录的文件!" << below;
    QTest::newRow("below: beside with common prefix") << "RadSubApplication"
                                                      << "{program}2/send.sh"
                                                      << "old"
                                                      << "请选择子目录的文件!" << below;
    QTest::newRow("below: cancelled") << "RadSubApplication"
                                      << ""
                                      << "old"
                                      << "" << below;
    QTest::newRow("application: any file") << "RadApplication"
                                           << "{other}/send.sh"
                                           << "{other}/send.sh"
                                           << ""
                                           << "选择应用软件";
}

void TestExternalLink::browse() {
    QFETCH(QString, radio);
    QFETCH(QString, chosen);
    QFETCH(QString, edtPath);
    QFETCH(QString, message);
    QFETCH(QString, title);
    const QString program = m_dir->filePath(QStringLiteral("program"));
    const QString other = m_dir->filePath(QStringLiteral("other"));
    auto expand = [&](QString text) {
        return text.replace(QStringLiteral("{program}"), program).replace(QStringLiteral("{other}"), other);
    };
    ExternalLinkGroup *group = m_promotion->LinkGroup;
    group->findChild<QRadioButton *>(radio)->click();
    // Both program kinds show the browse button.
    QVERIFY(group->XP_Button1->isVisibleTo(group));
    group->EdtPath->setText(QStringLiteral("old"));
    // An empty queued name answers the dialog as cancelled.
    m_prompter->fileNames.enqueue(expand(chosen));
    QTest::mouseClick(group->XP_Button1, Qt::LeftButton);
    QCOMPARE(group->EdtPath->text(), expand(edtPath));
    // Either kind starts in the program folder, under a title naming what is chosen.
    QCOMPARE(m_prompter->texts(QStringLiteral("open")), QStringList{program});
    QCOMPARE(m_prompter->titles(QStringLiteral("open")), QStringList{title});
    QCOMPARE(m_prompter->texts(QStringLiteral("information")),
             message.isEmpty() ? QStringList() : QStringList{message});
}

void TestExternalLink::browsedProgramWithBlanksStarts_data() {
    QTest::addColumn<QString>("radio");
    QTest::newRow("application") << "RadApplication";
    QTest::newRow("program below the program folder") << "RadSubApplication";
}

// A program chosen with "..." from a folder whose name has blanks starts as chosen.
void TestExternalLink::browsedProgramWithBlanksStarts() {
    QFETCH(QString, radio);
    const QString program = m_dir->filePath(QStringLiteral("program/my tools/send it.sh"));
    writeRecorder(program);
    const QString record = m_dir->filePath(QStringLiteral("program/my tools/args.txt"));
    ExternalLinkGroup *group = m_promotion->LinkGroup;
    group->findChild<QRadioButton *>(radio)->click();
    m_prompter->fileNames.enqueue(program);
    QTest::mouseClick(group->XP_Button1, Qt::LeftButton);
    // The stored path keeps its blanks. A send must still start the script rather than split it
    // into a program and arguments.
    QVERIFY(group->EdtPath->text().endsWith(QStringLiteral("my tools/send it.sh")));
    QTest::mouseClick(m_main->LabSend, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    // Empty output means no arguments. With no arguments the script still creates args.txt, just
    // empty.
    QCOMPARE(readAll(record), QString()); // started without arguments
    QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList());
}

void TestExternalLink::programThatCannotStartIsReported() {
    ExternalLinkGroup *group = m_promotion->LinkGroup;
    group->RadApplication->click();
    // A program under a folder that does not exist, plus one argument. The error must name the
    // program path.
    group->EdtPath->setText(m_dir->filePath(QStringLiteral("nowhere/send.sh")) + QStringLiteral(" -x"));
    QTest::mouseClick(m_main->LabSend, Qt::LeftButton);
    const QStringList errors = m_prompter->texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(m_dir->filePath(QStringLiteral("nowhere/send.sh"))), qPrintable(errors.first()));
}

void TestExternalLink::startupKeysAndStore_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("browseVisible");
    // Stored kinds 0, 1 and 2 check one radio each, while 3 or a missing value checks none. Only
    // the two program kinds show the browse button.
    QTest::newRow("0") << "0"
                       << "RadWebsite" << false;
    QTest::newRow("1") << "1"
                       << "RadApplication" << true;
    QTest::newRow("2") << "2"
                       << "RadSubApplication" << true;
    QTest::newRow("3") << "3"
                       << "" << false;
    QTest::newRow("missing") << ""
                             << "" << false;
}

void TestExternalLink::startupKeysAndStore() {
    QFETCH(QString, stored);
    QFETCH(QString, checked);
    QFETCH(bool, browseVisible);
    ExternalLinkGroup *group = m_promotion->LinkGroup;
    // Checking a radio beforehand shows that applying start-up settings replaces the earlier
    // choice.
    group->RadApplication->setChecked(true); // whatever was there before start-up is replaced
    group->ApplyStartupSettings(LinkKindFromText(stored), QStringLiteral("www.a.cn"));
    for (QRadioButton *radio : {group->RadWebsite, group->RadApplication, group->RadSubApplication}) {
        QCOMPARE(radio->isChecked(), radio->objectName() == checked);
    }
    QCOMPARE(group->XP_Button1->isVisibleTo(group), browseVisible);
    QCOMPARE(group->EdtPath->text(), QStringLiteral("www.a.cn"));

    // "设  置" stores the selection and the text; with nothing selected the kind is kept.
    m_ini->WriteString(SettingsKey::Path, SettingsKey::LinkKind, QStringLiteral("7"));
    group->EdtPath->setText(QStringLiteral("工具/发送.sh"));
    QTest::mouseClick(group->LabSetPath, Qt::LeftButton);
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList{"设置群发路径信息成功!"});
    QCOMPARE(m_ini->ReadString(SettingsKey::Path, SettingsKey::LinkKind), checked.isEmpty() ? "7" : stored);
    QCOMPARE(m_ini->ReadString(SettingsKey::Path, SettingsKey::LinkPath), QStringLiteral("工具/发送.sh"));
}

void TestExternalLink::changePictureKeepsItForNextStart_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("iconFolder");
    QTest::addColumn<QString>("skinName");
    // N3 changes the send picture from Icon1 and N4 the header picture from Icon2. The last column
    // is the picture's name in the skin folder.
    QTest::newRow("send") << "N3"
                          << "Icon1"
                          << "send.jpg";
    QTest::newRow("header") << "N4"
                            << "Icon2"
                            << "header.jpg";
}

void TestExternalLink::changePictureKeepsItForNextStart() {
    QFETCH(QString, action);
    QFETCH(QString, iconFolder);
    QFETCH(QString, skinName);
    const QString icons = m_dir->filePath(QStringLiteral("program/") + iconFolder);
    QDir().mkpath(icons);
    // The picture is read back from disk as the comparison value. A JPEG does not keep the exact
    // fill colour, so only the decoded file matches what the window shows.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QVERIFY(picture.save(icons + QStringLiteral("/green.jpg"), "JPG"));
    const QImage green(icons + QStringLiteral("/green.jpg"));
    QLabel *image = action == QLatin1String("N3") ? m_main->ImgSend : m_main->ImgHeader;

    QAction *change = action == QLatin1String("N3") ? m_promotion->N3 : m_promotion->N4;
    QCOMPARE(change->text(), QStringLiteral("更换图片"));

    change->trigger(); // cancelled: nothing changes
    QVERIFY(image->pixmap().toImage() != green);

    m_prompter->fileNames.enqueue(icons + QStringLiteral("/green.jpg"));
    change->trigger();
    // Both dialogs, the cancelled one and the answered one, start in the icon folder with a
    // trailing slash.
    QCOMPARE(m_prompter->texts(QStringLiteral("open")), QStringList({icons + "/", icons + "/"}));
    QCOMPARE(m_prompter->titles(QStringLiteral("open")), QStringList({"打开图像文件", "打开图像文件"}));
    QCOMPARE(image->pixmap().toImage(), green);

    // The next start loads the chosen picture from the image folder.
    TFrmMain next;
    QLabel *again = action == QLatin1String("N3") ? next.ImgSend : next.ImgHeader;
    QCOMPARE(again->pixmap().toImage(), green);
    // The change leaves no ".new" file beside the skin picture.
    QVERIFY(!QFile::exists(SkinFolder() + QLatin1Char('/') + skinName + QStringLiteral(".new")));
}

QTEST_MAIN(TestExternalLink)
#include "test_external_link.moc"
