/*
 * Adds seven-digit segments to the shared segment list from a small frameless dialog: one typed
 * segment, every segment of a typed range, or the seven-character lines of a segment file. Each
 * path checks the list before it appends: SegmentInList skips segments already listed, Full stops
 * or skips once the limit is reached, and AppendSegmentRow adds the row. RadioClick decides from
 * the checked radio button whether the second edit box takes part.
 */
#include "retrieval/frm_manual.h"

#include "common/gbk.h"
#include "retrieval/page_helpers.h"
#include "retrieval/retrieval_rules.h"
#include "retrieval/segment_list.h"
#include "storage/program_folder.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"
#include "workspace/number_source.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// Shown when a typed segment or range reaches the limit, and again for each later file line that
// no longer fits.
static const char ListFullText[] = "号段数量已超过限制!";

TFrmManual::TFrmManual(SegmentList &list, QWidget *parent) : QDialog(parent), m_list(list) {
    setObjectName(QStringLiteral("FrmManual"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(507, 108);
    ImgForm = MakeImage(this, QStringLiteral("ImgForm"), QRect(0, 0, 507, 108), QStringLiteral("bgform.jpg"));
    // This window cannot be moved.

    XP_RadioBox1 = new QRadioButton(QStringLiteral("单个号段"), this);
    XP_RadioBox1->setObjectName(QStringLiteral("XP_RadioBox1"));
    XP_RadioBox1->setGeometry(20, 14, 100, 22);
    XP_RadioBox1->setChecked(true);
    XP_RadioBox2 = new QRadioButton(QStringLiteral("区间号段"), this);
    XP_RadioBox2->setObjectName(QStringLiteral("XP_RadioBox2"));
    XP_RadioBox2->setGeometry(130, 14, 100, 22);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(20, 46, 130, 24);
    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("------------"), QRect(155, 46, 80, 24));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(240, 46, 130, 24);
    for (QLineEdit *edit : {Edit1, Edit2}) {
        AcceptDigitsOnly(edit);
    }

    AddButton = SkinButton::create(this, QStringLiteral("Add"), QStringLiteral("添加号段"), QRect(390, 8, 100, 26));
    MemoButton = SkinButton::create(this, QStringLiteral("Memo"), QStringLiteral("文本添加"), QRect(390, 40, 100, 26));
    CloseButton =
        SkinButton::create(this, QStringLiteral("Close"), QStringLiteral("关    闭"), QRect(390, 72, 100, 26));
    connect(AddButton, &SkinButton::clicked, this, &TFrmManual::LabAddClick);
    connect(MemoButton, &SkinButton::clicked, this, &TFrmManual::LabMemoClick);
    connect(CloseButton, &SkinButton::clicked, this, &QDialog::accept);
    connect(XP_RadioBox1, &QRadioButton::clicked, this, &TFrmManual::RadioClick);
    connect(XP_RadioBox2, &QRadioButton::clicked, this, &TFrmManual::RadioClick);
    // Runs once here so that the range controls start disabled, matching the single-segment button
    // checked above.
    RadioClick();
    CenterOnScreen(this);
}

void TFrmManual::RadioClick() {
    const bool range = XP_RadioBox2->isChecked();
    Label1->setEnabled(range);
    Edit2->setEnabled(range);
}

bool TFrmManual::AddOne(const QString &text) {
    // A segment already listed counts as success, so a range that overlaps listed segments carries
    // on past them.
    if (m_list.SegmentInList(text)) {
        return true;
    }
    if (m_list.Full()) {
        Popup::Info(this, QString::fromUtf8(ListFullText));
        return false;
    }
    m_list.AppendSegmentRow(text);
    return true;
}

void TFrmManual::LabAddClick() {
    const bool range = XP_RadioBox2->isChecked();
    const QString first = Edit1->text();
    const QString last = Edit2->text();
    // Both ends must have exactly seven characters; in single mode the second box is ignored even
    // when it holds text.
    if (first.size() != 7 || (range && last.size() != 7)) {
        Popup::Info(this, QStringLiteral("号段必须为7位数!"));
        return;
    }
    // SegmentKey with a null output only checks that the text is an integer; the first end that
    // fails is reported and nothing is added.
    for (const QString &text : range ? QStringList{first, last} : QStringList{first}) {
        if (!SegmentKey(text, nullptr)) {
            Popup::Error(this, NotAnIntegerMessage(text));
            return;
        }
    }
    if (!range) {
        AddOne(first);
        return;
    }
    // The range is walked as numbers: first 1380000 and last 1380002 add 1380000, 1380001 and
    // 1380002. A last below the first adds nothing, and the loop ends at the first segment refused
    // because the list is full.
    const qint64 to = last.toLongLong();
    for (qint64 value = first.toLongLong(); value <= to; ++value) {
        if (!AddOne(QString::number(value))) {
            break;
        }
    }
}

void TFrmManual::LabMemoClick() {
    const QString name = Popup::OpenFile(this, ProgramFolder(), NumberSourceFilter(QStringLiteral("号段文件")),
                                         QStringLiteral("打开号段文件"));
    if (name.isEmpty()) {
        return;
    }
    QStringList lines;
    // Any source kind other than plain text goes through ReadSegmentSource; a text file is read
    // whole and passed through Gbk::decode before it is split into lines.
    if (NumberSourceKind(name) != SourceKind::Text) {
        // The segments of the numbers a spreadsheet, delimited file or phone book holds.
        NumberList segments;
        QString error;
        if (!ReadSegmentSource(name, segments, &error)) {
            Popup::Error(this, error);
            return;
        }
        lines = segments.texts(0, segments.size());
    } else {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            Popup::Error(this, file.errorString());
            return;
        }
        lines = SplitTextLines(Gbk::decode(file.readAll()));
    }
    for (const QString &line : lines) {
        // Lines of any length other than seven are skipped without a message.
        if (line.size() != 7) {
            continue;
        }
        bool isInteger = true;
        // A listed segment is skipped before the integer test is looked at, so only unlisted lines
        // can stop the import.
        if (m_list.SegmentInList(line, &isInteger)) {
            continue;
        }
        if (!isInteger) {
            // A non-integer line ends the import; the lines appended before it stay in the list.
            Popup::Error(this, NotAnIntegerMessage(line));
            return;
        }
        // Unlike the range add, a full list does not end the loop: the message appears once for
        // each remaining new line.
        if (m_list.Full()) {
            Popup::Info(this, QString::fromUtf8(ListFullText));
            continue;
        }
        m_list.AppendSegmentRow(line);
    }
}
