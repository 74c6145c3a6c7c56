/*
 * Tests the shared helpers: text splitting, zero padding, the GBK codec, strict integer parsing,
 * file name cleaning, the event-pumping delay, the prompter, Chinese Qt texts and skinned buttons.
 * Each slot ending in _data supplies rows that QtTest feeds to the slot of the same name through
 * QFETCH. The dialog tests cannot act after the modal call, because that call blocks, so a QTimer
 * polls QApplication::activeModalWidget from inside the dialog's own event loop and steps through
 * the dialogs. UseChineseForQt changes the process-wide default locale, so the tests that call it
 * set it back to C before returning.
 */
#include "common/gbk.h"
#include "common/text_utils.h"
#include "scripted_prompter.h"
#include "widgets/chinese_qt.h"
#include "widgets/message_pump.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestCommon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitText_data();
    void splitText();
    void zeroPad4_data();
    void zeroPad4();
    void gbkRoundTrip();
    void gbkKnownBytes();
    void gbkInvalidInput();
    void delayDispatchesEvents();
    void scriptedPrompterRecordsAndAnswers();
    void strictInt_data();
    void strictInt();
    void qtDialogsSpeakChinese();
    void safeFileName_data();
    void safeFileName();
    void saveDialogAsksAboutCompletedName_data();
    void saveDialogAsksAboutCompletedName();
    void scriptedSaveDialogCompletesName();
    void skinButtonIgnoresDisabledPanel();
};

// In every row the whole text is trimmed before splitting, the pieces are not trimmed, and empty
// pieces are kept, so n separators give n+1 pieces; for example, "a#b#" gives three pieces and the
// last one is empty.
void TestCommon::splitText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("trailing separator") << "a#b#" << "#" << QStringList{"a", "b", ""};
    QTest::newRow("empty text") << "" << ";" << QStringList{""};
    QTest::newRow("no separator") << "abc" << "#" << QStringList{"abc"};
    // " \t a ; b \r\n" trims to "a ; b", and splitting that at ";" leaves "a " and " b" with their
    // inner blanks.
    QTest::newRow("whole text trimmed, pieces not") << " \t a ; b \r\n" << ";" << QStringList{"a ", " b"};
    QTest::newRow("two in a row") << "135;;139" << ";" << QStringList{"135", "", "139"};
    QTest::newRow("reply") << "login;ok;x;" << ";" << QStringList{"login", "ok", "x", ""};
    QTest::newRow("multi-char separator") << "1--2" << "--" << QStringList{"1", "2"};
    // A lone separator gives two empty pieces, while the empty text gives one.
    QTest::newRow("only separator") << ";" << ";" << QStringList{"", ""};
}

void TestCommon::splitText() {
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitText(text, sep), pieces);
}

// ZeroPad4 pads on the left up to four digits and never cuts: 7 becomes "0007", and 12345 keeps
// all five digits.
void TestCommon::zeroPad4_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0000";
    QTest::newRow("7") << 7 << "0007";
    QTest::newRow("10") << 10 << "0010";
    QTest::newRow("123") << 123 << "0123";
    QTest::newRow("1000") << 1000 << "1000";
    QTest::newRow("9999") << 9999 << "9999";
    QTest::newRow("12345 not cut") << 12345 << "12345";
}

void TestCommon::zeroPad4() {
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(ZeroPad4(n), text);
}

void TestCommon::gbkRoundTrip() {
    const QString text = QStringLiteral("北京#北京 移动 13800138000 归属地分析");
    const QByteArray bytes = Gbk::encode(text);
    // UTF-8 needs three bytes for each of these characters, so the GBK form must come out shorter.
    QVERIFY(bytes.size() < text.toUtf8().size()); // two bytes per Chinese character
    QCOMPARE(Gbk::decode(bytes), text);
    // Plain ASCII bytes decode to themselves.
    QCOMPARE(Gbk::decode("13800138000"), QStringLiteral("13800138000"));
}

void TestCommon::gbkKnownBytes() {
    // "中文" in code page 936 is D6 D0 CE C4.
    QCOMPARE(Gbk::encode(QStringLiteral("中文")), QByteArray("\xD6\xD0\xCE\xC4"));
    // The decode direction is checked against a fixed four-byte sequence.
    QCOMPARE(Gbk::decode(QByteArray("\xB1\xB1\xBE\xA9")), QStringLiteral("北京"));
}

void TestCommon::gbkInvalidInput() {
    // A truncated double-byte character and an unencodable character never throw
    // away the rest of the text.
    const QString decoded = Gbk::decode(QByteArray("ab\xD6"));
    // Only the prefix is checked, so whatever the decoder emits for the dangling lead byte is left
    // open.
    QVERIFY(decoded.startsWith(QStringLiteral("ab")));
    // The emoji is a surrogate pair in QString, yet it becomes a single "?" and the characters on
    // both sides survive.
    QCOMPARE(Gbk::encode(QStringLiteral("a😀b")), QByteArray("a?b"));
}

// DelayWithMessages must keep dispatching events: a 10 ms timer started before the call has to
// fire at least three times during the 120 ms wait, which a plain sleep would not allow.
void TestCommon::delayDispatchesEvents() {
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    DelayWithMessages(120);
    QVERIFY(clock.elapsed() > 120);
    QVERIFY(ticks >= 3);
}

void TestCommon::scriptedPrompterRecordsAndAnswers() {
    // While this ScriptedPrompter exists, Popup calls are answered from its queues and recorded,
    // so no box opens.
    ScriptedPrompter prompter;
    prompter.answers.enqueue(true);
    QVERIFY(Popup::Ask(nullptr, QStringLiteral("确定退出系统吗？")));
    // With the answer queue empty, Ask returns false.
    QVERIFY(!Popup::Ask(nullptr, QStringLiteral("again"))); // unqueued: No
    Popup::Info(nullptr, QStringLiteral("完成"));
    // texts("question") lists the Ask texts in call order, while last() gives the latest text of
    // any kind, here the Info one.
    QCOMPARE(prompter.texts(QStringLiteral("question")),
             (QStringList{QStringLiteral("确定退出系统吗？"), QStringLiteral("again")}));
    QCOMPARE(prompter.last(), QStringLiteral("完成"));
}

// Only an optional sign followed by ASCII digits that fill the whole string is accepted; leading
// blanks, full-width digits and a bare sign fail.
void TestCommon::strictInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "120000" << true << qint64(120000);
    QTest::newRow("negative") << "-5" << true << qint64(-5);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blank") << " 5" << false << qint64(0);
    QTest::newRow("decimal") << "1.5" << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    // The explicit length of 5 keeps the NUL and the characters after it in the QString, so
    // stopping at the NUL and accepting "8" would fail this row.
    QTest::newRow("NUL inside") << QStringView(u"8\0abc", 5).toString() << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("plus sign") << "+7" << true << qint64(7);
    QTest::newRow("wide digits") << QStringLiteral("１２") << false << qint64(0);
}

void TestCommon::strictInt() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    qint64 v = 0;
    QCOMPARE(ParseStrictInt(text, &v), ok);
    // The value is compared only on success; the 0 in the failing rows is never checked.
    if (ok) {
        QCOMPARE(v, value);
    }
}

// Qt's own dialog texts are Chinese whatever the machine's locale (the tests run in C.UTF-8).
void TestCommon::qtDialogsSpeakChinese() {
    // After this call, translations come back in Chinese and QLocale() is Chinese, which the line
    // that ends the test undoes for the tests that follow.
    UseChineseForQt();
    QTemporaryDir dir;
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("文件夹"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("打开(&O)"));
    QCOMPARE(QLocale().monthName(12, QLocale::LongFormat), QStringLiteral("十二月"));
    QLocale::setDefault(QLocale::c());
}

// Names the service proposes become bare names: the dialog's folder is never left.
void TestCommon::safeFileName_data() {
    // The rows expect only the last path component, split on both "/" and "\", with no suffix
    // added. Leading dots and blanks, trailing blanks, control characters and the right-to-left
    // override are dropped, and runs of dots shrink to one. An empty result means no usable name.
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "ex1_gd_yd.txt" << "ex1_gd_yd.txt";
    QTest::newRow("no suffix added") << "result" << "result";
    QTest::newRow("climbs into autostart")
        << "bob_2024010203040505/../../../../.config/autostart/evil.txt.desktop" << "evil.txt.desktop";
    QTest::newRow("backslashes") << "..\\..\\x.txt" << "x.txt";
    QTest::newRow("mixed separators") << "a\\b/c\\d.txt" << "d.txt";
    QTest::newRow("dots only") << ".." << "";
    QTest::newRow("ends in separator") << "dir/" << "";
    QTest::newRow("hidden file") << ".bashrc" << "bashrc";
    QTest::newRow("dot runs") << "a...b..txt" << "a.b.txt";
    // The escape byte goes but the "[1m" after it stays; tab, CR, LF and DEL are removed as well.
    QTest::newRow("control characters") << QStringLiteral("a\x01" "b\tc\r\n\x1b[1m\x7f.txt") << "abc[1m.txt";
    QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Etxt.desktop") << "eviltxt.desktop";
    // The blanks and the dot at the front go, as do the trailing blanks, but the inner " .txt"
    // stays.
    QTest::newRow("blanks around") << "  . x y .txt  " << "x y .txt";
    QTest::newRow("chinese kept") << QStringLiteral("号码/结果 北京.txt") << QStringLiteral("结果 北京.txt");
}

void TestCommon::safeFileName() {
    QFETCH(QString, proposed);
    QFETCH(QString, name);
    QCOMPARE(SafeFileName(proposed), name);
}

// The real save dialog, given the program's rule for the file it writes: the user types
// "x" where x.txt exists, and the question is about x.txt; No keeps the dialog open and the
// file as it was.
void TestCommon::saveDialogAsksAboutCompletedName_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestCommon::saveDialogAsksAboutCompletedName() {
    QFETCH(bool, replace);
    UseChineseForQt();
    // After Popup::install(nullptr) the modal widget the driver finds is a real QFileDialog, which
    // it then operates.
    Popup::install(nullptr);
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("x.txt"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("13900000000\r\n");
    file.close();
    QString asked;
    bool dialogOpenAfterNo = false;
    // step moves from 0 to 3 so that each stage acts only once, however many times the 20 ms timer
    // fires while SaveFile blocks.
    int step = 0;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (step == 0) {
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                // Only "x" is typed, so the completion rule has to add ".txt" before the dialog
                // sees that the file exists.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("x"));
                step = 1;
                // As the 保存 button does: from the event loop, so this timer ticks on inside
                // the question's own loop.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        } else if (step == 1) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                asked = box->text();
                step = 2;
                // Clicking a button ends the question box. After No the file dialog should still
                // be the modal widget, which step 2 looks for.
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        } else if (step == 2) {
            // After Yes the dialog has already closed, so this branch never matches and
            // dialogOpenAfterNo stays false.
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                dialogOpenAfterNo = true;
                step = 3;
                dialog->reject();
            }
        }
    });
    driver.start(20);
    const QString chosen = Popup::SaveFile(nullptr, dir.path(), QStringLiteral("号码文件(*.txt)"),
                                           QStringLiteral("保存号码文件"), [](const QString &name) {
                                               // "x" has no ".txt", so it becomes "x.txt", which
                                               // exists and brings up the overwrite question.
                                               return name.contains(QStringLiteral(".txt")) ? name
                                                                                            : name + QStringLiteral(".txt");
                                           });
    driver.stop();
    // The question must name the completed "x.txt", not the typed "x".
    QCOMPARE(asked, Popup::OverwriteQuestion(QStringLiteral("x.txt")));
    if (replace) {
        QCOMPARE(chosen, existing);
    } else {
        // After No the driver rejects the dialog, so SaveFile returns an empty string.
        QVERIFY(chosen.isEmpty());
        QVERIFY(dialogOpenAfterNo);
    }
    // Choosing a name never writes the file: its content is unchanged whichever answer was given.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("13900000000\r\n"));
    QLocale::setDefault(QLocale::c());
}

// The scripted dialog models the same: the completed name is returned, and an existing
// one is asked about; No takes the next queued name.
void TestCommon::scriptedSaveDialogCompletesName() {
    QTemporaryDir dir;
    // An empty x.txt makes the first completed name collide with an existing file.
    QFile(dir.filePath(QStringLiteral("x.txt"))).open(QIODevice::WriteOnly);
    ScriptedPrompter prompter;
    const auto addTxt = [](const QString &name) { return name + QStringLiteral(".txt"); };
    // The queued names stand for what the user types, taken in order. The queued false answers the
    // question about x.txt with No, so the next name, y, is completed to y.txt and returned.
    prompter.fileNames << dir.filePath(QStringLiteral("x")) << dir.filePath(QStringLiteral("y"));
    prompter.answers.enqueue(false);
    QCOMPARE(Popup::SaveFile(nullptr, dir.path(), {}, {}, addTxt), dir.filePath(QStringLiteral("y.txt")));
    QCOMPARE(prompter.texts(QStringLiteral("question")), QStringList{Popup::OverwriteQuestion("x.txt")});
    // Without a rule the name comes back as typed.
    prompter.fileNames << dir.filePath(QStringLiteral("x"));
    // The path x itself does not exist; only x.txt does.
    QCOMPARE(Popup::SaveFile(nullptr, dir.path()), dir.filePath(QStringLiteral("x")));
}

// Real mouse events on a skinned button whose panel is disabled: nothing happens.
void TestCommon::skinButtonIgnoresDisabledPanel() {
    // The button is made of two labels, hit() and caption(), and both are clicked to check that
    // each one reacts.
    QWidget window;
    window.resize(200, 100);
    auto *panel = new QWidget(&window);
    panel->setGeometry(0, 0, 200, 100);
    SkinPictures none;
    SkinButton *button = SkinButton::create(panel, QStringLiteral("Apply"), QStringLiteral("开始下载"),
                                            QRect(10, 10, 96, 28), none);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(button, &SkinButton::clicked);
    QSignalSpy released(button, &SkinButton::released);
    // In the first pass the panel is disabled and the hit label enabled; in the second pass it is
    // the other way round. Clicks on either label must emit nothing in both passes.
    for (bool panelDisabled : {true, false}) {
        panel->setEnabled(!panelDisabled);
        button->hit()->setEnabled(panelDisabled); // the button itself enabled, its panel not; then the reverse
        for (QLabel *label : {button->hit(), button->caption()}) {
            QTest::mouseClick(label, Qt::LeftButton);
        }
        // A press taken while enabled does not become a click once disabled.
        button->hit()->setEnabled(true);
        panel->setEnabled(true);
        // The press comes while everything is enabled, and the panel or the hit label is disabled
        // before the release, which must emit neither released nor clicked.
        QTest::mousePress(button->hit(), Qt::LeftButton);
        (panelDisabled ? panel : static_cast<QWidget *>(button->hit()))->setEnabled(false);
        QTest::mouseRelease(button->hit(), Qt::LeftButton);
    }
    // The spies count over both passes together.
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(released.count(), 0);
    panel->setEnabled(true);
    button->hit()->setEnabled(true);
    QTest::mouseClick(button->hit(), Qt::LeftButton);
    QTest::mouseClick(button->caption(), Qt::LeftButton);
    // With the panel and the label enabled, one click on each label counts, which gives two.
    QCOMPARE(clicked.count(), 2);
}

QTEST_MAIN(TestCommon)
#include "test_common.moc"
