#pragma once

#include <QCheckBox>
#include <QMouseEvent>

// A check box that reports a mouse button released over it, after the box has taken
// the click: the dialogs couple their boxes on this event, so toggling a box with
// the keyboard leaves the other boxes as they were.
class MouseUpCheckBox : public QCheckBox {
    Q_OBJECT
public:
    MouseUpCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {}

Q_SIGNALS:
    void mouseUp();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        QCheckBox::mouseReleaseEvent(event);
        if (rect().contains(event->position().toPoint())) {
            Q_EMIT mouseUp();
        }
    }
};
