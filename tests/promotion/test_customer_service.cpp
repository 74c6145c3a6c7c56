/*
 * Checks two small promotion windows while a ScriptedPrompter records their messages. TFrmQQ opens
 * links through its replaceable OpenUrl callback, so the test captures URLs instead of starting a
 * browser. Its rows cover a set SupportMessengerId, which gives a contact line and one opened
 * link, and an empty one, which gives a notice and no link. TFrmHelp is checked for its size,
 * title and closing label.
 */
#include "promotion/frm_help.h"
#include "promotion/frm_qq.h"
#include "scripted_prompter.h"
#include "widgets/skin.h"

#include <QLabel>
#include <QtTest>

class TestCustomerService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set once from the build-time ND_SKIN_DIR, before any window loads its pictures.
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void window_data();
    void window();
    void helpWindow();
};

void TestCustomerService::window_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("contactLine");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("message");
    QTest::newRow("number") << "800012345"
                            << "QQ:800012345"
                            << "http://wpa.qq.com/msgrd?v=3&uin=800012345&site=qq&menu=yes"
                            << "";
    QTest::newRow("no number") << ""
                               << "客服暂不在线,请电话联系.谢谢!"
                               << ""
                               << "请电话联系客服!";
}

void TestCustomerService::window() {
    QFETCH(QString, id);
    QFETCH(QString, contactLine);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    ScriptedPrompter prompter;
    TFrmQQ qq;
    QList<QUrl> urls;
    // Records the URL and reports it as opened.
    qq.OpenUrl = [&urls](const QUrl &url) {
        urls << url;
        return true;
    };
    // Showing once with a stale id, then hiding, shows that Label2 is rebuilt on the later showing
    // rather than kept.
    qq.SupportMessengerId = QStringLiteral("stale");
    qq.show();
    qq.hide();
    qq.SupportMessengerId = id;
    qq.show(); // the contact line is set on every showing
    QCOMPARE(qq.size(), QSize(340, 106));
    QCOMPARE(qq.Label1->text(), QStringLiteral("如需咨询或帮助，请联系在线客服"));
    QCOMPARE(qq.Label2->text(), contactLine);
    QCOMPARE(qq.Label3->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(qq.Label4->cursor().shape(), Qt::PointingHandCursor);

    // Label3 starts the chat, or shows the notice when there is no id. Label4 closes the window.
    QTest::mouseClick(qq.Label3, Qt::LeftButton);
    QCOMPARE(urls.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty()) {
        QCOMPARE(urls.first().toString(), opened);
    }
    QCOMPARE(prompter.texts(QStringLiteral("information")), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(qq.isVisible()); // the chat leaves the window open
    QTest::mouseClick(qq.Label4, Qt::LeftButton);
    QVERIFY(!qq.isVisible());
}

void TestCustomerService::helpWindow() {
    ScriptedPrompter prompter;
    TFrmHelp help;
    help.show();
    QCOMPARE(help.size(), QSize(180, 462));
    QCOMPARE(help.LabTitle->text(), QStringLiteral("帮助中心"));
    // Press and release are sent separately. The test expects the window to be hidden after the
    // release.
    QTest::mousePress(help.LabClose, Qt::LeftButton);
    QTest::mouseRelease(help.LabClose, Qt::LeftButton);
    QVERIFY(!help.isVisible());
}

QTEST_MAIN(TestCustomerService)
#include "test_customer_service.moc"
