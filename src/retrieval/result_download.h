#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The HTTP client of result files: one transfer at a time, the body streamed into a
// temporary file beside the target that replaces the target only when the whole body
// arrived with a success status. An error status (404, 500, ...), a connection that
// breaks off, a body shorter than announced, a stalled transfer or a write error is a
// failed transfer: the target keeps whatever it held before.
//
// Transfers are asynchronous: Fetch() returns at once and the completion step runs from
// the event loop when the transfer has ended, so no reaction waits inside a loop of its
// own while the service's replies keep arriving.
class ResultDownload : public QObject {
    Q_OBJECT
public:
    // Called once per started transfer: an empty error means the file is complete.
    using Completion = std::function<void(const QString &error)>;

    explicit ResultDownload(QObject *parent = nullptr);
    ~ResultDownload() override;

    // Starts fetching `url` into `localPath`; `done` runs when it has ended. False with
    // `*error` set (and `done` never called) when the transfer cannot start: another one
    // is running, or the target cannot be written.
    bool Fetch(const QUrl &url, const QString &localPath, Completion done, QString *error);
    bool Busy() const { return m_reply != nullptr; }
    // A transfer that receives nothing for this long fails.
    void SetStallTimeout(int ms) { m_stallMs = ms; }

Q_SIGNALS:
    // Bytes of the body received so far and the total the server announced.
    void progress(qint64 received, qint64 total);

private:
    void ReadChunk();
    void Finish();

    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    Completion m_done;
    qint64 m_written = 0;
    bool m_writeFailed = false;
    int m_stallMs = 30000;
};
