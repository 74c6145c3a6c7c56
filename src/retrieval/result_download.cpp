#include "retrieval/result_download.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSaveFile>

ResultDownload::ResultDownload(QObject *parent) : QObject(parent) {
    // Result files come straight from the service host.
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

static bool SuccessStatus(QNetworkReply *reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

bool ResultDownload::Fetch(const QUrl &url, const QString &localPath, QString *error) {
    auto fail = [error](const QString &text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    if (m_busy) {
        return fail(QStringLiteral("正在下载另一个文件,请等待其完成后再下载!"));
    }
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(file.errorString());
    }
    m_busy = true;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_stallMs);
    QNetworkReply *reply = m_manager.get(request);
    qint64 written = 0;
    bool writeFailed = false;
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        const QByteArray chunk = reply->readAll();
        if (!SuccessStatus(reply) || writeFailed) {
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
            return;
        }
        written += chunk.size();
        // Every arrival counts as progress (the reply's own progress signal is throttled).
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        Q_EMIT progress(written, announced.isValid() ? announced.toLongLong() : 0);
    });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        loop.exec();
    }
    const QByteArray rest = reply->readAll();
    if (SuccessStatus(reply) && !writeFailed && !rest.isEmpty()) {
        writeFailed = file.write(rest) != rest.size();
        written += rest.size();
    }

    QString problem;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (writeFailed) {
        problem = file.errorString();
    } else if (reply->error() != QNetworkReply::NoError) {
        problem = reply->errorString();
    } else if (!SuccessStatus(reply)) {
        problem = QStringLiteral("HTTP %1 %2")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (announced.isValid() && announced.toLongLong() != written) {
        problem = QStringLiteral("接收的数据不完整(%1/%2字节)").arg(written).arg(announced.toLongLong());
    }
    reply->deleteLater();
    m_busy = false;
    if (!problem.isEmpty()) {
        file.cancelWriting();
        return fail(problem);
    }
    // flush() before commit(): a write the disk refuses can still sit in the buffer, and
    // commit() would then replace the chosen file with a short one and report success.
    if (!file.flush() || !file.commit()) {
        return fail(file.errorString());
    }
    return true;
}
