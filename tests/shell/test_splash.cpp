#include "shell/splash.h"

#include <QProgressBar>
#include <QtTest>

// The splash comes up while the main window is built, before the event loop runs: showing
// it must paint it there and then, or the user sees an empty strip until start-up ends.
class TestSplash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paintedWhenShown();
};

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TestSplash::paintedWhenShown() {
    TFrmLoading splash;
    PaintCounter counter;
    splash.ProgressBar1->installEventFilter(&counter);
    splash.show();
    // No event loop has run since show(): what was painted was painted by showing.
    QVERIFY(counter.paints > 0);
    QVERIFY(splash.isVisible());
    QVERIFY(splash.windowHandle()->isExposed());
}

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
