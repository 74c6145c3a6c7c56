/*
 * Dialog that adds either one 11-digit number or a range of numbers to the list through a
 * workspace operation. The radios switch between single and range mode by enabling the second
 * field. DigitsOnly restricts both fields. Each field is read as a seven-character segment and a
 * four-character ending. A range expands to every segment from a to b combined with every ending
 * from d to e, capped by MaxRangeEntries. A single add runs without passing the dialog to
 * RunOperation, while a range add passes it with askingComesBack set.
 */
#include "workspace/frm_magic_add.h"

#include "common/gbk.h"
#include "common/text_utils.h"
#include "widgets/digits_only.h"
#include "widgets/prompter.h"
#include "workspace/workspace_operation.h"
#include "workspace/workspace_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>

TFrmMagicAdd::TFrmMagicAdd(WorkspacePage &page, QWidget *parent) : QDialog(parent), m_page(page) {
    setObjectName(QStringLiteral("FrmMagicAdd"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(507, 108);
    setModal(true); // also when it shows again after a range add
    ImgBackground = MakeImage(this, QStringLiteral("ImgBackground"), QRect(0, 0, 507, 108));
    ImgBackground->setScaledContents(true);
    LoadSkinImage(ImgBackground, QStringLiteral("bg_login.jpg"));

    RadSingle = new QRadioButton(QStringLiteral("单个号码"), this);
    RadSingle->setObjectName(QStringLiteral("RadSingle"));
    RadSingle->setGeometry(24, 18, 90, 20);
    RadSingle->setChecked(true);
    RadRange = new QRadioButton(QStringLiteral("区间号码"), this);
    RadRange->setObjectName(QStringLiteral("RadRange"));
    RadRange->setGeometry(124, 18, 90, 20);
    connect(RadSingle, &QRadioButton::clicked, this, &TFrmMagicAdd::RadioClick);
    connect(RadRange, &QRadioButton::clicked, this, &TFrmMagicAdd::RadioClick);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(24, 52, 120, 22);
    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("------------"), QRect(150, 52, 80, 22));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(236, 52, 120, 22);
    Label1->setEnabled(false);
    Edit2->setEnabled(false);
    DigitsOnly::Install(Edit1);
    DigitsOnly::Install(Edit2);

    ButtonAdd = SkinButton::create(this, QStringLiteral("Add"), QStringLiteral("添加号码"), QRect(398, 22, 85, 24));
    ButtonClose = SkinButton::create(this, QStringLiteral("Close"), QStringLiteral("关    闭"), QRect(398, 58, 85, 24));
    connect(ButtonAdd, &SkinButton::clicked, this, &TFrmMagicAdd::LabAddClick);
    connect(ButtonClose, &SkinButton::clicked, this, &TFrmMagicAdd::LabCloseClick);
    CenterOnScreen(this);
}

void TFrmMagicAdd::RadioClick() {
    // In single mode the second field and its dash are disabled, and LabAddClick ignores them.
    const bool range = RadRange->isChecked();
    Label1->setEnabled(range);
    Edit2->setEnabled(range);
}

void TFrmMagicAdd::LabAddClick() {
    const QString first = Edit1->text();
    const QString second = Edit2->text();
    const bool range = RadRange->isChecked();
    // Both lengths count characters; in single mode only Edit1 has to be 11 long.
    if (first.size() != 11 || (range && second.size() != 11)) {
        Popup::Info(this, QStringLiteral("号码必须为11位数!"));
        return;
    }
    WorkspaceOperation add;
    add.name = QStringLiteral("增加号码");
    add.toFirstPage = false;
    if (!range) {
        // The single number is appended as encoded, with no progress reports.
        add.work = [number = Gbk::encode(first)](OperationRun &run, const ProgressFn &) { run.result->append(number); };
        m_page.RunOperation(add);
        return;
    }
    qint64 a = 0, b = 0, d = 0, e = 0;
    // E.g. "13800000000" to "13800019999" gives a = 1380000, b = 1380001, d = 0, e = 9999.
    if (!ParseStrictInt(first.left(7), &a) || !ParseStrictInt(second.left(7), &b) ||
        !ParseStrictInt(first.mid(7), &d) || !ParseStrictInt(second.mid(7), &e)) {
        Popup::Error(this, QStringLiteral("号码只能由数字组成。"));
        return;
    }
    // The range is the rectangle of segments a..b times endings d..e; an empty one adds nothing.
    if (b < a || e < d) {
        return;
    }
    const qint64 segments = b - a + 1;
    const qint64 endings = e - d + 1;
    // Dividing instead of multiplying keeps the check from overflowing; endings is at least 1 here
    // because e is not below d. E.g. 2 segments of 10000 endings pass only if MaxRangeEntries /
    // 10000 is at least 2.
    if (segments > MaxRangeEntries / endings) {
        Popup::Info(this, QStringLiteral("区间号码过多，每次最多添加%1个号码!").arg(MaxRangeEntries));
        return;
    }
    add.work = [a, b, d, e, segments, endings](OperationRun &run, const ProgressFn &progress) {
        NumberList &list = *run.result;
        // Reserves the whole range at once, since its size is known.
        list.reserve(segments * endings);
        char text[32];
        for (qint64 s = a; s <= b; ++s) {
            for (qint64 t = d; t <= e; ++t) {
                // The segment is written as an integer: a leading zero is lost.
                const int n = std::snprintf(text, sizeof text, "%lld%04lld", static_cast<long long>(s),
                                            static_cast<long long>(t));
                list.append(QByteArrayView(text, n));
            }
            // Progress is reported once per segment, e.g. 1 of 2, then 2 of 2.
            progress(s - a + 1, segments);
        }
    };
    // A large range takes a while: the dialog steps aside meanwhile and then stays open
    // for more additions.
    add.askingComesBack = true;
    m_page.RunOperation(add, this);
}
