#include "common/gbk.h"
#include "common/text_utils.h"
#include "scripted_prompter.h"
#include "widgets/chinese_qt.h"
#include "widgets/message_pump.h"
#include "widgets/prompter.h"

#include <QElapsedTimer>
#include <QFileIconProvider>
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
};

void TestCommon::splitText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("trailing separator") << "a#b#" << "#" << QStringList{"a", "b", ""};
    QTest::newRow("empty text") << "" << ";" << QStringList{""};
    QTest::newRow("no separator") << "abc" << "#" << QStringList{"abc"};
    QTest::newRow("whole text trimmed, pieces not") << " \t a ; b \r\n" << ";" << QStringList{"a ", " b"};
    QTest::newRow("two in a row") << "135;;139" << ";" << QStringList{"135", "", "139"};
    QTest::newRow("reply") << "login;ok;x;" << ";" << QStringList{"login", "ok", "x", ""};
    QTest::newRow("multi-char separator") << "1--2" << "--" << QStringList{"1", "2"};
    QTest::newRow("only separator") << ";" << ";" << QStringList{"", ""};
}

void TestCommon::splitText() {
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitText(text, sep), pieces);
}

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
    QVERIFY(bytes.size() < text.toUtf8().size()); // two bytes per Chinese character
    QCOMPARE(Gbk::decode(bytes), text);
    QCOMPARE(Gbk::decode("13800138000"), QStringLiteral("13800138000"));
}

void TestCommon::gbkKnownBytes() {
    // "中文" in code page 936 is D6 D0 CE C4.
    QCOMPARE(Gbk::encode(QStringLiteral("中文")), QByteArray("\xD6\xD0\xCE\xC4"));
    QCOMPARE(Gbk::decode(QByteArray("\xB1\xB1\xBE\xA9")), QStringLiteral("北京"));
}

void TestCommon::gbkInvalidInput() {
    // A truncated double-byte character and an unencodable character never throw
    // away the rest of the text.
    const QString decoded = Gbk::decode(QByteArray("ab\xD6"));
    QVERIFY(decoded.startsWith(QStringLiteral("ab")));
    QCOMPARE(Gbk::encode(QStringLiteral("a😀b")), QByteArray("a?b"));
}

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
    ScriptedPrompter prompter;
    prompter.answers.enqueue(true);
    QVERIFY(Popup::Ask(nullptr, QStringLiteral("确定退出系统吗？")));
    QVERIFY(!Popup::Ask(nullptr, QStringLiteral("again"))); // unqueued: No
    Popup::Info(nullptr, QStringLiteral("完成"));
    QCOMPARE(prompter.texts(QStringLiteral("question")),
             (QStringList{QStringLiteral("确定退出系统吗？"), QStringLiteral("again")}));
    QCOMPARE(prompter.last(), QStringLiteral("完成"));
}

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
    if (ok) {
        QCOMPARE(v, value);
    }
}

// Qt's own dialog texts are Chinese whatever the machine's locale (the tests run in C.UTF-8).
void TestCommon::qtDialogsSpeakChinese() {
    UseChineseForQt();
    QTemporaryDir dir;
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("文件夹"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("打开(&O)"));
    QCOMPARE(QLocale().monthName(12, QLocale::LongFormat), QStringLiteral("十二月"));
    QLocale::setDefault(QLocale::c());
}

QTEST_MAIN(TestCommon)
#include "test_common.moc"
