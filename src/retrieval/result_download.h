#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

// The HTTP client of result files: one transfer at a time, the body streamed into a
// temporary file beside the target that replaces the target only when the whole body
// arrived with a success status. An error status (404, 500, ...), a connection that
// breaks off, a body shorter than announced, a stalled transfer or a write error is a
// failed transfer: the target keeps whatever it held before.
class ResultDownload : public QObject {
    Q_OBJECT
public:
    explicit ResultDownload(QObject *parent = nullptr);

    // Fetches `url` into `localPath`, waiting for the end while window messages keep
    // being dispatched. False with `*error` set when the transfer failed or another one
    // is still running.
    bool Fetch(const QUrl &url, const QString &localPath, QString *error);
    bool Busy() const { return m_busy; }
    // A transfer that receives nothing for this long fails.
    void SetStallTimeout(int ms) { m_stallMs = ms; }

Q_SIGNALS:
    // Bytes of the body received so far and the total the server announced.
    void progress(qint64 received, qint64 total);

private:
    QNetworkAccessManager m_manager;
    bool m_busy = false;
    int m_stallMs = 30000;
};
