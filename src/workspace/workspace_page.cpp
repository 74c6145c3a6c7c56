#include "workspace/workspace_page.h"

#include "common/gbk.h"
#include "common/text_utils.h"
#include "shell/main_context.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "widgets/message_pump.h"
#include "widgets/prompter.h"
#include "workspace/entry_view.h"
#include "workspace/frm_addition.h"
#include "workspace/frm_generate.h"
#include "workspace/frm_magic_add.h"
#include "workspace/frm_remain.h"
#include "workspace/list_ops.h"
#include "workspace/location_analysis_action.h"
#include "workspace/workspace_operation.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace {
// Thrown from a progress report once "取消" was clicked: unwinds the work at once.
struct WorkCancelled {};

// Why the work of an operation failed, in the user's words.
QString FailureReason(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("内存不足");
    } catch (const std::length_error &) {
        return QStringLiteral("内存不足"); // a container asked for more than it can ever hold
    } catch (const std::exception &e) {
        const QString what = QString::fromLocal8Bit(e.what());
        return what.isEmpty() ? QStringLiteral("未知错误") : what;
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}
} // namespace

struct WorkspacePage::Work {
    std::atomic<bool> cancel{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    // Written by the worker; read once it has ended.
    bool cancelled = false;
    std::exception_ptr error;
    std::optional<QString> refusal; // the work could not go on, for this reason
    bool unchanged = false;         // the work found nothing to change
};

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
    ShowEntriesWhole(ListView1);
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
    PopupMenu1->addSeparator();
    NUndo = PopupMenu1->addAction(QStringLiteral("撤销"));
    NUndo->setObjectName(QStringLiteral("NUndo"));
    NUndo->setShortcut(QKeySequence::Undo);
    NRedo = PopupMenu1->addAction(QStringLiteral("重做"));
    NRedo->setObjectName(QStringLiteral("NRedo"));
    NRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The shortcuts work wherever the focus is in the window while the list is in view;
    // a focused text box keeps Ctrl+Z for its own text.
    for (QAction *action : {NUndo, NRedo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        ListView1->addAction(action);
    }
    connect(NUndo, &QAction::triggered, this, &WorkspacePage::Undo);
    connect(NRedo, &QAction::triggered, this, &WorkspacePage::Redo);
    UpdateUndoActions();
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });

    const int y = 398;
    LabListViewReadCnt = MakeLabel(panel, QStringLiteral("LabListViewReadCnt"), QString(), QRect(8, y + 2, 120, 20));
    LabMagicPage = MakeLabel(panel, QStringLiteral("LabMagicPage"), QString(), QRect(128, y + 2, 110, 20));
    LabMagicPage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pagerWidth = LabMagicPage->width();
    m_pagerLeft = LabMagicPage->x();
    m_statusWidth = LabListViewReadCnt->width();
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
    ProgressBar->setGeometry(128, y + 4, 443, 16);
    ProgressBar->setRange(0, 1000);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    // "取消" takes the place of "清   空" while work runs.
    CancelButton = SkinButton::create(panel, QStringLiteral("MagicCancel"), QStringLiteral("取   消"),
                                      ButtonLast->image()->geometry());
    SetButtonVisible(CancelButton, false);
    connect(CancelButton, &SkinButton::clicked, this, [this] {
        if (m_work) {
            m_work->cancel.store(true, std::memory_order_relaxed);
            CancelButton->hit()->setEnabled(false);
        }
    });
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
    ShowStatus(text + m_historyNote);
    m_historyNote.clear();
}

void WorkspacePage::ShowStatus(const QString &text) {
    m_statusText = text;
    UpdatePager();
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
                const NumberEntry entry = Numbers.at(i);
                auto *item = new QListWidgetItem(Gbk::decode(entry), ListView1);
                item->setData(Qt::UserRole, i);
                TipWhenShortened(ListView1, item);
            }
            ListView1->setUpdatesEnabled(true);
        }
        PageCount = (count + PageSize - 1) / PageSize;
    }
    UpdatePager();
}

QList<QWidget *> WorkspacePage::PagerWidgets() const {
    QList<QWidget *> widgets{LabMagicPage, Label17, Edit11, Label18};
    for (SkinButton *button : {ButtonGo, ButtonPre, ButtonNext}) {
        widgets << button->image() << button->hit() << button->caption();
    }
    return widgets;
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
    // "第 [page] 页" and the buttons keep their places whatever the counter shows: the
    // counter ends where its place ends, and a longer one grows to the left, into the
    // room of the status line.
    const int counterRight = m_pagerLeft + m_pagerWidth;
    const int counterWidth = std::max(LabMagicPage->sizeHint().width(), 1);
    LabMagicPage->setGeometry(counterRight - counterWidth, LabMagicPage->y(), counterWidth, LabMagicPage->height());
    ShowStatusBeside();
}

// The status line widens for a longer text, up to a limit and never into the counter;
// a text longer still ends in "…" and shows whole as the label's tip.
void WorkspacePage::ShowStatusBeside() {
    const QString &text = m_statusText;
    const QFontMetrics metrics(LabListViewReadCnt->font());
    const int room = LabMagicPage->x() - 4 - LabListViewReadCnt->x();
    const int limit = std::max(0, std::min(m_statusWidth * 5 / 4, room));
    const int needed = metrics.horizontalAdvance(text) + 2;
    if (needed <= limit) {
        LabListViewReadCnt->setText(text);
        LabListViewReadCnt->setToolTip(QString());
    } else {
        LabListViewReadCnt->setText(metrics.elidedText(text, Qt::ElideRight, limit - 2));
        LabListViewReadCnt->setToolTip(text);
    }
    LabListViewReadCnt->resize(std::min(std::max(needed, m_statusWidth), limit), LabListViewReadCnt->height());
}

bool WorkspacePage::BeginBusy() {
    if (m_busy) {
        return false;
    }
    m_busy = true;
    m_pageBeforeWork = CurrentPage;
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
    UpdateUndoActions();
}

// Work off the window's thread ----------------------------------------------------------

WorkspacePage::Outcome WorkspacePage::RunOffThread(const QString &name,
                                                   const std::function<void(const ProgressFn &)> &work) {
    auto state = std::make_shared<Work>();
    m_work = state;
    // The bar takes the pager's place while the work runs.
    for (QWidget *w : PagerWidgets()) {
        w->hide();
    }
    ProgressBar->setValue(0);
    ProgressBar->show();
    ProgressBar->raise();
    CancelButton->hit()->setEnabled(true);
    SetButtonVisible(CancelButton, true);
    for (QLabel *label : {CancelButton->image(), CancelButton->caption(), CancelButton->hit()}) {
        label->raise();
    }
    // The window's own loop runs on meanwhile (paints, the clock, the service's replies);
    // every tick moves the bar.
    RunWithMessages(
        [&state = *state, &work, observer = ProgressObserver] {
            const ProgressFn progress = [&state, &observer](qint64 done, qint64 total) {
                if (observer) {
                    observer(done, total);
                }
                if (state.cancel.load(std::memory_order_relaxed)) {
                    throw WorkCancelled();
                }
                state.done.store(done, std::memory_order_relaxed);
                state.total.store(total, std::memory_order_relaxed);
            };
            try {
                work(progress);
            } catch (const WorkCancelled &) {
                state.cancelled = true;
            } catch (const WorkRefused &refused) {
                state.refusal = refused.reason;
            } catch (const WorkUnchanged &) {
                state.unchanged = true;
            } catch (...) {
                state.error = std::current_exception();
            }
        },
        [&] {
            const qint64 total = state->total.load(std::memory_order_relaxed);
            if (total > 0) {
                ProgressBar->setValue(static_cast<int>(state->done.load(std::memory_order_relaxed) * 1000 / total));
            }
        },
        [&] { state->cancel.store(true); }); // the program is quitting: stop at the next report
    m_work.reset();
    ProgressBar->hide();
    SetButtonVisible(CancelButton, false);
    LabMagicPage->show();
    UpdatePager();
    if (state->error) {
        // A failure ends this operation only: the caller takes it as stopped (the list
        // stays as it was, no undo step), the user is told, and the program goes on.
        const QString reason = FailureReason(state->error);
        state->error = nullptr; // what the work held goes now
        if (name == QLatin1String("乱序")) {
            // The shuffle has its own word for every failure.
            SetStatus(QStringLiteral("乱序失败: %1").arg(reason));
            Popup::Info(ListView1, QStringLiteral("找到异常!"));
        } else {
            const QString text = QStringLiteral("%1失败: %2").arg(name, reason);
            SetStatus(text);
            Popup::Error(ListView1, text);
        }
        return Outcome::Cancelled;
    }
    if (state->unchanged) {
        return Outcome::Cancelled;
    }
    if (state->refusal) {
        // The reason says it all; the status line keeps its "正在…" text.
        Popup::Error(ListView1, *state->refusal);
        return Outcome::Cancelled;
    }
    if (state->cancelled) {
        SetStatus(QStringLiteral("已取消: %1").arg(name));
        return Outcome::Cancelled;
    }
    return Outcome::Done;
}

void WorkspacePage::CancelWork() {
    if (m_work) {
        m_work->cancel.store(true);
    }
}

bool WorkspacePage::CancelRequested() const {
    const std::shared_ptr<Work> work = m_work;
    return work && work->cancel.load(std::memory_order_relaxed);
}

WorkspacePage::Outcome WorkspacePage::ChangeList(const QString &name,
                                                 const std::function<void(NumberList &, const ProgressFn &)> &work,
                                                 StartFrom start) {
    NumberList result;
    const Outcome outcome = RunOffThread(name, [&](const ProgressFn &progress) {
        try {
            if (start == StartFrom::Copy) {
                result = Numbers;
            }
            work(result, progress);
        } catch (...) {
            result.clear(); // the memory goes back here, not on the window's thread
            throw;
        }
    });
    if (outcome == Outcome::Cancelled) {
        return outcome;
    }
    Numbers.swap(result);
    ShowListPage(); // the result is in view while the operation asks its last questions
    RecordStep(name, result);
    if (!m_historyNote.isEmpty()) {
        ShowStatus(m_statusText + m_historyNote);
    }
    return outcome;
}

void WorkspacePage::RecordStep(const QString &name, NumberList &before) {
    if (History.Record(name, std::move(before), m_pageBeforeWork) > 0) {
        // Said with the next status text: an old step went for memory, or this one
        // alone is more than the history may hold.
        m_historyNote = History.CanUndo() ? QStringLiteral(" (内存不足, 较早的撤销步骤已丢弃)")
                                          : QStringLiteral(" (列表过大, 无法撤销)");
    }
    UpdateUndoActions();
}

void WorkspacePage::Undo() {
    TakeHistoryStep(true);
}

void WorkspacePage::Redo() {
    TakeHistoryStep(false);
}

void WorkspacePage::TakeHistoryStep(bool back) {
    if (m_busy || !(back ? History.CanUndo() : History.CanRedo())) {
        return;
    }
    const QString name = back ? History.Undo(Numbers, CurrentPage) : History.Redo(Numbers, CurrentPage);
    ShowListPage();
    SetStatus((back ? QStringLiteral("已撤销: %1") : QStringLiteral("已重做: %1")).arg(name));
    UpdateUndoActions();
}

void WorkspacePage::UpdateUndoActions() {
    NUndo->setEnabled(!m_busy && History.CanUndo());
    NRedo->setEnabled(!m_busy && History.CanRedo());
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
    WorkspaceBusy busy(*this);
    const QByteArray selected = Numbers.at(shown).toByteArray();
    ChangeList(QStringLiteral("删除号码"),
               [&selected](NumberList &list, const ProgressFn &) { RemoveFirstCopy(list, selected); });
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
