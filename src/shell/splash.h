#pragma once

#include <QTimer>
#include <QWidget>

class QProgressBar;

// The splash window shown while the main window starts: one progress bar (0..30)
// that advances on a 200 ms timer while window messages are dispatched.
class TFrmLoading : public QWidget {
    Q_OBJECT
public:
    explicit TFrmLoading(QWidget *parent = nullptr);
    QProgressBar *ProgressBar1;
    QTimer *Timer1;

    // Showing the splash paints it at once: the start-up work that follows runs before the
    // event loop does, and the window would stay an empty strip until then.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();
};
