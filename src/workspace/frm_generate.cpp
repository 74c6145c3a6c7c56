/*
 * Builds the number-generation dialog and packs its fields into a GenerateOptions that a workspace
 * operation runs. Segments come from the memo, one per line. They are typed by hand or appended by
 * the region picker through ShowSegmentPicker, HasSegment and AddSegmentLine. LabGenerateClick
 * checks the quantity first, then the memo. It then captures the options and the memo's lines by
 * value in the work lambda, and GenerateNumbers fills run.result from them. The operation asks for
 * List::Empty and keeps the list's page.
 */
#include "workspace/frm_generate.h"

#include "widgets/prompter.h"
#include "widgets/skin.h"
#include "workspace/generate.h"
#include "workspace/workspace_operation.h"
#include "workspace/workspace_page.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextCursor>

TFrmGenerate::TFrmGenerate(WorkspacePage &page, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_page(page) {
    setObjectName(QStringLiteral("FrmGenerate"));
    setFixedSize(282, 245);
    setModal(true);

    Image1 = MakeImage(this, QStringLiteral("Image1"), QRect(0, 0, 282, 245));
    Image1->setScaledContents(true);
    LoadSkinImage(Image1, QStringLiteral("bg_login.jpg"));

    Label2 = Named(new QLabel(QStringLiteral("号码生成"), this), QStringLiteral("Label2"), QRect(8, 1, 200, 16));
    Label2->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    MemNumber = Named(new QPlainTextEdit(this), QStringLiteral("MemNumber"), QRect(20, 28, 148, 100));
    MemNumber->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemNumber->setLineWrapMode(QPlainTextEdit::NoWrap);
    ButtonChoose =
        SkinButton::create(this, QStringLiteral("Choose"), QStringLiteral("选择号段"), QRect(178, 28, 85, 24));

    ChkLast = Named(new QCheckBox(QStringLiteral("尾数"), this), QStringLiteral("ChkLast"), QRect(20, 138, 60, 20));
    EdtLast = Named(new QLineEdit(this), QStringLiteral("EdtLast"), QRect(82, 137, 180, 22));
    Label3 = Named(new QLabel(QStringLiteral("注：多个以分号间隔"), this), QStringLiteral("Label3"),
                   QRect(82, 160, 180, 16));
    Label3->setStyleSheet(QStringLiteral("color: red;"));
    Label1 = Named(new QLabel(QStringLiteral("数量"), this), QStringLiteral("Label1"), QRect(20, 181, 40, 20));
    EdtCnt = Named(new QLineEdit(this), QStringLiteral("EdtCnt"), QRect(60, 180, 80, 22));
    ChkRandom =
        Named(new QCheckBox(QStringLiteral("随机生成"), this), QStringLiteral("ChkRandom"), QRect(160, 181, 100, 20));

    // The buttons keep the margin above the border that the other tool dialogs keep.
    ButtonGenerate =
        SkinButton::create(this, QStringLiteral("Generate"), QStringLiteral("生   成"), QRect(38, 211, 85, 24));
    ButtonClose = SkinButton::create(this, QStringLiteral("Close"), QStringLiteral("关   闭"), QRect(159, 211, 85, 24));

    connect(ButtonChoose, &SkinButton::clicked, this, &TFrmGenerate::LabChooseClick);
    connect(ButtonGenerate, &SkinButton::clicked, this, &TFrmGenerate::LabGenerateClick);
    connect(ButtonClose, &SkinButton::clicked, this, &TFrmGenerate::LabCloseClick);
    CenterOnScreen(this);
}

void TFrmGenerate::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only show events raised by the program clear the memo; a spontaneous one from the window
    // system, such as restoring the window, leaves it as it is.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TFrmGenerate::FormShow() {
    MemNumber->clear();
}

void TFrmGenerate::LabChooseClick() {
    if (ShowSegmentPicker) {
        ShowSegmentPicker();
    }
}

bool TFrmGenerate::HasSegment(const QString &segment) const {
    // The global HasSegment is called, not this member, and searches the whole memo text.
    return ::HasSegment(MemNumber->toPlainText(), segment);
}

void TFrmGenerate::AddSegmentLine(const QString &segment) {
    QString text = MemNumber->toPlainText();
    // Puts the new segment on its own line: "138" becomes "138\n139", while "138\n" only gains
    // "139". An empty memo gets no leading break.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        text += QLatin1Char('\n');
    }
    MemNumber->setPlainText(text + segment);
    // Moves the cursor to the end so the new last line scrolls into view.
    MemNumber->moveCursor(QTextCursor::End);
}

void TFrmGenerate::LabCloseClick() {
    reject();
}

void TFrmGenerate::LabGenerateClick() {
    GenerateOptions options;
    // The quantity is checked before the memo, so a bad count is reported even when the memo is
    // empty.
    if (!ParseGenerateQuantity(EdtCnt->text(), &options.quantity)) {
        Popup::Error(this, QStringLiteral("\"%1\" 不是有效的整数!").arg(EdtCnt->text()));
        return;
    }
    const QString memo = MemNumber->toPlainText();
    if (memo.isEmpty()) {
        Popup::Info(this, QStringLiteral("请输入号段!"));
        return;
    }
    options.random = ChkRandom->isChecked();
    options.filterTrailing = ChkLast->isChecked();
    if (options.filterTrailing) {
        // The trailing pieces are read only when the filter is ticked; otherwise options.trailing
        // keeps its default.
        options.trailing = DigitPieces(EdtLast->text());
    }
    // The current time in milliseconds goes in, so each click gets a different start value.
    options.start = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    WorkspaceOperation generate;
    generate.name = QStringLiteral("生成号码");
    generate.list = WorkspaceOperation::List::Empty;
    generate.toFirstPage = false;
    // The memo is split on line breaks as it stands, blank lines included, and captured by value,
    // so later edits to the memo do not reach a running operation.
    generate.work = [options, segments = memo.split(QLatin1Char('\n'))](OperationRun &run, const ProgressFn &progress) {
        GenerateNumbers(segments, options, *run.result, progress);
    };
    m_page.RunOperation(generate, this);
}
