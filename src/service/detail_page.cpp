/*
 * Builds the details page: an amount range, two date bounds that can be switched off, a
 * seven-column grid filled through StringGridFeed, and back, print and data-zero buttons. A query
 * clears the grid and sends querydetail. The reply handlers registered in the constructor take
 * querydetailbegin, then one querydetail per record, then querydetailend. Records go to the grid
 * through the feed, which may still hold rows when the end arrives. The loading line therefore
 * hides either at the end reply or later on the feed's filled signal, and m_endPending tracks the
 * deferred case.
 */
#include "service/detail_page.h"

#include "common/print_grid.h"
#include "service/form_parts.h"
#include "service/protocol.h"
#include "service/service_link.h"
#include "shell/main_context.h"
#include "widgets/digits_only.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"
#include "widgets/string_grid.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// The same format is used for display and for the dates sent in the query.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QDateEdit *datePicker(QWidget *parent, const QString &name, const QRect &geometry) {
    // Each picker starts at today's date.
    auto *picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(name);
    picker->setGeometry(geometry);
    picker->setDisplayFormat(kDateFormat);
    picker->setCalendarPopup(true);
    return picker;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    // Both boxes start checked, so both date bounds apply by default. Unchecking one disables its
    // picker and leaves that bound out of the query.
    box->setChecked(true);
    return box;
}

} // namespace

// The zero button is placed on zeroPage, a different page, and only when one is given.
DetailPage::DetailPage(MainContext &ctx, ServiceLink &link, QWidget *panel, QWidget *zeroPage)
    : QWidget(panel), m_panel(panel), m_ctx(ctx), m_link(link) {
    setObjectName(QStringLiteral("DetailPage"));
    setGeometry(0, 0, 781, 430);

    QWidget *g = GroupDetail = new QGroupBox(QStringLiteral("帐户管理"), this);
    GroupDetail->setObjectName(QStringLiteral("GroupDetail"));
    GroupDetail->setGeometry(8, 4, 765, 58);
    Edit23 = FormParts::Edit(g, QStringLiteral("Edit23"), QRect(10, 24, 60, 22));
    Label35 = FormParts::Text(g, QStringLiteral("Label35"), QStringLiteral("=<金额<="), QRect(72, 24, 68, 22));
    Edit24 = FormParts::Edit(g, QStringLiteral("Edit24"), QRect(142, 24, 60, 22));
    DigitsOnly::Install(Edit23);
    DigitsOnly::Install(Edit24);
    Label37 = FormParts::Text(g, QStringLiteral("Label37"), QStringLiteral("消费时间："), QRect(214, 24, 66, 22));
    XP_CheckBox1 = checkBox(g, QStringLiteral("XP_CheckBox1"), QRect(280, 26, 18, 18));
    DateTimePicker1 = datePicker(g, QStringLiteral("DateTimePicker1"), QRect(300, 24, 110, 22));
    Label38 = FormParts::Text(g, QStringLiteral("Label38"), QStringLiteral("----------"), QRect(414, 24, 60, 22));
    XP_CheckBox2 = checkBox(g, QStringLiteral("XP_CheckBox2"), QRect(474, 26, 18, 18));
    DateTimePicker2 = datePicker(g, QStringLiteral("DateTimePicker2"), QRect(494, 24, 110, 22));
    QueryDetailButton =
        SkinButton::create(g, QStringLiteral("QueryDetail"), QStringLiteral("查   询"), QRect(628, 23, 85, 24));

    StringGrid3 = new QTableWidget(this);
    StringGrid3->setObjectName(QStringLiteral("StringGrid3"));
    StringGrid3->setGeometry(8, 68, 765, 318);
    StringGrid::Setup(StringGrid3,
                      {QString(), QStringLiteral("用户名"), QStringLiteral("消费对象"), QStringLiteral("消费类型"),
                       QStringLiteral("消费金额"), QStringLiteral("余额"), QStringLiteral("消费时间")},
                      {30, 120, 90, 90, 90, 90, 120});
    m_rows = new StringGridFeed(StringGrid3);

    Label41 = FormParts::Text(this, QStringLiteral("Label41"), QStringLiteral("正在读取明细数据。。。。。。"),
                              QRect(8, 390, 300, 18), QColor(255, 0, 0));
    Label41->hide();
    LabTip = FormParts::Text(this, QStringLiteral("LabTip"),
                             QStringLiteral("提示：双击某项可免费重复多次下载（限三天内）！"), QRect(8, 408, 400, 18),
                             QColor(0, 0, 255));
    BackButton = SkinButton::create(this, QStringLiteral("Back"), QStringLiteral("返   回"), QRect(592, 396, 85, 24));
    PrintButton = SkinButton::create(this, QStringLiteral("Print"), QStringLiteral("打   印"), QRect(686, 396, 85, 24));

    // The loading line stays until the last record is in the grid.
    connect(m_rows, &StringGridFeed::filled, this, [this] {
        // Hides the loading line only when an end reply was deferred; a fill that finishes before
        // the end reply leaves the line for QueryDetailEndReply.
        if (m_endPending) {
            m_endPending = false;
            Label41->hide();
        }
    });
    connect(XP_CheckBox1, &QCheckBox::toggled, DateTimePicker1, &QWidget::setEnabled);
    connect(XP_CheckBox2, &QCheckBox::toggled, DateTimePicker2, &QWidget::setEnabled);
    connect(QueryDetailButton, &SkinButton::clicked, this, &DetailPage::LabQueryDetailClick);
    connect(BackButton, &SkinButton::clicked, this, &DetailPage::LabBackClick);
    connect(PrintButton, &SkinButton::clicked, this, &DetailPage::LabPrintClick);

    // The status of a re-download from the grid.
    Label47 = MakeLabel(this, QStringLiteral("Label47"), QString(), QRect(412, 406, 176, 20));
    Label47->setStyleSheet(QStringLiteral("color: #c00000;"));
    Label47->hide();
    ProgressBar3 = new QProgressBar(this);
    ProgressBar3->setObjectName(QStringLiteral("ProgressBar3"));
    ProgressBar3->setGeometry(412, 408, 176, 16);
    ProgressBar3->hide();

    // Without zeroPage no zero button exists, and LabZeroClick has no caller on this page.
    if (zeroPage) {
        ZeroButton =
            SkinButton::create(zeroPage, QStringLiteral("Zero"), QStringLiteral("数据清零"), QRect(664, 390, 96, 28));
        connect(ZeroButton, &SkinButton::clicked, this, &DetailPage::LabZeroClick);
    }

    link.On(QStringLiteral("querydetailbegin"), [this](const QStringList &f) { QueryDetailBeginReply(f); });
    link.On(QStringLiteral("querydetail"), [this](const QStringList &f) { QueryDetailReply(f); });
    link.On(QStringLiteral("querydetailend"), [this](const QStringList &f) { QueryDetailEndReply(f); });
    link.On(QStringLiteral("zero"), [this](const QStringList &f) { ZeroReply(f); });
}

void DetailPage::ShowMainDetail() {
    // Fixes the account to the logged-in user, so later clicks of the query button also ask about
    // the main account.
    DetailAccount = m_ctx.session.UserName;
    m_endPending = false;
    m_rows->Clear();
    if (m_panel) {
        m_panel->show();
        m_panel->raise();
    }
    // The first query sets only a start date, today, and leaves the amounts and the end date
    // empty.
    m_link.Send(Cmd::QueryDetail(m_ctx.session.UserName, m_ctx.session.UserPassword, DetailAccount, QString(), QString(),
                                 QDate::currentDate().toString(kDateFormat), QString()));
}

void DetailPage::LabQueryDetailClick() {
    // Drops a deferred end of an earlier query, so its completion cannot hide the loading line of
    // this one.
    m_endPending = false;
    m_rows->Clear();
    // An unchecked box sends an empty string, which leaves that side of the date range open.
    const QString first = XP_CheckBox1->isChecked() ? DateTimePicker1->date().toString(kDateFormat) : QString();
    const QString last = XP_CheckBox2->isChecked() ? DateTimePicker2->date().toString(kDateFormat) : QString();
    // The amount edits are sent as typed and may be empty.
    m_link.Send(Cmd::QueryDetail(m_ctx.session.UserName, m_ctx.session.UserPassword, DetailAccount, Edit23->text(), Edit24->text(),
                                 first, last));
}

void DetailPage::LabBackClick() {
    if (m_panel) {
        m_panel->hide();
    }
}

void DetailPage::LabPrintClick() {
    // Prints the grid in portrait on Printer; a non-empty return string is an error message to
    // show.
    const QString error = PrintGrid(StringGrid3, QStringLiteral("消费明细"), QPageLayout::Portrait, Printer);
    if (!error.isEmpty()) {
        Popup::Error(this, error);
    }
}

void DetailPage::LabZeroClick() {
    // The command is sent only if the user confirms.
    if (Popup::Ask(this, QStringLiteral("确定要清零吗？"))) {
        m_link.Send(Cmd::Zero(m_ctx.session.UserName, m_ctx.session.UserPassword));
    }
}

void DetailPage::QueryDetailBeginReply(const QStringList &) {
    Label41->show();
}

void DetailPage::QueryDetailReply(const QStringList &fields) {
    // Each record is split into cells and appended as one grid row.
    m_rows->Append({Cmd::SplitDetailRecord(Cmd::Field(fields, 1))});
}

void DetailPage::QueryDetailEndReply(const QStringList &) {
    // Rows are still queued in the feed, so hiding waits for the filled signal.
    if (m_rows->Pending() > 0) {
        m_endPending = true;
        return;
    }
    Label41->hide();
}

void DetailPage::ZeroReply(const QStringList &fields) {
    // Any answer other than ok is dropped without a message.
    if (Cmd::Field(fields, 1) == QLatin1String("ok")) {
        Popup::Info(this, QStringLiteral("清零成功!"));
    }
}
