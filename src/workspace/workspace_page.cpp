#include "workspace/workspace_page.h"

#include "common/gbk.h"
#include "common/text_utils.h"
#include "shell/main_context.h"
#include "shell/platform.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "widgets/message_pump.h"
#include "widgets/prompter.h"
#include "workspace/frm_addition.h"
#include "workspace/frm_generate.h"
#include "workspace/frm_magic_add.h"
#include "workspace/frm_remain.h"
#include "workspace/list_ops.h"
#include "workspace/location_analysis_action.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>

#include <algorithm>
#include <memory>

namespace {

const QString kOpenFilter = QStringLiteral("号码文件 (*.txt)");
const QString kSaveFilter = QStringLiteral("号码文件(*.txt)");

const QString kOpenTitle = QStringLiteral("打开号码文件");
const QString kSaveTitle = QStringLiteral("保存号码文件");

} // namespace

WorkspacePage::WorkspacePage(MainContext &context, QWidget *panel, QObject *parent) : QObject(parent), ctx(context) {
    BuildView(panel);
    BuildTools(panel);
    UpdatePager();
}

WorkspacePage::~WorkspacePage() = default;

void WorkspacePage::BuildView(QWidget *panel) {
    ListView1 = new QListWidget(panel);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(8, 8, 652, 384);
    // Items flow down and then across, like a list-style view without columns.
    ListView1->setViewMode(QListView::ListMode);
    ListView1->setFlow(QListView::TopToBottom);
    ListView1->setWrapping(true);
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setUniformItemSizes(true);
    // 6 columns of 23 rows: one page of 138 entries fits without scrolling.
    QFont font = ListView1->font();
    font.setPixelSize(12);
    ListView1->setFont(font);
    ListView1->setGridSize(QSize(106, 16));
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setAcceptDrops(true);
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->viewport()->installEventFilter(this);
    ListView1->hide(); // the web memo panel covers its place until a page switch or an import

    PopupMenu1 = new QMenu(ListView1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("增加号码"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("删除号码"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("规范号码"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = PopupMenu1->addAction(QStringLiteral("导出归属地明细..."));
    N4->setObjectName(QStringLiteral("N4"));
    connect(N1, &QAction::triggered, this, &WorkspacePage::N1Click);
    connect(N2, &QAction::triggered, this, &WorkspacePage::N2Click);
    connect(N3, &QAction::triggered, this, &WorkspacePage::N3Click);
    connect(N4, &QAction::triggered, this, &WorkspacePage::N4Click);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });

    const int y = 398;
    LabListViewReadCnt = MakeLabel(panel, QStringLiteral("LabListViewReadCnt"), QString(), QRect(8, y + 2, 120, 20));
    LabMagicPage = MakeLabel(panel, QStringLiteral("LabMagicPage"), QString(), QRect(128, y + 2, 110, 20));
    m_pagerWidth = LabMagicPage->width();
    Label17 = MakeLabel(panel, QStringLiteral("Label17"), QStringLiteral("第"), QRect(240, y + 2, 14, 20));
    Edit11 = new QLineEdit(panel);
    Edit11->setObjectName(QStringLiteral("Edit11"));
    Edit11->setGeometry(254, y + 1, 36, 22);
    Label18 = MakeLabel(panel, QStringLiteral("Label18"), QStringLiteral("页"), QRect(292, y + 2, 14, 20));
    ButtonGo = SkinButton::create(panel, QStringLiteral("MagicGo"), QStringLiteral("跳  转"), QRect(308, y, 85, 24));
    ButtonPre = SkinButton::create(panel, QStringLiteral("MagicPre"), QStringLiteral("上一页"), QRect(397, y, 85, 24));
    ButtonNext =
        SkinButton::create(panel, QStringLiteral("MagicNext"), QStringLiteral("下一页"), QRect(486, y, 85, 24));
    ButtonLast =
        SkinButton::create(panel, QStringLiteral("MagicLast"), QStringLiteral("清   空"), QRect(575, y, 85, 24));
    connect(ButtonGo, &SkinButton::clicked, this, &WorkspacePage::LabMagicGoClick);
    connect(ButtonPre, &SkinButton::clicked, this, &WorkspacePage::LabMagicPreClick);
    connect(ButtonNext, &SkinButton::clicked, this, &WorkspacePage::LabMagicNextClick);
    connect(ButtonLast, &SkinButton::clicked, this, &WorkspacePage::LabMagicLastClick);

    ProgressBar = new QProgressBar(panel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(128, y + 4, 532, 16);
    ProgressBar->setRange(0, 1000);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
}

void WorkspacePage::BuildTools(QWidget *panel) {
    auto *group = new QGroupBox(QStringLiteral("功能区域"), panel);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setGeometry(668, 4, 106, 418);
    group->lower();
    if (QWidget *frame = panel->findChild<QWidget *>(QStringLiteral("ImgFrame_2"))) {
        frame->lower();
    }
    GroupBox1 = group;
    struct Tool {
        const char *stem;
        const char *caption;
        void (WorkspacePage::*handler)();
    };
    static const Tool tools[] = {
        {"MagicOpen", "导   入", &WorkspacePage::LabMagicOpenClick},
        {"NotNumber", "去非手机号", &WorkspacePage::LabNotNumberClick},
        {"MagicDouble", "去重复号", &WorkspacePage::LabMagicDoubleClick},
        {"MagicFilter", "号码本过滤", &WorkspacePage::LabMagicFilterClick},
        {"MagicLT", "特色分拣", &WorkspacePage::LabMagicLTClick},
        {"MagicYD", "增减前/后缀", &WorkspacePage::LabMagicYDClick},
        {"MagicSort", "排   序", &WorkspacePage::LabMagicSortClick},
        {"MagicLuan", "乱   序", &WorkspacePage::LabMagicLuanClick},
        {"MagicAdd", "运营商分析", &WorkspacePage::LabMagicAddClick},
        {"MagicArea", "归属地分析", &WorkspacePage::LabMagicAreaClick},
        {"MagicClear", "生成号码", &WorkspacePage::LabMagicClearClick},
        {"MagicSave", "保   存", &WorkspacePage::LabMagicSaveClick},
    };
    int y = 24;
    for (const Tool &tool : tools) {
        SkinButton *button = SkinButton::create(panel, QString::fromLatin1(tool.stem), QString::fromUtf8(tool.caption),
                                                QRect(678, y, 85, 24));
        connect(button, &SkinButton::clicked, this, tool.handler);
        ToolButtons.append(button);
        y += 31;
    }
    // The numbering plan: checked, the cleaning and the carrier analysis know every
    // mobile prefix in use today; clear, the 27 prefixes the program always knew.
    ChkPlan = new QCheckBox(QStringLiteral("使用最新号段表"), panel);
    ChkPlan->setObjectName(QStringLiteral("ChkPlan"));
    QFont font = ChkPlan->font();
    font.setPixelSize(11);
    ChkPlan->setFont(font);
    ChkPlan->setGeometry(671, y + 4, 101, 20);
    ChkPlan->setToolTip(QStringLiteral("去非手机号和运营商分析使用最新号段表（含166、17x、19x和广电192）；\n"
                                       "不选时使用原来的27个号段"));
    ChkPlan->setChecked(ctx.Settings && ReadUseCurrentPlan(*ctx.Settings));
    connect(ChkPlan, &QCheckBox::clicked, this, &WorkspacePage::ChkPlanClick);
}

NumberingPlan WorkspacePage::Plan() const {
    return ChkPlan->isChecked() ? NumberingPlan::Current : NumberingPlan::Classic;
}

void WorkspacePage::ChkPlanClick(bool checked) {
    if (ctx.Settings && !WriteUseCurrentPlan(*ctx.Settings, checked)) {
        const QSignalBlocker blocker(ChkPlan);
        ChkPlan->setChecked(!checked);
        Popup::Error(ListView1, ctx.Settings->errorString());
    }
}

void WorkspacePage::ShowView() {
    ListView1->show();
    Q_EMIT viewShown();
}

void WorkspacePage::SetStatus(const QString &text) {
    LabListViewReadCnt->setText(text);
}

void WorkspacePage::SetButtonVisible(SkinButton *button, bool visible) {
    button->image()->setVisible(visible);
    button->hit()->setVisible(visible);
    if (button->caption()) {
        button->caption()->setVisible(visible);
    }
}

void WorkspacePage::ShowListPage() {
    ListView1->clear();
    const qint64 count = Numbers.size();
    if (count == 0) {
        CurrentPage = 0;
        PageCount = 0;
    } else {
        if (CurrentPage == 0) {
            CurrentPage = 1;
        }
        if (CurrentPage < 0) {
            // A page before the first has no entries to show.
            Popup::Info(ListView1, QStringLiteral("错误找到了!"));
            return;
        }
        // Pages past the end show nothing; compare before multiplying so that a huge
        // page number cannot overflow.
        if (CurrentPage - 1 < (count + PageSize - 1) / PageSize) {
            const qint64 first = (CurrentPage - 1) * PageSize;
            const qint64 last = qMin(count, first + PageSize);
            ListView1->setUpdatesEnabled(false);
            for (qint64 i = first; i < last; ++i) {
                auto *item = new QListWidgetItem(Gbk::decode(Numbers.at(i)), ListView1);
                item->setData(Qt::UserRole, i);
            }
            ListView1->setUpdatesEnabled(true);
        }
        PageCount = (count + PageSize - 1) / PageSize;
    }
    UpdatePager();
}

void WorkspacePage::UpdatePager() {
    SetButtonVisible(ButtonPre, CurrentPage >= 2);
    SetButtonVisible(ButtonNext, CurrentPage < PageCount);
    const bool pages = PageCount > 0;
    SetButtonVisible(ButtonGo, pages);
    Label17->setVisible(pages);
    Edit11->setVisible(pages);
    Label18->setVisible(pages);
    LabMagicPage->setText(QStringLiteral("%1/%2 页(%3条)").arg(CurrentPage).arg(PageCount).arg(Numbers.size()));
    // The counter of a long list is wider than its place: it grows, and "第 [page] 页"
    // moves along behind it instead of covering the total.
    LabMagicPage->resize(std::max(m_pagerWidth, LabMagicPage->sizeHint().width()), LabMagicPage->height());
    int x = LabMagicPage->geometry().right() + 2;
    for (QWidget *w : {static_cast<QWidget *>(Label17), static_cast<QWidget *>(Edit11), static_cast<QWidget *>(Label18)}) {
        w->move(x, w->y());
        x += w->width() + 2;
    }
}

bool WorkspacePage::BeginBusy() {
    if (m_busy) {
        return false;
    }
    m_busy = true;
    SetButtonsEnabled(false);
    return true;
}

void WorkspacePage::EndBusy() {
    m_busy = false;
    ProgressBar->hide();
    SetButtonsEnabled(true);
}

void WorkspacePage::SetButtonsEnabled(bool enabled) {
    QList<SkinButton *> all = ToolButtons;
    all << ButtonGo << ButtonPre << ButtonNext << ButtonLast;
    for (SkinButton *button : std::as_const(all)) {
        button->hit()->setEnabled(enabled);
        if (button->caption()) {
            button->caption()->setEnabled(enabled);
        }
    }
    Edit11->setEnabled(enabled);
    ChkPlan->setEnabled(enabled);
    N1->setEnabled(enabled);
    N2->setEnabled(enabled);
    N3->setEnabled(enabled);
    N4->setEnabled(enabled);
}

ProgressFn WorkspacePage::Progress() {
    auto pump = std::make_shared<MessagePump>();
    return [this, pump](qint64 done, qint64 total) {
        if (total > 0) {
            ProgressBar->show();
            ProgressBar->setValue(static_cast<int>(done * 1000 / total));
        }
        pump->poll();
    };
}

void WorkspacePage::OfferSaveRemoved(const NumberList &removed) {
    if (!Popup::Ask(ListView1, QStringLiteral("成功删除%1个号码，是否保存已删除的号码？").arg(removed.size()))) {
        return;
    }
    const QString chosen = Popup::SaveFile(ListView1, ProgramFolder(), kSaveFilter, kSaveTitle);
    if (chosen.isEmpty()) {
        return;
    }
    QString error;
    if (!WriteNumberFile(chosen + QStringLiteral(".txt"), removed, &error)) {
        Popup::Error(ListView1, error);
        return;
    }
    Popup::Info(ListView1, QStringLiteral("保存完成!"));
}

// Paging ---------------------------------------------------------------------------

void WorkspacePage::LabMagicNextClick() {
    if (m_busy) {
        return;
    }
    if (CurrentPage < PageCount) {
        ++CurrentPage;
    }
    ShowListPage();
}

void WorkspacePage::LabMagicPreClick() {
    if (m_busy) {
        return;
    }
    if (CurrentPage > 0) {
        --CurrentPage;
    }
    ShowListPage();
}

void WorkspacePage::LabMagicGoClick() {
    if (m_busy || Edit11->text().isEmpty()) {
        return;
    }
    qint64 page = 0;
    if (!ParseStrictInt(Edit11->text(), &page)) {
        Popup::Error(ListView1, QStringLiteral("\"%1\" 不是有效的页码。").arg(Edit11->text()));
        return;
    }
    CurrentPage = page;
    ShowListPage();
}

// Import, drop, save, clear --------------------------------------------------------

void WorkspacePage::LabMagicOpenClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    ShowView();
    ReadFiles(Popup::OpenFiles(ListView1, ProgramFolder(), kOpenFilter, kOpenTitle));
}

void WorkspacePage::ImportFiles(const QStringList &files) {
    WorkspaceBusy busy(*this);
    if (!busy || files.isEmpty()) {
        return;
    }
    ShowView();
    ReadFiles(files);
}

void WorkspacePage::ReadFiles(const QStringList &files) {
    if (files.isEmpty()) {
        return;
    }
    SetStatus(QStringLiteral("正在打开文件......"));
    for (const QString &file : files) {
        QString error;
        if (!ReadNumberFile(file, Numbers, &error)) {
            // The files read before this one stay in the list.
            ShowListPage();
            Popup::Error(ListView1, error);
            return;
        }
    }
    ShowListPage();
    SetStatus(QStringLiteral("打开文件完成!"));
}

void WorkspacePage::LoadDroppedFile(const QStringList &paths) {
    if (paths.size() > 1) {
        Popup::Plain(ListView1, QStringLiteral("每次请只加载一个文件!"));
        return;
    }
    if (paths.isEmpty()) {
        return;
    }
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    CurrentPage = 0;
    QString error;
    const bool read = ReadNumberFile(paths.first(), Numbers, &error);
    ShowListPage();
    if (!read) {
        Popup::Plain(ListView1, QStringLiteral("不支持的文件!"));
    }
}

bool WorkspacePage::eventFilter(QObject *watched, QEvent *event) {
    // Only drag and drop events are wanted; checking their type before asking the list for its
    // viewport keeps the filter away from a list that is being destroyed.
    const QEvent::Type type = event->type();
    const bool dragOrDrop = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
    if (dragOrDrop && watched == ListView1->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasUrls()) {
                QStringList paths;
                for (const QUrl &url : drop->mimeData()->urls()) {
                    paths.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
                }
                drop->acceptProposedAction();
                LoadDroppedFile(paths);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void WorkspacePage::LabMagicSaveClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    const QString chosen = Popup::SaveFile(ListView1, ProgramFolder(), kSaveFilter, kSaveTitle);
    if (chosen.isEmpty()) {
        return;
    }
    SetStatus(QStringLiteral("正在保存......"));
    const QString target = chosen + QStringLiteral("_%1.txt").arg(Numbers.size());
    QString error;
    if (!WriteNumberFile(target, Numbers, &error)) {
        Popup::Error(ListView1, error);
        return;
    }
    SetStatus(QStringLiteral("保存完成!"));
    Popup::Info(ListView1, QStringLiteral("保存完成!"));
}

void WorkspacePage::LabMagicLastClick() {
    WorkspaceBusy busy(*this);
    if (!busy) {
        return;
    }
    SetStatus(QStringLiteral("正在清空数据......"));
    CurrentPage = 0;
    Numbers.clear();
    ShowListPage();
    SetStatus(QStringLiteral("清空数据完成!"));
    Popup::Info(ListView1, QStringLiteral("清空数据完成!"));
}

// Context menu ----------------------------------------------------------------------

void WorkspacePage::N1Click() {
    if (m_busy || !FrmMagicAdd) {
        return;
    }
    Popup::Exec(FrmMagicAdd);
}

void WorkspacePage::N2Click() {
    QListWidgetItem *item = ListView1->currentItem();
    if (m_busy || !item || !item->isSelected()) {
        return;
    }
    const qint64 shown = item->data(Qt::UserRole).toLongLong();
    if (shown < 0 || shown >= Numbers.size()) {
        return;
    }
    // The earliest entry equal to the selected one, letter case ignored.
    std::string wanted;
    FoldCase(Numbers.at(shown), wanted);
    std::string scratch;
    for (qint64 i = 0; i < Numbers.size(); ++i) {
        const QByteArrayView entry = Numbers.at(i);
        if (entry.size() != static_cast<qsizetype>(wanted.size())) {
            continue;
        }
        scratch.clear();
        FoldCase(entry, scratch);
        if (scratch == wanted) {
            Numbers.removeAt(i);
            break;
        }
    }
    ShowListPage();
}

// Tools of other files: each opens while no operation runs; a tool that changes the
// list holds a WorkspaceBusy meanwhile.

void WorkspacePage::LabMagicAreaClick() {
    if (!m_busy) {
        RunLocationAnalysis(*this);
    }
}

void WorkspacePage::LabMagicLTClick() {
    if (!m_busy && FrmRemain) {
        Popup::Exec(FrmRemain);
    }
}

void WorkspacePage::LabMagicYDClick() {
    if (!m_busy && FrmAddition) {
        Popup::Exec(FrmAddition);
    }
}

void WorkspacePage::LabMagicClearClick() {
    if (!m_busy && FrmGenerate) {
        Popup::Exec(FrmGenerate);
    }
}
