// Every text of every window is shown whole: the main window's five pages, every dialog
// the program creates and its message boxes are walked, and each caption, label, check
// box, radio button, group box title, header section and grid or list cell is measured
// with the font it is drawn in against the room its control gives it. CTest runs this
// on a 1280×1024 screen at the default scale, at 125 % and at 150 %: every window must
// fit that screen, a control of a window that scrolls inside is measured once scrolled
// into view, and the names shown are the longest of the location data the build made.
#include "app/program_body.h"
#include "common/gbk.h"
#include "promotion/frm_advert_main.h"
#include "retrieval/frm_section.h"
#include "retrieval/segment_check_page.h"
#include "scripted_prompter.h"
#include "service/account_page.h"
#include "service/detail_page.h"
#include "service/protocol.h"
#include "shell/main_window.h"
#include "storage/program_folder.h"
#include "shell/splash.h"
#include "storage/location_db.h"
#include "widgets/chinese_qt.h"
#include "widgets/skin.h"
#include "widgets/string_grid.h"
#include "workspace/frm_area.h"
#include "workspace/frm_company.h"
#include "workspace/workspace_page.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEngine>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Gives the text as drawn once mnemonic markers are taken out. For example "&Save && Exit" becomes
// "Save & Exit": each doubled ampersand is first parked as \x01 so that removing every single '&'
// cannot touch it, and is then put back as one '&'.
QString Shown(QString text) {
    // A mnemonic marker is not drawn; "&&" draws one ampersand.
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
}

// Returns the advance of the widest line, so a multi-line caption needs only as much width as its
// longest line. For "ab\nabcd" the result is the advance of "abcd"; an empty text gives 0.
int TextWidth(const QFontMetrics &metrics, const QString &text) {
    int widest = 0;
    for (const QString &line : text.split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// The part of `widget` (in its own coordinates) that its parents leave visible.
QRect VisiblePart(const QWidget *widget) {
    // Starts from the whole widget and cuts away whatever each parent up to the window leaves
    // outside its own rectangle.
    QRect part = widget->rect();
    QPoint offset;
    // The walk stops at the window or at a widget without a parent, so the window's own edges are
    // never used to cut.
    for (const QWidget *child = widget; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
        // offset is the widget's position in the coordinates of the current parent, added up over
        // each level climbed.
        offset += child->pos();
        // The parent's rectangle expressed in the widget's coordinates. For example, a 100 px wide
        // widget at x = 250 in a 300 px wide parent gives QRect(-250, 0, 300, h), so 50 px of the
        // widget remain.
        part &= QRect(-offset, child->parentWidget()->size());
    }
    return part;
}

// A control of a window that scrolls inside is read once the user has scrolled to it.
void ScrollIntoView(QWidget *widget) {
    // Every scroll area above the widget is asked in turn, so a widget inside nested scroll areas
    // is brought into view at each level.
    for (QWidget *above = widget->parentWidget(); above; above = above->parentWidget()) {
        // Only an area that holds a contents widget can scroll. Zero margins leave the widget's
        // edge at the viewport's edge rather than asking for extra room.
        if (auto *area = qobject_cast<QScrollArea *>(above); area && area->widget()) {
            area->ensureWidgetVisible(widget, 0, 0);
        }
    }
}

// Collects "window/objectName "text": needs N, has M" for every text too big for its room.
class FitCheck {
public:
    // One entry per failed measurement, so a label that is both too wide and too high is listed
    // twice.
    QStringList clipped;

    // Lists every clipped text and tells whether there was none.
    bool allWhole() const {
        // Each clipped text goes to the test log, so the QVERIFY2 message can refer to the list
        // printed above it.
        for (const QString &text : clipped) {
            qWarning().noquote() << "clipped:" << text;
        }
        return clipped.isEmpty();
    }

    // Measures every visible descendant of the window. Hidden pages and controls are skipped, so
    // the caller has to show a page before walking it.
    void window(QWidget *window) {
        // Polishing applies the style and style sheet, so fonts, margins and sizes are final
        // before anything is measured.
        window->ensurePolished();
        // findChildren searches recursively, so controls nested in panels, scroll areas and item
        // views are all reached.
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (widget->isVisible()) {
                widget->ensurePolished();
                // Scrolling must come before measuring, because VisiblePart reads the geometry as
                // it stands after scrolling.
                ScrollIntoView(widget);
                control(window, widget);
            }
        }
    }

private:
    // Formats one entry, for example "dlg/okButton "OK": 80 px wide, has 60". An empty object name
    // leaves its part of the path empty.
    void report(QWidget *window, const QObject *control, const QString &text, int needs, int has,
                const char *what = "wide") {
        clipped << QStringLiteral("%1/%2 \"%3\": %4 px %5, has %6")
                       .arg(window->objectName(), control->objectName(), text, QString::number(needs),
                            QLatin1String(what), QString::number(has));
    }

    // The order of the casts matters: a QHeaderView is itself a QAbstractItemView, so headers must
    // be caught before the item-view branch, or their sections would be checked as cells.
    void control(QWidget *window, QWidget *widget) {
        // The room a control has is only the part of it that its parents leave visible, in its own
        // coordinates.
        const QRect room = VisiblePart(widget);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            labelText(window, label, room);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            buttonText(window, button, room);
        } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            if (!box->title().isEmpty()) {
                QStyleOptionGroupBox option;
                option.initFrom(box);
                option.text = box->title();
                option.textAlignment = box->alignment();
                option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
                // The style's label rectangle gives where the title starts inside the box, for
                // example after a left indent.
                const QRect label =
                    box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
                // Mnemonic markers are stripped before measuring, because they are not drawn.
                const int needs = label.left() + box->fontMetrics().horizontalAdvance(Shown(box->title()));
                // The title is measured from the box's left edge and compared with the exclusive
                // right edge of the visible part. For a room spanning 0..199, right() is 199, so
                // 200 px are available.
                if (needs > room.right() + 1) {
                    report(window, box, box->title(), needs, room.right() + 1);
                }
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // Only a non-editable combo box whose current text is not empty is checked; an empty
            // one has nothing to clip.
            if (!combo->isEditable() && !combo->currentText().isEmpty()) {
                QStyleOptionComboBox option;
                option.initFrom(combo);
                // The edit field is the part of the combo box left for the text once the style has
                // placed the arrow and frame.
                const QRect field =
                    combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
                const int needs = combo->fontMetrics().horizontalAdvance(combo->currentText());
                if (needs > field.width()) {
                    report(window, combo, combo->currentText(), needs, field.width());
                }
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            headerTexts(window, header);
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            cellTexts(window, view);
        }
    }

    void labelText(QWidget *window, QLabel *label, const QRect &room) {
        // Empty labels and labels that show a pixmap have no text to measure.
        if (label->text().isEmpty() || !label->pixmap().isNull()) {
            return;
        }
        const int margin = label->margin();
        // The label's margin is taken off every side of its contents rectangle. The result is cut
        // to the visible room, so a label partly hidden by its parents counts as having less
        // space.
        const QRect text = label->contentsRect().adjusted(margin, margin, -margin, -margin) & room;
        const QFontMetrics metrics = label->fontMetrics();
        // A word-wrapped label cannot run too wide, because it breaks its lines. What matters is
        // the height it needs at its present width, compared with the visible height.
        if (label->wordWrap()) {
            const int needs = label->heightForWidth(label->width());
            if (needs > room.height()) {
                report(window, label, label->text(), needs, room.height(), "high");
            }
            return;
        }
        int needs = 0;
        // Rich text is laid out as HTML with the label's font and no document margin; its ideal
        // width is rounded up to whole pixels.
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            needs = int(std::ceil(document.idealWidth()));
        } else {
            // A label with a buddy draws its mnemonic underlined instead of its "&".
            needs = TextWidth(metrics, label->buddy() ? Shown(label->text()) : label->text());
        }
        // An indent is added to the width needed unless the text is centred horizontally.
        if (label->indent() > 0 && !(label->alignment() & Qt::AlignHCenter)) {
            needs += label->indent();
        }
        if (needs > text.width()) {
            report(window, label, label->text(), needs, text.width());
        }
        // The first line takes the font's height and each further line adds one line spacing. For
        // example, height 17, spacing 19 and three lines need 17 + 2 × 19 = 55 px.
        const int lines = int(label->text().count(u'\n')) + 1;
        const int high = metrics.height() + (lines - 1) * metrics.lineSpacing();
        if (high > text.height()) {
            report(window, label, label->text(), high, text.height(), "high");
        }
    }

    // The option carries the text, icon and icon size, so the style lays out the same contents it
    // draws.
    void buttonText(QWidget *window, QAbstractButton *button, const QRect &room) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        // SE_PushButtonContents in indicator means "no indicator", so push and tool buttons skip
        // the check for a check mark.
        QStyle::SubElement indicator = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox *>(button)) {
            contents = QStyle::SE_CheckBoxContents;
            indicator = QStyle::SE_CheckBoxIndicator;
        } else if (qobject_cast<QRadioButton *>(button)) {
            contents = QStyle::SE_RadioButtonContents;
            indicator = QStyle::SE_RadioButtonIndicator;
        }
        const QString text = Shown(button->text());
        if (indicator != QStyle::SE_PushButtonContents) {
            const QRect mark = button->style()->subElementRect(indicator, &option, button);
            // The check mark or radio circle must lie wholly within the visible room. When it does
            // not, its right edge + 1 is reported as the width needed.
            if (!room.contains(mark)) {
                report(window, button, text + QStringLiteral(" (indicator)"), mark.right() + 1, room.right() + 1);
            }
        }
        // A button without text can still fail on its indicator, so the indicator is checked
        // before this return.
        if (text.isEmpty()) {
            return;
        }
        // The style's contents rectangle is cut to the visible part, just as for labels.
        const QRect area = button->style()->subElementRect(contents, &option, button) & room;
        int needs = button->fontMetrics().horizontalAdvance(text);
        if (!option.icon.isNull()) {
            // An icon adds its width plus 4 px of space between icon and text.
            needs += option.iconSize.width() + 4;
        }
        if (needs > area.width()) {
            report(window, button, text, needs, area.width());
        }
    }

    // Checks each visible section title against the width of its section.
    void headerTexts(QWidget *window, QHeaderView *header) {
        if (!header->model()) {
            return;
        }
        // The style's header margin is counted on both sides of the title.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section)) {
                continue;
            }
            const QString text = header->model()->headerData(section, header->orientation()).toString();
            if (text.isEmpty()) {
                continue;
            }
            int needs = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
            // Only the section that shows the sort arrow needs room for the arrow plus one more
            // margin.
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section) {
                needs += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
            }
            // A horizontal header gives each section its own size. Every section of a vertical
            // header shares the header's width.
            const int has = header->orientation() == Qt::Horizontal ? header->sectionSize(section) : header->width();
            if (needs > has) {
                report(window, header, text, needs, has);
            }
        }
    }

    // Cells of a grid must hold their text; items of a list or tree must besides show
    // whole in the view (a name cut at the view's edge is not readable either).
    void cellTexts(QWidget *window, QAbstractItemView *view) {
        QAbstractItemModel *model = view->model();
        if (!model) {
            return;
        }
        // A grid cell is measured on its own. A list or tree item is also cut to the viewport, so
        // an item running past the view's right edge fails.
        const bool grid = qobject_cast<QTableView *>(view) != nullptr;
        const QRect viewport = view->viewport()->rect();
        const QFontMetrics metrics(view->font());
        const auto check = [&](const QModelIndex &index) {
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect cell = view->visualRect(index);
            // Empty texts, cells of zero size such as those of hidden columns, and cells outside
            // the viewport are not measured.
            if (text.isEmpty() || cell.isEmpty() || !cell.intersects(viewport)) {
                return; // scrolled out of view
            }
            const QRect seen = grid ? cell : (cell & viewport);
            // The 6 px added stand for the item's text margins, the same allowance the location
            // grid test uses.
            const int needs = metrics.horizontalAdvance(text) + 6; // the item's text margins
            if (needs > seen.width()) {
                report(window, view, text, needs, seen.width());
            }
        };
        if (auto *tree = qobject_cast<QTreeView *>(view)) {
            // indexBelow follows the rows as the tree shows them, so only rows under expanded
            // parents are visited. The walk ends when it returns an invalid index.
            for (QModelIndex row = model->index(0, 0); row.isValid(); row = tree->indexBelow(row)) {
                // The column count is asked of each row's parent, because a tree model may give
                // children a different number of columns.
                for (int column = 0; column < model->columnCount(row.parent()); ++column) {
                    check(row.siblingAtColumn(column));
                }
            }
            return;
        }
        // At most 2000 top-level rows are visited, which bounds the time spent on very long
        // models; child rows of a non-tree view are not visited.
        for (int row = 0; row < std::min(model->rowCount(), 2000); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                check(model->index(row, column));
            }
        }
    }
};

// The longest names of the location data, as the picker and the result grids show them.
const QList<LocationRow> kLongNames{
    {"1390880", "云南", "西双版纳傣族自治州", "中国移动"},
    {"1399900", "新疆", "克孜勒苏柯尔克孜自治州", "中国移动"},
    {"1397200", "湖北", "江汉（天门/仙桃/潜江）区", "中国移动"},
    {"1300000", "北京", "北京", "中国联通"},
};

// The widest province and city names of the location data the build made from the
// segment data package (none when it was built without one), each with a segment of it.
QList<LocationRow> WidestRealNames() {
    // Read from a copy: a location database is held exclusively while open, and a program
    // another test runs may be holding the built file.
    QTemporaryDir copyFolder;
    // The built file is copied into a folder that is removed when copyFolder goes out of scope at
    // return.
    const QString copy = copyFolder.filePath(QStringLiteral("param.dat"));
    QFile::copy(QStringLiteral(ND_PROGRAM_DIR "/param.dat"), copy);
    QString error;
    const auto db = LocationDatabase::Open(copy, &error);
    // Without location data, the caller works with the fixed long names only.
    if (!db) {
        qWarning().noquote() << "no built location data, only the fixed names are shown:" << error;
        return {};
    }
    // Widths are measured in the application font, so "widest" means widest as drawn, not the most
    // characters.
    const QFontMetrics metrics(QApplication::font());
    // A strict greater-than comparison, so the sorts below put the widest names first.
    const auto wider = [&](const QString &a, const QString &b) {
        return metrics.horizontalAdvance(a) > metrics.horizontalAdvance(b);
    };
    QStringList provinces = db->Provinces();
    QList<QPair<QString, QString>> cities; // city, its province
    // Each city is paired with its province, because the rows built below need both.
    for (const QString &province : std::as_const(provinces)) {
        for (const QString &city : db->Cities(province)) {
            cities.append({city, province});
        }
    }
    std::sort(provinces.begin(), provinces.end(), wider);
    std::sort(cities.begin(), cities.end(), [&](const auto &a, const auto &b) { return wider(a.first, b.first); });
    QList<LocationRow> rows;
    // Each row takes the first segment listed for its city. A city without segments is left out,
    // so fewer than eight rows may come back.
    const auto add = [&](const QString &province, const QString &city) {
        const QList<LocationRow> segments = db->SegmentsOfCity(city);
        if (!segments.isEmpty()) {
            rows.append({segments.first().number, province, city, segments.first().card});
        }
    };
    // mid() keeps the six widest cities, or fewer when there are fewer.
    for (const auto &[city, province] : cities.mid(0, 6)) {
        add(province, city);
    }
    // Each of the two widest provinces comes with the first city listed for it. value(0) gives an
    // empty name for a province with no cities.
    for (const QString &province : provinces.mid(0, 2)) {
        add(province, db->Cities(province).value(0));
    }
    return rows;
}

// A paint device that keeps, in drawing order, every text drawn on it.
class TextRecorder : public QPaintDevice {
public:
    // The size is all the device knows; it answers the size queries in metric().
    explicit TextRecorder(const QSize &size) : m_size(size) {}
    QString drawn() const { return m_engine.drawn; }
    // paintEngine() is const but returns the engine mutably, which is why m_engine is declared
    // mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // Answers a 96-dpi, 32-bit device of the given size, so text is laid out at the same pixel
    // sizes as on screen.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres from pixels at 96 dpi: pixels × 25.4 / 96, written as × 254 / 960 to
            // stay in integers. For example 960 px → 254 mm.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            // Any other metric is answered with 0.
            return 0;
        }
    }

private:
    // Claims every feature, so QPainter hands all drawing straight to the engine. Only text is
    // kept; every other drawing call does nothing.
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        // Text items are appended in the order they are drawn, with no separator between them.
        void drawTextItem(const QPointF &, const QTextItem &item) override { drawn += item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QString drawn;
    };
    mutable Engine m_engine;
    QSize m_size;
};

// The text a list view draws in the cell of `index`.
QString DrawnText(QAbstractItemView *view, const QModelIndex &index) {
    // Only the item's own rectangle of the viewport is rendered, at the same position on a
    // recorder the viewport's size, so the recorder collects what is painted inside that cell.
    const QRect cell = view->visualRect(index);
    TextRecorder recorder(view->viewport()->size());
    view->viewport()->render(&recorder, cell.topLeft(), QRegion(cell));
    return recorder.drawn();
}

} // namespace

class TestTextFits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs initTestCase once, before the test functions, which run in the order declared.
    void initTestCase();
    void everyWindowShowsItsTextsWhole();
    void qtDialogsShowTheirTextsWhole();
    void locationCountsShowWhole();
    void everyWindowFitsTheScreen();
    void numberListShowsLongEntriesWhole();

private:
    void walk(QWidget *window, FitCheck &check);
    // Holds the location data written in initTestCase; it lives as long as the test object, so for
    // every test function.
    QTemporaryDir m_folder;
    QList<LocationRow> m_names; // the fixed long names and the widest of the real data
};

// Builds the location data every window of the program will show and points the program at it
// before any ProgramBody is created.
void TestTextFits::initTestCase() {
    // Set up before any window exists, so every widget is built with the Chinese texts and the
    // skin from its start.
    UseChineseForQt();
    SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
    QVERIFY(m_folder.isValid());
    m_names = kLongNames;
    // The segment numbers taken so far, used so that no segment appears twice in the data.
    QSet<QString> segments;
    for (const LocationRow &row : std::as_const(m_names)) {
        segments.insert(row.number);
    }
    // A real row is added only if its segment number is new, so the fixed names win over any real
    // row with the same segment.
    for (const LocationRow &row : WidestRealNames()) {
        if (!segments.contains(row.number)) {
            segments.insert(row.number);
            m_names.append(row);
        }
    }
    QList<LocationRow> rows = m_names;
    // Adds up to 120 more segments of the long city, numbered with three zero-padded digits. For
    // example, i = 7 gives "1390007"; numbers already taken are skipped.
    for (int i = 0; i < 120; ++i) {
        const QString segment = QStringLiteral("1390%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!segments.contains(segment)) {
            rows.append(
                {segment, QStringLiteral("云南"), QStringLiteral("西双版纳傣族自治州"), QStringLiteral("中国移动")});
        }
    }
    QString error;
    QVERIFY2(LocationDatabase::WriteSqliteFile(m_folder.filePath(QStringLiteral("param.dat")), rows, &error),
             qPrintable(error));
    // ProgramBody instances created later in the test functions come after this call.
    SetInstallFolderForTesting(m_folder.path());
}

// Shows a window, waits until it is exposed, then measures it.
void TestTextFits::walk(QWidget *window, FitCheck &check) {
    window->show();
    // A failed QVERIFY returns from walk only: the failure is recorded, this window is not
    // measured, and the calling test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A short wait lets queued layout and polish events run before measuring.
    QTest::qWait(50);
    check.window(window);
}

void TestTextFits::everyWindowShowsItsTextsWhole() {
    ScriptedPrompter prompter;
    ProgramBody body;
    TFrmMain *frame = body.FrmMain;
    MainContext &ctx = frame->context();
    Cmd::LoginOk login;
    login.userName = QStringLiteral("zhangsan_2024");
    login.password = QStringLiteral("123456");
    // Values with many digits give the account and detail texts their widest content.
    login.balance = 1234567890;
    login.balanceText = QStringLiteral("1234567890");
    login.contribution = QStringLiteral("123456");
    login.mobile = QStringLiteral("13800138000");
    login.email = QStringLiteral("zhangsan@example.com");
    ctx.session.ApplyLogin(login);

    // Grids and lists hold the widest values they show in use.
    for (int i = 0; i < 3; ++i) {
        // Three rows are added to each grid and list, so each has filled cells to measure.
        StringGrid::AppendRow(body.Details->StringGrid3,
                              {QStringLiteral("zhangsan_2024"), QStringLiteral("号段检测"), QStringLiteral("下载结果"),
                               QStringLiteral("123456"), QStringLiteral("1234567890"),
                               QStringLiteral("2024-12-12 23:59:59")});
        StringGrid::AppendRow(body.Account->StringGrid2, {QStringLiteral("zhangsan_sub0%1").arg(i),
                                                          QStringLiteral("1234567890")});
        body.SegmentCheck->List.AppendSegmentRow(QStringLiteral("139088%1").arg(i));
    }
    WorkspacePage *workspace = body.Workspace;
    // A long list: the pager counts in the ten thousands.
    for (qint64 i = 0; i < 1500000; ++i) {
        workspace->Numbers.append(QByteArray::number(13800000000 + i));
    }
    workspace->ShowListPage();
    // Checks that the pager label shows the total, so the width measured is that of the long
    // count.
    QVERIFY2(workspace->LabMagicPage->text().contains(QStringLiteral("1500000")),
             qPrintable(workspace->LabMagicPage->text()));
    // Each name is added as a group of one number, keyed the way its grid shows it:
    // "province#city", carrier, segment.
    for (const auto &row : std::as_const(m_names)) {
        workspace->LocationGroups.add(row.province + u'#' + row.city, "13908800000");
        workspace->CarrierGroups.add(row.card, "13908800000");
        workspace->SegmentGroups.add(row.number, "13908800000");
    }
    // Expanding every tree makes child rows visible, because cellTexts walks only the rows a tree
    // shows.
    for (auto *tree : frame->findChildren<QTreeWidget *>()) {
        tree->expandAll();
    }
    TFrmSection *picker = body.FrmSection;
    // The search is recursive because cities sit below their provinces; value(0) is null when
    // nothing is found, which the next check catches.
    QTreeWidgetItem *longCity = picker->TreeView1->findItems(QStringLiteral("西双版纳傣族自治州"),
                                                             Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(longCity);

    FitCheck check;
    frame->show();
    // Each page is switched to and walked while it is current, because the walk measures only
    // visible controls.
    for (auto page : {&TFrmMain::LabButton4Click, &TFrmMain::LabButton2Click, &TFrmMain::LabButton1Click,
                      &TFrmMain::LabButton3Click}) {
        (frame->*page)();
        walk(frame, check);
    }
    // The detail panel is opened from the account page and walked as the fifth page.
    body.Account->LabMainDetailClick();
    QVERIFY(frame->Panel6->isVisible());
    walk(frame, check);

    const QList<QDialog *> dialogs = frame->findChildren<QDialog *>();
    // Checks that at least 14 dialogs are children of the main window, so the walk below reaches
    // them.
    QVERIFY(dialogs.size() >= 14);
    for (QDialog *dialog : dialogs) {
        // A result dialog fills its grid in FormShow, so it has content when walked.
        if (auto *result = qobject_cast<GroupResultDialog *>(dialog)) {
            result->FormShow();
        }
        // The picker is walked with the long city selected, so its list is filled with that city's
        // segments.
        if (dialog == picker) {
            picker->show();
            picker->TreeView1->setCurrentItem(longCity);
            picker->TreeView1Click();
            QTRY_VERIFY(picker->ListView1->count() > 0);
        }
        walk(dialog, check);
        // Each dialog is hidden once measured, so only one dialog is open at a time.
        dialog->hide();
    }
    // Built after the dialogs were collected, so it is walked only here.
    TFrmAdvertMain admin(ctx, frame);
    admin.TreeView1->expandAll();
    walk(&admin, check);
    TFrmLoading splash;
    walk(&splash, check);
    // Fails only once every window has been walked, so a single run lists every clipped text.
    QVERIFY2(check.allWhole(), "texts are clipped (listed above)");
}

// The boxes and the file dialog of the real prompter, in Chinese, caught while they are open.
void TestTextFits::qtDialogsShowTheirTextsWhole() {
    // Each box is modal and blocks its Popup call, so the check runs from a timer queued just
    // before the call. The timer fires once the box's event loop is running.
    FitCheck check;
    const QString text = QStringLiteral("是否启动广告管理程序？");
    const auto inspect = [&] {
        // Waits until the box is the active modal widget, because the timer can fire before the
        // box has appeared.
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QTest::qWait(50);
        // The object name gives the report a window name for the box.
        box->setObjectName(QStringLiteral("QMessageBox"));
        check.window(box);
        // Rejecting the box ends its event loop, so the Popup call returns and the next timer can
        // be queued.
        box->reject();
    };
    QTimer::singleShot(0, this, inspect);
    Popup::Ask(nullptr, text);
    QTimer::singleShot(0, this, inspect);
    Popup::Info(nullptr, QStringLiteral("清零成功!"));
    QTimer::singleShot(0, this, inspect);
    Popup::Error(nullptr, QStringLiteral("无法读取图片文件 \"/opt/numberdesk/image/button_normal.jpg\"。"));

    // The open dialog, listing a folder and a file.
    QTemporaryDir dir;
    // A folder and a file give the dialog one row of each kind to show.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("客户资料")));
    QFile list(dir.filePath(QStringLiteral("号码.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QByteArray(8000, '1'));
    list.close();
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The dialog's tree view is found by its object name "treeView".
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        // The file system model fills in the background, so the test waits until both rows are
        // listed.
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        QTest::qWait(100);
        dialog->setObjectName(QStringLiteral("QFileDialog"));
        check.window(dialog);
        dialog->reject();
    });
    // Blocks until the timer's lambda rejects the dialog.
    Popup::OpenFile(nullptr, dir.path(), QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"),
                    QStringLiteral("打开号码文件"));
    QVERIFY2(check.allWhole(), "texts are clipped (listed above)");
}

// The location result dialog with the longest real city names and large counts: the count
// column shows whole inside the grid, and a name longer than its column is cut with "…"
// and kept whole in its tip.
void TestTextFits::locationCountsShowWhole() {
    ScriptedPrompter prompter;
    // The counts run from one to six digits, so the count column has to hold its widest number.
    const QList<std::pair<QString, int>> groups{{QStringLiteral("湖北#江汉（天门/仙桃/潜江）区"), 123456},
                                                {QStringLiteral("新疆#克孜勒苏柯尔克孜自治州"), 2345},
                                                {QStringLiteral("云南#西双版纳傣族自治州"), 17},
                                                {QStringLiteral("内蒙古#锡林郭勒盟"), 1},
                                                {QStringLiteral("北京#北京"), 9}};
    GroupTable table;
    for (const auto &[name, count] : groups) {
        // Each group gets as many distinct numbers as its count.
        for (int i = 0; i < count; ++i) {
            table.add(name, QByteArray::number(13900000000LL + i));
        }
    }
    TFrmArea dialog(table);
    dialog.FormShow();
    CenterOnScreen(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The dialog must not be wider than the screen's available area.
    QVERIFY(dialog.width() <= dialog.screen()->availableGeometry().width());

    QTableWidget *grid = dialog.StringGrid1;
    const QFontMetrics metrics(grid->font());
    const QRect viewport = grid->viewport()->rect();
    QStringList faults;
    int elided = 0;
    // Grid rows and columns are numbered from 1, and group row − 1 is the one in grid row row.
    // Columns 1 to 3 hold province, city and count.
    for (int row = 1; row <= table.groupCount(); ++row) {
        const QStringList names = table.nameAt(row - 1).split(u'#');
        for (int column = 1; column <= 3; ++column) {
            const QTableWidgetItem *item = grid->item(row, column);
            const QRect cell = grid->visualItemRect(item);
            const QString where = QStringLiteral("row %1 column %2 \"%3\"").arg(row).arg(column).arg(item->text());
            // The same 6 px text margin as in cellTexts.
            if (metrics.horizontalAdvance(item->text()) + 6 > cell.width()) {
                faults << where + QStringLiteral(": wider than its cell");
            }
            if (column == 3) {
                // The count shown must equal the size of the group's slot, and the count cell must
                // lie wholly inside the viewport.
                if (item->text() != QString::number(table.slot(table.slotAt(row - 1)).size())) {
                    faults << where + QStringLiteral(": not the group's count");
                }
                if (cell.left() < 0 || cell.right() > viewport.right()) {
                    faults << where + QStringLiteral(": outside the grid");
                }
                continue;
            }
            // Column 1 shows the province and column 2 the city, the two parts of the
            // "province#city" key.
            const QString full = names.value(column - 1);
            if (item->toolTip() != full) {
                faults << where + QStringLiteral(": tip \"%1\"").arg(item->toolTip());
            }
            if (item->text() != full) {
                ++elided;
                // A shortened name must end in "…" and begin with the rest of the full name. For
                // example, full "ABCDEF" shown as "ABC…" passes, because "ABC" is a prefix of
                // "ABCDEF".
                if (!item->text().endsWith(QChar(0x2026)) || !full.startsWith(item->text().chopped(1))) {
                    faults << where + QStringLiteral(": neither whole nor cut with \"…\"");
                }
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    // At least one name must have been shortened, so the check above was actually exercised.
    QVERIFY(elided > 0); // the longest names do not fit the grid's width
}

// Every window opens within the available area of its screen; a window larger than that
// scrolls inside, so that each of its controls can be reached (the walk above reads
// them scrolled into view), the region picker's "确  定" among them.
void TestTextFits::everyWindowFitsTheScreen() {
    ScriptedPrompter prompter;
    ProgramBody body;
    TFrmMain *frame = body.FrmMain;
    TFrmAdvertMain admin(frame->context(), frame);
    // The main window, the advert window and every dialog of the main window are each placed in
    // turn.
    QList<QWidget *> windows{frame, &admin};
    for (QDialog *dialog : frame->findChildren<QDialog *>()) {
        windows.append(dialog);
    }
    for (QWidget *window : std::as_const(windows)) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::qWait(20); // a window's frame is known once it is shown
        const QRect area = window->screen()->availableGeometry();
        // The frame geometry includes the title bar and borders, so the whole window, not only its
        // contents, has to fit the available area.
        const QRect place = window->frameGeometry();
        QVERIFY2(area.contains(place), qPrintable(QStringLiteral("%1 at %2,%3 %4×%5 on %6×%7")
                                                      .arg(window->objectName())
                                                      .arg(place.x())
                                                      .arg(place.y())
                                                      .arg(place.width())
                                                      .arg(place.height())
                                                      .arg(area.width())
                                                      .arg(area.height())));
        // Every window except the main one is hidden again, so each dialog is placed on its own
        // while the main window stays open.
        if (window != frame) {
            window->hide();
        }
    }

    TFrmSection *picker = body.FrmSection;
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    // The picker's confirm control is a label, the one hit() returns from CloseButton.
    QLabel *ok = picker->CloseButton->hit();
    ScrollIntoView(ok);
    // After scrolling, the label's visible part must be its whole rectangle, and it must also lie
    // on the screen.
    QCOMPARE(VisiblePart(ok), ok->rect());
    QVERIFY(picker->screen()->availableGeometry().contains(QRect(ok->mapToGlobal(QPoint()), ok->size())));
    // A click on it must close the picker as accepted.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(picker->result(), int(QDialog::Accepted));
}

// An entry longer than a number shows both its ends with the middle shortened, and
// whole as its tip; a tab shows as "→" instead of pushing the entry out of its cell.
void TestTextFits::numberListShowsLongEntriesWhole() {
    // Whole must be drawn unchanged and Shortened must be elided. Either may come out either way,
    // depending on how wide the cell is at the scale in use.
    enum Fit { Whole, Either, Shortened };
    struct Case {
        QByteArray entry;
        QString shown;
        Fit fit;
    };
    // The bytes in entry are what the number list holds; the Chinese entries are GBK-encoded, and
    // shown is how each entry reads when drawn whole, with each tab as "→".
    const QList<Case> cases{
        {"13800138000", QStringLiteral("13800138000"), Whole},
        {"(139) 5426 4611", QStringLiteral("(139) 5426 4611"), Either},
        {"\t13800138000", QStringLiteral("→13800138000"), Either},
        {Gbk::encode(QStringLiteral("13800138000\t张三")), QStringLiteral("13800138000→张三"), Either},
        {"+86 (139) 5426-4611 ext. 2046", QStringLiteral("+86 (139) 5426-4611 ext. 2046"), Shortened},
        {Gbk::encode(QStringLiteral("北京市朝阳区建国路88号 王先生 13912345678")),
         QStringLiteral("北京市朝阳区建国路88号 王先生 13912345678"), Shortened},
    };
    ScriptedPrompter prompter;
    ProgramBody body;
    TFrmMain *frame = body.FrmMain;
    WorkspacePage *workspace = body.Workspace;
    for (const Case &c : cases) {
        workspace->Numbers.append(c.entry);
    }
    workspace->ShowListPage();
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QListWidget *view = workspace->ListView1;
    // Pages are switched one by one until the number list is visible, because DrawnText needs a
    // laid-out, visible view.
    for (auto page : {&TFrmMain::LabButton1Click, &TFrmMain::LabButton2Click, &TFrmMain::LabButton3Click,
                      &TFrmMain::LabButton4Click}) {
        (frame->*page)();
        if (view->isVisible()) {
            break;
        }
    }
    QVERIFY(view->isVisible());
    // Items are laid out now, so visualRect gives real cells before rendering.
    view->doItemsLayout();
    const QFontMetrics metrics(view->font());
    for (int row = 0; row < int(cases.size()); ++row) {
        const Case &c = cases.at(row);
        const QModelIndex index = view->model()->index(row, 0);
        const QString drawn = DrawnText(view, index);
        const QString whole = Gbk::decode(c.entry);
        const QString tip = index.data(Qt::ToolTipRole).toString();
        const QString what = QStringLiteral("\"%1\" drawn as \"%2\", tip \"%3\"").arg(whole, drawn, tip);
        // Whatever is drawn must fit its cell.
        QVERIFY2(metrics.horizontalAdvance(drawn) <= view->visualRect(index).width(), qPrintable(what));
        // A text drawn as expected passes unless it had to be shortened.
        if (drawn == c.shown) {
            QVERIFY2(c.fit != Shortened, qPrintable(what));
            continue;
        }
        QVERIFY2(c.fit != Whole, qPrintable(what));
        // A shortened entry keeps its first two and last two characters around a "…". For example
        // "+86 (139) 5426-4611 ext. 2046" must begin with "+8" and end with "46", and its tip must
        // be the whole decoded entry.
        QVERIFY2(drawn.startsWith(c.shown.left(2)) && drawn.endsWith(c.shown.right(2)) && drawn.contains(u'…'),
                 qPrintable(what));
        QVERIFY2(tip == whole, qPrintable(what));
    }
}

// QTEST_MAIN creates the QApplication before the test object, so the widgets made in each test
// function have an application.
QTEST_MAIN(TestTextFits)
#include "test_text_fits.moc"
