#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QWebEngineView;

// Flattens the document shown in `view` so that it fills the view without scroll
// bars, border or margin: the body's scroll attribute "no", its style's border
// "none" and margin "0px", and the root element's overflow hidden (Chromium does not
// honour the scroll attribute). `done` runs once the page has applied it.
void FlattenWebPage(QWebEngineView *view, std::function<void()> done = {});

// An embedded web view that flattens every document it completes (unless told to show
// pages as served) and then runs the owner's step. The view itself is created on first
// use, so a window that never loads a page starts no browser engine.
class WebPanel : public QWidget {
    Q_OBJECT
public:
    explicit WebPanel(QWidget *parent);

    void Load(const QUrl &url);
    QWebEngineView *view();
    // Runs after every flattened document (not after a failed load).
    void SetAfterFlatten(std::function<void()> step);
    // Whether completed documents are flattened (the default). Off: a page keeps its own
    // scroll bars, border and margin, and the step runs right after its load.
    void SetFlatten(bool on) { m_flatten = on; }

Q_SIGNALS:
    // After each completed load: true once the page is flattened (if it is to be) and the
    // step has run, false for a load that failed.
    void flattened(bool ok);

private:
    void DocumentComplete(bool ok);

    QWebEngineView *m_view = nullptr;
    std::function<void()> m_afterFlatten;
    bool m_flatten = true;
};
