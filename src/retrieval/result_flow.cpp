/*
 * Carries each retrieval result from the service's reply to a file on disk, and reports its
 * progress on up to three pages. The constructor registers the "filename" and "empty" handlers on
 * the link and gives both pages the ResultPending test, so they hold back paid requests while a
 * result is being saved or fetched. A "filename" reply charges the session and asks for a save
 * path, then FetchResult downloads through the single ResultDownload, with one delayed retry. A
 * successful transfer runs TransferDone, which sends the end command, clears the busy state and
 * empties the segment list. The reload button and a double click in the detail grid reuse
 * StartResultDownload with their own failure handling.
 */
#include "retrieval/result_flow.h"

#include "common/text_utils.h"
#include "retrieval/extraction_page.h"
#include "retrieval/page_helpers.h"
#include "retrieval/retrieval_rules.h"
#include "retrieval/segment_check_page.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "shell/main_context.h"
#include "storage/program_folder.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>

static const char BusyFailureText[] = "服务器繁忙,请重新下载此文件!";
static const char PreparingText[] = "正在准备下载......";

// Parented to the check page, so this object goes when that page goes; the downloader is parented
// to this object.
ResultFlow::ResultFlow(MainContext &ctx, ServiceLink &link, SegmentCheckPage &check, ExtractionPage &extraction)
    : QObject(&check), NMHTTP1(new ResultDownload(this)), m_ctx(ctx), m_link(link), m_check(check),
      m_extraction(extraction) {
    connect(NMHTTP1, &ResultDownload::progress, this, &ResultFlow::ShowTransferProgress);
    connect(m_extraction.ReloadButton, &SkinButton::clicked, this, &ResultFlow::LabReloadClick);
    m_link.On(QStringLiteral("filename"), [this](const QStringList &f) { FilenameReply(f); });
    m_link.On(QStringLiteral("empty"), [this](const QStringList &f) { EmptyReply(f); });
    // The start buttons send no paid request while a result is on its way.
    m_check.ResultPending = [this] { return ResultPending(); };
    m_extraction.ResultPending = [this] { return ResultPending(); };
}

// The two flags cover the gaps where no transfer runs yet, or runs no more: the open save dialog
// and the pause before the retry.
bool ResultFlow::ResultPending() const {
    return m_saveDialogOpen || m_retryPending || NMHTTP1->Busy();
}

// The save dialog starts in the program folder with a bare name made from the service's
// text: the service proposes a name, never a folder.
static QString ProposedPath(const QString &serviceText) {
    return QDir(ProgramFolder()).filePath(SafeFileName(serviceText));
}

// Any argument may be null. Then no double-click handler is connected, and StatusLabels and
// ProgressBars return only the two fixed pages' widgets.
void ResultFlow::AttachDetailPage(QTableWidget *grid, QLabel *status, QProgressBar *progress) {
    m_detailGrid = grid;
    m_label47 = status;
    m_progressBar3 = progress;
    if (grid) {
        connect(grid, &QTableWidget::cellDoubleClicked, this, &ResultFlow::StringGrid3DblClick);
    }
}

QList<QLabel *> ResultFlow::StatusLabels() {
    QList<QLabel *> labels{m_extraction.Label28, m_check.Label44};
    if (m_label47) {
        labels << m_label47;
    }
    return labels;
}

QList<QProgressBar *> ResultFlow::ProgressBars() {
    QList<QProgressBar *> bars{m_extraction.ProgressBar1, m_check.ProgressBar2};
    if (m_progressBar3) {
        bars << m_progressBar3;
    }
    return bars;
}

// With show false only the text changes, so hidden labels stay hidden; the reload button uses this
// because the progress bars take their place.
void ResultFlow::SetStatus(const QList<QLabel *> &labels, const QString &text, bool show) {
    for (QLabel *label : labels) {
        label->setText(text);
        if (show) {
            label->show();
        }
    }
}

bool ResultFlow::RefuseWhileBusy() {
    if (!ResultPending()) {
        return false;
    }
    Popup::Info(m_check.Page(), QStringLiteral("正在下载另一个文件,请等待其完成后再下载!"));
    return true;
}

// Leaves the reload button visible, so LabReloadClick can fetch ResultFilePath once more.
void ResultFlow::ShowBusyFailure(const QList<QLabel *> &labels) {
    m_ctx.SetBusy(false);
    SetStatus(labels, QString::fromUtf8(BusyFailureText));
    m_extraction.SetReloadVisible(true);
}

void ResultFlow::StartResultDownload(const QString &chosenName, const QString &url,
                                     const std::function<void(const QString &)> &onFailure) {
    // The completion text names the count of this transfer's own request.
    auto done = [this, chosenName, url, onFailure, count = ResultCount](const QString &error) {
        if (!error.isEmpty()) {
            onFailure(error);
            return;
        }
        // Read before TransferDone runs, while it still describes the transfer that just finished.
        const bool mayBeCut = NMHTTP1->MayBeIncomplete();
        TransferDone(count);
        // The file is kept as it came; the user decides whether to fetch it once more.
        if (mayBeCut && m_ctx.session.LoggedIn &&
            Popup::Ask(m_check.Page(), QStringLiteral("接收的文件可能不完整(最后一行没有结束),是否重新下载?"))) {
            // The question runs its own event loop, and another transfer may have started
            // meanwhile; in that case ResultCount is left to that transfer.
            if (!NMHTTP1->Busy()) {
                ResultCount = count; // the count this file stands for, whatever came since
            }
            // The repeat reuses the same onFailure, so a "filename" result keeps its retry state
            // and a grid fetch keeps its error popup.
            StartResultDownload(chosenName, url, onFailure);
        }
    };
    QString error;
    // A transfer that cannot start is treated like one that failed. The body goes to
    // LocalBodyFile, so the name "result" is saved as "result.txt".
    if (!NMHTTP1->Fetch(QUrl(url), LocalBodyFile(chosenName), done, &error)) {
        onFailure(error);
    }
}

// The first call passes retried false. Its failure shows a wait text and schedules this method
// again with true. A second failure hides the bars and shows the busy-server text with the reload
// button.
void ResultFlow::FetchResult(const QString &chosenName, const QString &url, bool retried) {
    StartResultDownload(chosenName, url, [this, chosenName, url, retried](const QString &error) {
        Trace(error);
        const QList<QLabel *> pageLabels{m_extraction.Label28, m_check.Label44};
        if (retried) {
            m_extraction.ProgressBar1->hide();
            m_check.ProgressBar2->hide();
            ShowBusyFailure(pageLabels);
            return;
        }
        // One more try after a pause; the window keeps working meanwhile.
        SetStatus(pageLabels, QStringLiteral("请等待......"));
        // Keeps ResultPending true during the pause, when no transfer and no dialog exist, so no
        // new result is accepted before the retry.
        m_retryPending = true;
        // The timer's context is this object, so the retry is dropped if the flow is destroyed
        // during the wait. The delay is the one set at the time of the failure.
        QTimer::singleShot(m_retryDelayMs, this, [this, chosenName, url, pageLabels] {
            m_retryPending = false;
            for (QLabel *label : pageLabels) {
                label->hide();
            }
            FetchResult(chosenName, url, true);
        });
    });
}

void ResultFlow::Trace(const QString &text) {
    m_ctx.session.Trace(text);
}

void ResultFlow::EmptyReply(const QStringList &fields) {
    const EndsRequestOnMalformedReply ending(m_ctx);
    // The second field is an optional message; when it is empty only the busy state and the two
    // labels change.
    const QString message = Cmd::Field(fields, 1);
    if (!message.isEmpty()) {
        Popup::Info(m_check.Page(), message);
    }
    m_ctx.SetBusy(false);
    m_extraction.Label28->hide();
    m_check.Label44->hide();
}

void ResultFlow::FilenameReply(const QStringList &fields) {
    // Decided before anything is counted, charged or cleared: a result that cannot be
    // taken now (another one is being saved or downloaded) is declined, and the running
    // transfer, the balance, the segment list and the page stay as they are.
    if (ResultPending()) {
        Trace(QStringLiteral("正在下载另一个文件,已拒收新的结果文件。"));
        m_link.Send(Cmd::Refuse(m_ctx.session.UserName, m_ctx.session.UserPassword));
        return;
    }
    // Fields: 1 is the proposed file name, 2 is the announced count and 3 is the charge.
    const EndsRequestOnMalformedReply ending(m_ctx);
    const QString proposed = Cmd::Field(fields, 1);
    const QString count = Cmd::Field(fields, 2);
    // The charge is a 32-bit amount like every balance figure of the service; anything else
    // is refused rather than let the balance overflow.
    const qint64 charge = Cmd::IntField(fields, 3);
    m_extraction.Label28->hide();
    m_check.Label44->hide();
    // The count and the charge are applied before the dialog opens. A cancelled dialog then sends
    // the refusal and clears the busy state.
    ResultCount = count;
    Cmd::Charge(m_ctx.session, charge);
    QString chosen;
    {
        // The scope guard clears the flag however SaveFile returns. A "filename" reply that
        // arrives while the dialog is open is declined by the test at the top.
        m_saveDialogOpen = true;
        const auto closed = qScopeGuard([this] { m_saveDialogOpen = false; });
        // Asks about the file that will be written: the chosen name completed by the ".txt" rule.
        chosen = Popup::SaveFile(m_check.Page(), ProposedPath(proposed), QStringLiteral("号码文件(*.txt)"),
                                 QStringLiteral("保存号码文件"), &LocalBodyFile);
    }
    if (chosen.isEmpty()) {
        m_link.Send(Cmd::Refuse(m_ctx.session.UserName, m_ctx.session.UserPassword));
        m_ctx.SetBusy(false);
        return;
    }
    const QList<QLabel *> pageLabels{m_extraction.Label28, m_check.Label44};
    SetStatus(pageLabels, QString::fromUtf8(PreparingText));
    m_extraction.SetReloadVisible(false);
    // Kept for the reload button, which fetches into the same path.
    ResultFilePath = chosen;
    FetchResult(chosen, ResultUrl(m_ctx.ServiceHost, m_ctx.HttpPort, m_ctx.session.UserName), false);
}

// Ignored after logout. Each status label is hidden because its page's bar is shown in that spot.
void ResultFlow::ShowTransferProgress(qint64 received, qint64 total) {
    if (!m_ctx.session.LoggedIn) {
        return;
    }
    for (QLabel *label : StatusLabels()) {
        label->hide();
    }
    for (QProgressBar *bar : ProgressBars()) {
        ShowTransfer(bar, received, total);
    }
}

// After logout nothing is done, including the end command. Otherwise the page state is reset:
// filter button hidden, carrier text and count label cleared, busy cleared, segment list emptied.
void ResultFlow::TransferDone(const QString &count) {
    if (!m_ctx.session.LoggedIn) {
        return;
    }
    for (QProgressBar *bar : ProgressBars()) {
        bar->hide();
    }
    SetStatus(StatusLabels(), QStringLiteral("接收完成，共") + count + QStringLiteral("个号码!"));
    m_check.SetFiltersVisible(false);
    m_link.Send(Cmd::End(m_ctx.session.UserName, m_ctx.session.UserPassword));
    m_extraction.ComboBox1->setEditText(QString());
    m_extraction.LabOkCnt->hide();
    m_ctx.SetBusy(false);
    m_check.List.LabDeleteAllClick();
}

// Busy is set before the path test and undone when there is nothing to fetch. The completion
// reports the previous ResultCount. A failure here gets no automatic retry.
void ResultFlow::LabReloadClick() {
    if (RefuseWhileBusy()) {
        return;
    }
    m_ctx.SetBusy(true);
    SetStatus(StatusLabels(), QString::fromUtf8(PreparingText), false);
    m_extraction.SetReloadVisible(false);
    if (ResultFilePath.isEmpty()) {
        m_ctx.SetBusy(false); // nothing to fetch again: do not leave the page disabled
        return;
    }
    StartResultDownload(ResultFilePath, ResultUrl(m_ctx.ServiceHost, m_ctx.HttpPort, m_ctx.session.UserName),
                        [this](const QString &error) {
                            Trace(error);
                            for (QProgressBar *bar : ProgressBars()) {
                                bar->hide();
                            }
                            ShowBusyFailure(StatusLabels());
                        });
}

void ResultFlow::StringGrid3DblClick() {
    if (!m_detailGrid) {
        return;
    }
    // The first and last rows never fetch. With rowCount 3, only row 1 qualifies.
    const int r = m_detailGrid->currentRow();
    if (r < 1 || r >= m_detailGrid->rowCount() - 1) {
        return;
    }
    auto cell = [this, r](int column) {
        QTableWidgetItem *item = m_detailGrid->item(r, column);
        return item ? item->text() : QString();
    };
    // Column 6 holds the consumption time. For example "2011-1-12 1:20:00" gives the stamp
    // 20110112012000.
    const QString stamp = HistoryStamp(cell(6));
    if (!HistoryStampAllowed(stamp)) {
        Popup::Info(m_detailGrid, QStringLiteral("此功能不支持2011年01月12日前的数据!"));
        return;
    }
    // The date check comes first, so an old row is refused even while a transfer runs.
    if (RefuseWhileBusy()) {
        return;
    }
    QString chosen;
    {
        m_saveDialogOpen = true;
        const auto closed = qScopeGuard([this] { m_saveDialogOpen = false; });
        chosen = Popup::SaveFile(m_detailGrid, ProposedPath(m_ctx.session.UserName + QLatin1Char('_') + stamp),
                                 QStringLiteral("号码文件(*.txt)"), QStringLiteral("保存号码文件"), &LocalBodyFile);
    }
    if (chosen.isEmpty()) {
        return;
    }
    // Column 4 holds the row's count. It is set only after a name is chosen, so a cancelled dialog
    // leaves the previous count.
    ResultCount = cell(4);
    // Guarded pointer: if the grid is deleted before a failure, the error popup gets a null
    // parent.
    QPointer<QTableWidget> grid = m_detailGrid;
    StartResultDownload(chosen, HistoryUrl(m_ctx.ServiceHost, m_ctx.HttpPort, m_ctx.session.UserName, stamp),
                        [grid](const QString &error) { Popup::Error(grid, error); });
}
