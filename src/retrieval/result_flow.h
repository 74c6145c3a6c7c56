#pragma once

#include "retrieval/result_download.h"

#include <QObject>
#include <QString>

#include <functional>

class ExtractionPage;
class MainContext;
class QLabel;
class QProgressBar;
class QTableWidget;
class SegmentCheckPage;
class ServiceLink;

// How every retrieval result reaches the user: the "filename" reply (save dialog, the
// download with one retry), the "empty" reply, progress and completion on the three
// pages, the re-download button, and the re-download of an earlier purchase from the
// detail grid.
class ResultFlow : public QObject {
    Q_OBJECT
public:
    ResultFlow(MainContext &ctx, ServiceLink &link, SegmentCheckPage &check, ExtractionPage &extraction);

    // The detail page: a double click in its grid fetches a history file again, and its
    // status line and progress bar follow every transfer beside the other two pages'.
    void AttachDetailPage(QTableWidget *grid, QLabel *status, QProgressBar *progress);
    // The wait before the one automatic retry (5000 ms).
    void SetRetryDelay(int ms) { m_retryDelayMs = ms; }

    // Starts fetching `url` into the local body file of `chosenName`. The completion steps
    // follow a successful transfer; `onFailure` gets the reason of a failed one (also when
    // it could not start).
    void StartResultDownload(const QString &chosenName, const QString &url,
                             const std::function<void(const QString &)> &onFailure);
    void FilenameReply(const QStringList &fields);
    void EmptyReply(const QStringList &fields);
    void ShowTransferProgress(qint64 received, qint64 total);
    // The completion steps of a transfer whose request announced `count` numbers.
    void TransferDone(const QString &count);
    // Whether a result is being saved or downloaded: its save dialog is open, its transfer
    // runs, or its retry waits. Another result cannot be taken meanwhile.
    bool ResultPending() const;
    void LabReloadClick();
    void StringGrid3DblClick();

    QString ResultCount;
    QString ResultFilePath;
    ResultDownload *NMHTTP1;

private:
    // The transfer of a "filename" reply's result: after a failure one more try follows
    // the retry delay, and a second failure is shown on the pages.
    void FetchResult(const QString &chosenName, const QString &url, bool retried);
    void Trace(const QString &text);
    QList<QLabel *> StatusLabels(); // Label28, Label44, Label47
    QList<QProgressBar *> ProgressBars();
    void SetStatus(const QList<QLabel *> &labels, const QString &text, bool show = true);
    // Shows why a second transfer cannot start now; true when one is running.
    bool RefuseWhileBusy();
    void ShowBusyFailure(const QList<QLabel *> &labels);

    MainContext &m_ctx;
    ServiceLink &m_link;
    SegmentCheckPage &m_check;
    ExtractionPage &m_extraction;
    QTableWidget *m_detailGrid = nullptr;
    QLabel *m_label47 = nullptr;
    QProgressBar *m_progressBar3 = nullptr;
    int m_retryDelayMs = 5000;
    bool m_saveDialogOpen = false;
    bool m_retryPending = false;
};
