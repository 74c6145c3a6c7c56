#include "common/web_panel.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const char *const kFlattenScript = R"js((function () {
    var body = document.body;
    if (body) {
        body.scroll = 'no';
        body.setAttribute('scroll', 'no');
        body.style.border = 'none';
        body.style.margin = '0px';
    }
    if (document.documentElement) {
        document.documentElement.style.overflow = 'hidden';
    }
    return true;
})())js";

} // namespace

void FlattenWebPage(QWebEngineView *view, std::function<void()> done) {
    QPointer<QWebEngineView> guard(view);
    view->page()->runJavaScript(QString::fromLatin1(kFlattenScript), [guard, done](const QVariant &applied) {
        // A page destroyed before the script ran answers it with no value, from inside its
        // destructor: the view and the panel around it are half torn down then (their
        // guards are not cleared yet), so nothing may run.
        if (applied.isValid() && guard && done) {
            done();
        }
    });
}

WebPanel::WebPanel(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QWebEngineView *WebPanel::view() {
    if (!m_view) {
        m_view = new QWebEngineView(this);
        m_view->setObjectName(objectName().isEmpty() ? QStringLiteral("WebView")
                                                     : objectName() + QStringLiteral("View"));
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        // A page that does not load leaves the panel empty. Chromium's own error page
        // would show English text in the panel, and its sandboxed page process, which
        // can open no file, would print "Fontconfig error: Cannot load default config
        // file" while drawing it.
        m_view->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        layout()->addWidget(m_view);
        connect(m_view, &QWebEngineView::loadFinished, this, &WebPanel::DocumentComplete);
    }
    return m_view;
}

void WebPanel::Load(const QUrl &url) {
    view()->load(url);
}

void WebPanel::SetAfterFlatten(std::function<void()> step) {
    m_afterFlatten = std::move(step);
}

void WebPanel::DocumentComplete(bool ok) {
    if (!ok) {
        Q_EMIT flattened(false);
        return;
    }
    QPointer<WebPanel> self(this);
    auto finish = [self] {
        if (!self) {
            return;
        }
        if (self->m_afterFlatten) {
            self->m_afterFlatten();
        }
        if (self) {
            Q_EMIT self->flattened(true);
        }
    };
    if (!m_flatten) {
        finish();
        return;
    }
    FlattenWebPage(m_view, finish);
}
