#pragma once

#include <QStringList>
#include <QWidget>

class MainContext;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QLineEdit;
class QPrinter;
class QTableWidget;
class ServiceLink;
class SkinButton;
class StringGridFeed;

// The detail page over the account page: the consumption details of `DetailAccount`
// with amount and date filters, printing, and the way back. Also owns the "数据清零"
// button, which sits on the extraction page.
class DetailPage : public QWidget {
    Q_OBJECT
public:
    // Builds the page into `panel` (Panel6) and its "数据清零" button into `zeroPage` (the
    // extraction page, Panel4), when given.
    DetailPage(MainContext &ctx, ServiceLink &link, QWidget *panel, QWidget *zeroPage = nullptr);

    // The account whose details the page lists; kept for later queries.
    QString DetailAccount;

    // "主帐户明细": the main account's details from today on.
    void ShowMainDetail();
    void LabQueryDetailClick();
    void LabBackClick();
    void LabPrintClick();
    void LabZeroClick();

    void QueryDetailBeginReply(const QStringList &fields);
    void QueryDetailReply(const QStringList &fields);
    void QueryDetailEndReply(const QStringList &fields);
    void ZeroReply(const QStringList &fields);

    QGroupBox *GroupDetail;
    QLineEdit *Edit23, *Edit24;
    QLabel *Label35, *Label37, *Label38, *Label41, *LabTip;
    QCheckBox *XP_CheckBox1, *XP_CheckBox2;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    // Public so the re-download of earlier results can react to its double-click.
    QTableWidget *StringGrid3;
    SkinButton *QueryDetailButton, *BackButton, *PrintButton;
    SkinButton *ZeroButton = nullptr; // on the extraction page
    // The status line and progress bar of a re-download from the grid.
    QLabel *Label47;
    QProgressBar *ProgressBar3;
    // Where "打   印" prints; the system's default printer when null.
    QPrinter *Printer = nullptr;

private:
    QWidget *m_panel;
    // Fills the detail grid: a query's records may come by the hundred thousand.
    StringGridFeed *m_rows = nullptr;
    // "querydetailend" came while records were still going in.
    bool m_endPending = false;
    MainContext &m_ctx;
    ServiceLink &m_link;
};
