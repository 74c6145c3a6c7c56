#include "shell/splash.h"

#include "widgets/skin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QThread>
#include <QWindow>

TFrmLoading::TFrmLoading(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("TFrmLoading"));
    setFixedSize(462, 29);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(0, 0, 462, 29);
    ProgressBar1->setRange(0, 30);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TFrmLoading::Timer1Timer);
    CenterOnScreen(this);
}

void TFrmLoading::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    Timer1->start();
}

void TFrmLoading::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (!visible) {
        return;
    }
    // The window system maps the window a moment after it is shown; what is painted
    // before that is lost. Wait for it (briefly: a window system that never says so
    // must not hold up the start), then paint.
    const QWindow *window = windowHandle();
    QElapsedTimer waited;
    waited.start();
    while (window && !window->isExposed() && waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(2);
    }
    repaint();
}

void TFrmLoading::Timer1Timer() { ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, 30)); }
