#include "retrieval/result_download.h"

#include <QNetworkProxy>
#include <QNetworkReply>

ResultDownload::ResultDownload(QObject *parent) : QObject(parent) {
    // Result files come straight from the service host.
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

ResultDownload::~ResultDownload() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

static bool SuccessStatus(QNetworkReply *reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

bool ResultDownload::Fetch(const QUrl &url, const QString &localPath, Completion done, QString *error) {
    auto fail = [error](const QString &text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    if (Busy()) {
        return fail(QStringLiteral("正在下载另一个文件,请等待其完成后再下载!"));
    }
    auto file = std::make_unique<QSaveFile>(localPath);
    if (!file->open(QIODevice::WriteOnly)) {
        return fail(file->errorString());
    }
    m_file = std::move(file);
    m_done = std::move(done);
    m_written = 0;
    m_writeFailed = false;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_stallMs);
    m_reply = m_manager.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &ResultDownload::ReadChunk);
    connect(m_reply, &QNetworkReply::finished, this, &ResultDownload::Finish);
    return true;
}

void ResultDownload::ReadChunk() {
    const QByteArray chunk = m_reply->readAll();
    if (!SuccessStatus(m_reply) || m_writeFailed) {
        return;
    }
    if (m_file->write(chunk) != chunk.size()) {
        m_writeFailed = true;
        m_reply->abort();
        return;
    }
    m_written += chunk.size();
    // Every arrival counts as progress (the reply's own progress signal is throttled).
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    Q_EMIT progress(m_written, announced.isValid() ? announced.toLongLong() : 0);
}

void ResultDownload::Finish() {
    QNetworkReply *reply = m_reply;
    if (!m_writeFailed && reply->bytesAvailable() > 0) {
        ReadChunk();
    }
    QString problem;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (m_writeFailed) {
        problem = m_file->errorString();
    } else if (reply->error() != QNetworkReply::NoError) {
        problem = reply->errorString();
    } else if (!SuccessStatus(reply)) {
        problem = QStringLiteral("HTTP %1 %2")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (announced.isValid() && announced.toLongLong() != m_written) {
        problem = QStringLiteral("接收的数据不完整(%1/%2字节)").arg(m_written).arg(announced.toLongLong());
    }
    if (problem.isEmpty() && !(m_file->flush() && m_file->commit())) {
        // flush() before commit(): a write the disk refuses can still sit in the buffer, and
        // commit() would then replace the chosen file with a short one and report success.
        problem = m_file->errorString();
    }
    if (!problem.isEmpty()) {
        m_file->cancelWriting();
    }
    reply->deleteLater();
    m_reply = nullptr;
    m_file.reset();
    // The transfer is over before its completion runs, so the completion may start the next.
    const Completion done = std::move(m_done);
    m_done = nullptr;
    if (done) {
        done(problem);
    }
}
