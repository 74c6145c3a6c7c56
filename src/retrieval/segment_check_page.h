#pragma once

#include "retrieval/segment_list.h"

#include <QObject>

#include <functional>

class FtpClient;
class MainContext;
class QLabel;
class QProgressBar;
class QTableWidget;
class ServiceLink;
class SkinButton;
class TFrmManual;
class TFrmSection;

// The segment-check page (Panel1): the three function buttons, the segment list with
// its buttons, the status line and progress bar, and the file check (choose a number
// file, upload it by FTP, start its check).
class SegmentCheckPage : public QObject {
    Q_OBJECT
public:
    // Builds the page into `page` (the main window's Panel1).
    SegmentCheckPage(MainContext &ctx, ServiceLink &link, QWidget *page);
    QWidget *Page() const { return m_page; }

    // Set by the program body once the dialogs exist.
    TFrmSection *FrmSection = nullptr;
    TFrmManual *FrmManual = nullptr;

    void LabFuncBtn1Click();
    void LabFuncBtn2Click();
    void LabFuncBtn3Click();
    void LabApplyClick();
    void LabFiltersClick();
    // Upload events of the FTP client.
    void NMFTP2PacketSent(qint64 done, qint64 total);
    void NMFTP2TransactionStop(bool ok);
    // Shows or hides the start-check button "开始检测".
    void SetFiltersVisible(bool visible);
    // Whether a result is being saved or downloaded (set by the result flow): the paid
    // requests of this page wait for it.
    std::function<bool()> ResultPending;
    // The FTP client of the file check, created on first use and kept.
    FtpClient *Ftp() const { return m_ftp; }

    SegmentList List;
    QTableWidget *StringGrid1;
    SkinButton *FuncBtn1, *FuncBtn2, *FuncBtn3;
    SkinButton *ApplyButton, *DeleteButton, *DeleteAllButton, *FiltersButton;
    QLabel *Label44;
    QProgressBar *ProgressBar2;

private:
    // A request of the page area awaits its answer: the busy state, while the page area is
    // still locked (the trace memo's unlock frees it on purpose). Handlers check it
    // themselves, as a click may reach them all the same.
    bool RequestPending() const;
    void FilterFileReply(const QStringList &fields);
    void Query7Reply(const QStringList &fields);
    SkinButton *MakeFunctionButton(int index, const QString &caption, const QString &subCaption, int top);
    // Tells the user why a paid request is not sent now; true when it must wait.
    bool RefuseWhileResultPending();

    MainContext &m_ctx;
    QWidget *m_page;
    bool m_requestPending = false;
    ServiceLink &m_link;
    FtpClient *m_ftp = nullptr;
    // A completed upload is on the server and may be checked: from the end of a
    // successful upload until the next upload starts or a result download completes.
    bool m_uploadChecked = false;
};
