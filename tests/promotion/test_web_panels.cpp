/*
 * Tests WebPanel, a web view that runs a flatten script after each completed load. The script
 * clears the body margin and border and turns scrolling off; the panel then emits flattened and
 * runs the step set by SetAfterFlatten. It also tests PromotionPanel, which fills the main
 * window's two web panels on its first showing. LoopbackHttp serves the test pages locally and
 * records the requested paths. The helper evaluate blocks on a page script's asynchronous callback
 * so the tests can read the page's state.
 */
#include "common/web_panel.h"
#include "loopback_http.h"
#include "promotion/frm_qq.h"
#include "promotion/promotion_panel.h"
#include "scripted_prompter.h"
#include "shell/main_window.h"
#include "widgets/skin.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Gives the body a margin, a border and a 3000px tall child, so the flatten script has styles to
// undo and the page overflows the panel.
const QByteArray kPage = "<html><body style='margin: 25px; border: 3px solid red'>"
                         "<div style='height: 3000px'>notice</div></body></html>";

// Runs `script` in the view's page and returns its result.
QVariant evaluate(QWebEngineView *view, const QString &script) {
    QVariant result;
    bool done = false;
    // runJavaScript answers asynchronously; the callback copies the value and sets done, which
    // qWaitFor polls while it processes events.
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    // On timeout a fixed text comes back, which makes any following comparison fail instead of
    // hanging.
    if (!QTest::qWaitFor([&done] { return done; }, 20000)) {
        return QStringLiteral("no answer");
    }
    return result;
}

} // namespace

class TestWebPanels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void flattensEveryCompletedDocument();
    void failedLoadRunsNoStep();
    void panelDestroyedBeforeTheFlattenAnswer();
    void mainWindowPanels();
};

void TestWebPanels::flattensEveryCompletedDocument() {
    LoopbackHttp http;
    http.page("/a.html", kPage);
    http.page("/b.html", kPage);
    WebPanel panel(nullptr);
    panel.resize(400, 200);
    int steps = 0;
    panel.SetAfterFlatten([&steps] { ++steps; });
    QSignalSpy flattened(&panel, &WebPanel::flattened);

    for (const char *page : {"a.html", "b.html"}) {
        // The count is taken per page, so the second load must produce its own signal rather than
        // reuse the first.
        const int before = int(flattened.size());
        panel.Load(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(http.serverPort()).arg(QLatin1String(page))));
        QTRY_COMPARE_WITH_TIMEOUT(flattened.size(), before + 1, 30000);
        QCOMPARE(flattened.last().at(0).toBool(), true);
        const QStringList state =
            evaluate(panel.view(), QStringLiteral("[getComputedStyle(document.body).marginTop,"
                                                  " document.body.style.borderStyle,"
                                                  " document.body.getAttribute('scroll'),"
                                                  " document.documentElement.style.overflow].join('|')"))
                .toString()
                .split(QLatin1Char('|'));
        QCOMPARE(state, QStringList({"0px", "none", "no", "hidden"}));
    }
    // The step ran once for each completed document, not only for the first.
    QCOMPARE(steps, 2);
}

void TestWebPanels::failedLoadRunsNoStep() {
    // Listening and closing at once gives a local port that refuses connections, so the load
    // fails.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    WebPanel panel(nullptr);
    int steps = 0;
    panel.SetAfterFlatten([&steps] { ++steps; });
    QSignalSpy flattened(&panel, &WebPanel::flattened);
    panel.Load(QUrl(QStringLiteral("http://127.0.0.1:%1/x.jsp").arg(port)));
    QTRY_COMPARE_WITH_TIMEOUT(flattened.size(), 1, 30000);
    QCOMPARE(flattened.at(0).at(0).toBool(), false);
    QCOMPARE(steps, 0);
    // The panel stays empty: no error page of the browser's own.
    QCOMPARE(evaluate(panel.view(), QStringLiteral("document.body ? document.body.innerText : ''")).toString(),
             QString());
}

// The window closes right after its document completed, before the page answered the
// flatten script: the page answers from inside its destructor, while the panel around it
// is half torn down, and neither the step nor the signal may reach it.
void TestWebPanels::panelDestroyedBeforeTheFlattenAnswer() {
    LoopbackHttp http;
    http.page("/a.html", kPage);
    auto *panel = new WebPanel(nullptr);
    int steps = 0;
    int signals = 0;
    bool destroyed = false;
    panel->SetAfterFlatten([&steps] { ++steps; });
    QObject::connect(panel, &WebPanel::flattened, [&signals] { ++signals; });
    // Connected after the panel's own handler, which has sent the script when this runs.
    QObject::connect(panel->view(), &QWebEngineView::loadFinished, panel, [&destroyed, panel] {
        QMetaObject::invokeMethod(
            qApp,
            [&destroyed, panel] {
                delete panel;
                destroyed = true;
            },
            Qt::QueuedConnection);
    });
    panel->Load(QUrl(QStringLiteral("http://127.0.0.1:%1/a.html").arg(http.serverPort())));
    QTRY_VERIFY_WITH_TIMEOUT(destroyed, 30000);
    QCOMPARE(steps, 0);
    QCOMPARE(signals, 0);
}

void TestWebPanels::mainWindowPanels() {
    ScriptedPrompter prompter;
    LoopbackHttp http;
    http.page("/Zunta/magic.jsp", kPage);
    http.page("/Zunta/memo.jsp", kPage);
    TFrmMain main;
    MainContext &ctx = main.context();
    ctx.HttpPort = http.serverPort();
    PromotionPanel promotion(ctx, main);
    TFrmQQ qq(&main);
    promotion.FrmQQ = &qq;
    ctx.ShowWebPanels = [&promotion] { promotion.ShowWebPanels(); };
    // The advert panel starts hidden inside PanMain.
    QVERIFY(!main.PanAdvert->isVisibleTo(main.PanMain));

    main.show(); // the first showing starts both views
    QTRY_VERIFY_WITH_TIMEOUT(main.PanAdvert->isVisibleTo(main.PanMain), 30000);
    // Showing also brings up the FrmQQ dialog once, which the prompter records.
    QTRY_COMPARE_WITH_TIMEOUT(prompter.texts(QStringLiteral("dialog")), QStringList({"FrmQQ"}), 30000);
    QCOMPARE(promotion.MagicWeb->view()->url().path(), QStringLiteral("/Zunta/magic.jsp"));
    QCOMPARE(promotion.MemoWeb->view()->url().path(), QStringLiteral("/Zunta/memo.jsp"));
    QVERIFY(http.requested.contains("/Zunta/memo.jsp"));

    // A second showing loads nothing again.
    main.hide();
    main.show();
    QTest::qWait(0);
    // The count stays at 1 because the hide and show pair must not reload memo.jsp; qWait(0) lets
    // pending events run first.
    QCOMPARE(http.requested.count("/Zunta/memo.jsp"), 1);
}

QTEST_MAIN(TestWebPanels)
#include "test_web_panels.moc"
