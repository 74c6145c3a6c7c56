/*
 * Provides skinned widgets for windows whose controls are placed by position. Pictures load from a
 * chosen image folder into labels. A skinned button is a picture label, a transparent hit label
 * and an optional caption; its event filter asks ClickRule what each mouse event means, then swaps
 * pictures and emits released() and clicked(). TitleDrag drags borderless windows, and the sizing
 * helpers widen a control in place or fit a window to its screen, moving its controls into a
 * scroll area when it is too large. The chosen folder and the set of already reported paths are
 * shared by every picture load, and the chart colours come from the button picture's average
 * colour.
 */
#include "widgets/skin.h"

#include "widgets/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Empty until SetSkinFolder sets it; while empty, SkinFolder gives the default folder beside the
// executable.
QString g_folder;
// Full paths whose load failure has already been shown. This keeps a bad picture from raising an
// error box for every control or every mouse event. Paths are only ever added, so a path reported
// once stays silent afterwards.
QSet<QString> g_reported;
} // namespace

// Setting an empty folder brings back the default, since only a non-empty g_folder is returned.
QString SkinFolder() {
    if (!g_folder.isEmpty()) {
        return g_folder;
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/image");
}

void SetSkinFolder(const QString &folder) { g_folder = folder; }

bool SkinFolderChosen() { return !g_folder.isEmpty(); }

bool LoadSkinImage(QLabel *image, const QString &name) {
    if (!image || name.isEmpty()) {
        return false;
    }
    const QString path = SkinFolder() + QLatin1Char('/') + name;
    // The extension selects the decoder, as the picture names promise.
    const QByteArray format = name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ? "JPG" : "BMP";
    QImage picture;
    // On failure the label keeps its old pixmap. The report is keyed by full path, so the same
    // name in another folder is reported again.
    if (!picture.load(path, format.constData())) {
        if (!g_reported.contains(path)) {
            g_reported.insert(path);
            Popup::Error(nullptr, QStringLiteral("无法读取图片文件 \"%1\"。").arg(QDir::toNativeSeparators(path)));
        }
        return false;
    }
    image->setPixmap(QPixmap::fromImage(picture));
    // The name of the picture shown, for anyone who needs to know which face is up.
    image->setProperty("skinPicture", name);
    return true;
}

bool LoadExtraSkinImage(QLabel *image, const QString &name) {
    // Only existence is checked here: an existing but unreadable file goes on to LoadSkinImage,
    // which reports it.
    if (!QFile::exists(SkinFolder() + QLatin1Char('/') + name)) {
        return false;
    }
    return LoadSkinImage(image, name);
}

SkinPictures SkinPictures::standard() {
    SkinPictures p;
    p.normal = QStringLiteral("button_normal.jpg");
    p.over = QStringLiteral("button_over.jpg");
    p.press = QStringLiteral("button_press.jpg");
    // A release shows the normal picture, not the hover one, until the next move loads `over`.
    p.release = QStringLiteral("button_normal.jpg");
    return p;
}

// The hit label is the QObject parent, so the button is deleted with it. The picture label gets no
// filter; only the hit and caption labels feed eventFilter.
SkinButton::SkinButton(QLabel *image, QLabel *hit, QLabel *caption, SkinPictures pictures)
    : QObject(hit), m_image(image), m_hit(hit), m_caption(caption), m_pictures(std::move(pictures)) {
    bindLabel(hit);
    if (caption) {
        bindLabel(caption);
    }
}

void SkinButton::bindLabel(QLabel *label) {
    label->setMouseTracking(true);
    label->installEventFilter(this);
}

// For stem "Ok" this makes ImgOk, CapOk and LabOk at one geometry. The hit label is made last and
// raised so that it sits above the picture and the caption.
SkinButton *SkinButton::create(QWidget *parent, const QString &stem, const QString &caption, const QRect &geometry,
                               SkinPictures pictures) {
    QLabel *image = MakeImage(parent, QStringLiteral("Img") + stem, geometry, pictures.normal);
    QLabel *cap = nullptr;
    if (!caption.isEmpty()) {
        cap = MakeLabel(parent, QStringLiteral("Cap") + stem, caption, geometry);
        cap->setAlignment(Qt::AlignCenter);
        cap->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    }
    QLabel *hit = MakeLabel(parent, QStringLiteral("Lab") + stem, QString(), geometry);
    hit->setCursor(Qt::PointingHandCursor);
    hit->raise();
    return new SkinButton(image, hit, cap, std::move(pictures));
}

void SkinButton::setGeometry(const QRect &geometry) {
    for (QLabel *label : {m_image, m_hit, m_caption}) {
        if (label) {
            label->setGeometry(geometry);
        }
    }
}

// An empty name means that event has no picture, so the current one stays.
void SkinButton::load(const QString &name) {
    if (!name.isEmpty()) {
        LoadSkinImage(m_image, name);
    }
}

// Example: a press on the hit label stores it in m_pressedOn. A left release at (5,5) inside its
// 80×24 rect then gives Clicked, while a release at (90,5) gives Released. Both clear m_pressedOn.
ClickRule::Step ClickRule::take(QObject *control, QEvent *event, bool enabled) {
    const QEvent::Type type = event->type();
    // Moves get past this test, so a move over a disabled control comes back Refused; Enter, Leave
    // and other events give None.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove) {
        return Step::None;
    }
    // A disabled control, or one on a disabled panel (the busy page area), does nothing;
    // a press taken before it was disabled does not turn into a click either.
    const auto *widget = qobject_cast<const QWidget *>(control);
    // QWidget::isEnabled is false when any ancestor is disabled. The owner's flag covers a hit
    // label whose caption is the receiver.
    if ((widget && !widget->isEnabled()) || !enabled) {
        m_pressedOn = nullptr;
        return Step::Refused;
    }
    switch (type) {
    case QEvent::MouseButtonPress:
        m_pressedOn = control;
        return Step::Pressed;
    case QEvent::MouseButtonDblClick:
        // The second click of a double click is not a click of its own.
        m_pressedOn = nullptr;
        return Step::DoubleClicked;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        // The release position is in the receiver's own coordinates, so rect() is the right area
        // to test.
        const bool inside = widget && widget->rect().contains(mouse->position().toPoint());
        // A press on the caption followed by a release on the hit label compares two different
        // objects, so it is no click.
        const bool pressedHere = m_pressedOn == control;
        m_pressedOn = nullptr;
        return pressedHere && inside && mouse->button() == Qt::LeftButton ? Step::Clicked : Step::Released;
    }
    default:
        return Step::None;
    }
}

// The hit label's state is passed as `enabled`, so events on the caption of a disabled button are
// refused too.
bool SkinButton::eventFilter(QObject *watched, QEvent *event) {
    const ClickRule::Step step = m_clicks.take(watched, event, m_hit->isEnabled());
    switch (step) {
    case ClickRule::Step::Refused:
        // Refused button events are consumed so the label never sees them; refused moves go on.
        return event->type() != QEvent::MouseMove;
    case ClickRule::Step::Pressed:
    case ClickRule::Step::DoubleClicked:
        load(m_pictures.press);
        return false;
    case ClickRule::Step::Released:
    case ClickRule::Step::Clicked:
        // released() fires on every release that is not refused, and before clicked() when it is a
        // click.
        load(m_pictures.release);
        Q_EMIT released();
        if (step == ClickRule::Step::Clicked) {
            Q_EMIT clicked();
        }
        return false;
    case ClickRule::Step::None:
        break;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        // While frozen, moves keep whatever picture is shown.
        if (m_frozen && m_frozen()) {
            return false;
        }
        // With latching, `over` loads once per entry; without it, every move loads the file from
        // disk again.
        if (m_pictures.latchHover) {
            if (!m_latched) {
                m_latched = true;
                load(m_pictures.over);
            }
        } else {
            load(m_pictures.over);
        }
        return false;
    case QEvent::Leave:
        // The latch resets even while frozen, so the next entry loads `over` once more.
        m_latched = false;
        if (m_frozen && m_frozen()) {
            return false;
        }
        load(m_pictures.normal);
        return false;
    default:
        return false;
    }
}

TitleDrag::TitleDrag(QWidget *window) : QObject(window), m_window(window) {}

void TitleDrag::addControl(QWidget *control) {
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

// The grab point is in the pressed control's coordinates, and the control moves with the window.
// Moving the window by the pointer's offset from that point keeps the point under the pointer.
// Example: a grab at (40,10) and a move at (55,12) move the window by (15,2). GrabX and GrabY
// start at 0, so moves before any press do nothing.
bool TitleDrag::eventFilter(QObject *watched, QEvent *event) {
    Q_UNUSED(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        GrabX = p.x();
        GrabY = p.y();
        return false;
    }
    case QEvent::MouseMove: {
        if (GrabX > 0 && GrabY > 0) {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            m_window->move(m_window->pos() + QPoint(p.x() - GrabX, p.y() - GrabY));
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        GrabX = -1;
        GrabY = -1;
        return false;
    default:
        return false;
    }
}

// The lambda passes itself as `self` because a lambda cannot name itself for recursion.
int TreeWidthForItems(const QTreeWidget *tree) {
    const QFontMetrics metrics(tree->font());
    const int textMargins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    int widest = 0;
    const auto measure = [&](const auto &self, const QTreeWidgetItem *item, int depth) -> void {
        // Example: indentation 20 with root decoration gives a depth-1 child an indent of 40.
        const int indent = tree->indentation() * (depth + (tree->rootIsDecorated() ? 1 : 0));
        widest = std::max(widest, indent + metrics.horizontalAdvance(item->text(0)) + textMargins);
        for (int i = 0; i < item->childCount(); ++i) {
            self(self, item->child(i), depth + 1);
        }
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        measure(measure, tree->topLevelItem(i), 0);
    }
    // The frame counts on both sides, and the scroll bar's width is always added, shown or not.
    return widest + 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
}

// Example: a control with right edge 109 widened from 100 to 150 grows by 50. A sibling starting
// at 120 moves to 170, a background spanning 0..300 widens by 50, and the parent widens by 50.
int WidenInPlace(QWidget *control, int width) {
    const int growth = width - control->width();
    QWidget *parent = control->parentWidget();
    if (growth <= 0 || !parent) {
        return 0;
    }
    // right() is the last pixel column, so a sibling starting at 110 already counts as lying to
    // the right.
    const int edge = control->geometry().right();
    for (QObject *child : parent->children()) {
        auto *sibling = qobject_cast<QWidget *>(child);
        if (!sibling || sibling == control || sibling->isWindow()) {
            continue;
        }
        const QRect place = sibling->geometry();
        if (place.left() > edge) {
            sibling->move(place.left() + growth, place.top());
        } else if (place.right() > edge) {
            sibling->resize(place.width() + growth, place.height());
        }
    }
    control->resize(width, control->height());
    const int parentWidth = parent->width() + growth;
    // A parent with equal minimum and maximum widths would ignore resize, so its fixed width is
    // set instead.
    if (parent->minimumWidth() == parent->maximumWidth()) {
        parent->setFixedWidth(parentWidth);
    } else {
        parent->resize(parentWidth, parent->height());
    }
    return growth;
}

void CenterOnScreen(QWidget *window) {
    // Before the window is placed it may have no screen yet; the primary screen is used then.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Only the client size is centred, not the frame.
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

namespace {

// The fitting of one window (see KeepWithinScreen); a child of the window it fits.
class ScreenFit : public QObject {
public:
    // Whether the window is fixed-size is read once, before fit changes its size.
    explicit ScreenFit(QWidget *window) : QObject(window), m_window(window), m_fixed(IsFixed(window)) {
        window->installEventFilter(this);
    }

    // Shrinks the window to its screen's available area (its frame included) when it
    // is larger, or lets it grow back up to its contents' size; then moves it inside.
    void fit() {
        // Example: room 1000×700, natural 1200×600, bar 17. Then wide is true and high is false
        // (617 ≤ 700), so the size is 1000×617.
        QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (!screen) {
            return;
        }
        const QRect area = screen->availableGeometry();
        // Before the window is shown the frame may still be zero, which is why a second fit is
        // queued on Show.
        const QSize frame = m_window->frameGeometry().size() - m_window->size();
        const QSize room = area.size() - frame;
        const QSize natural = m_contents ? m_contents->size() : m_window->size();
        // Once wrapped, `natural` comes from the contents, so a window shrunk earlier can grow
        // back when there is room.
        if (!m_contents && natural.width() <= room.width() && natural.height() <= room.height()) {
            moveInside(area, false);
            return;
        }
        if (!m_contents) {
            wrap();
        }
        // A scroll bar takes room from the other side, which may then need one too.
        const int bar = m_area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_area);
        bool wide = false;
        bool high = false;
        // A horizontal bar can force a vertical one, which in turn narrows the room for the width;
        // two passes settle this.
        for (int pass = 0; pass < 2; ++pass) {
            wide = natural.width() + (high ? bar : 0) > room.width();
            high = natural.height() + (wide ? bar : 0) > room.height();
        }
        const QSize size(std::min(natural.width() + (high ? bar : 0), room.width()),
                         std::min(natural.height() + (wide ? bar : 0), room.height()));
        const bool resized = size != m_window->size();
        if (m_fixed) {
            m_window->setFixedSize(size);
        } else {
            m_window->resize(size);
        }
        m_area->setGeometry(m_window->rect());
        moveInside(area, resized);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_window && event->type() == QEvent::Show) {
            // This fit runs at once, so the window appears at a usable size.
            fit();
            // The frame of a newly shown window is known once it is on the screen.
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        } else if (watched == m_window && event->type() == QEvent::Resize && m_area) {
            m_area->setGeometry(m_window->rect());
        } else if (watched == m_contents && event->type() == QEvent::Resize) {
            fit(); // a control widened its window's contents
        }
        return false;
    }

private:
    static bool IsFixed(const QWidget *window) { return window->minimumSize() == window->maximumSize(); }

    // Moves every control of the window into a scroll area that fills the window.
    void wrap() {
        m_area = new QScrollArea(m_window);
        m_area->setObjectName(m_window->objectName() + QStringLiteral("Scroll"));
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setWidgetResizable(false);
        // The contents widget has no parent until setWidget gives it to the scroll area.
        m_contents = new QWidget;
        m_contents->setObjectName(m_window->objectName() + QStringLiteral("Contents"));
        if (m_fixed) {
            m_contents->setFixedSize(m_window->size());
        } else {
            m_contents->resize(m_window->size());
        }
        const QObjectList children = m_window->children(); // a copy: moving a control changes the list
        for (QObject *child : children) {
            auto *control = qobject_cast<QWidget *>(child);
            if (!control || control->isWindow() || control == m_area) {
                continue;
            }
            // A new parent hides a control; only those the window showed are shown again.
            const bool shown = !control->testAttribute(Qt::WA_WState_ExplicitShowHide) || !control->isHidden();
            const QRect place = control->geometry();
            control->setParent(m_contents);
            control->setGeometry(place);
            control->setVisible(shown);
        }
        m_area->setWidget(m_contents);
        m_area->setGeometry(m_window->rect());
        m_area->show();
        // Watches the contents so that their resizes refit the window.
        m_contents->installEventFilter(this);
    }

    // Moves the window inside `area`: centred there when its size changed, otherwise
    // only as far as needed.
    void moveInside(const QRect &area, bool centre) {
        const QRect place = m_window->frameGeometry();
        QPoint to = centre ? area.center() - QPoint(place.width() / 2, place.height() / 2) : place.topLeft();
        // The max keeps a window wider than the area pinned to its left edge. Example: area
        // 0..1919 and an 800-wide window at x 1500 moves to x 1120.
        to.setX(std::clamp(to.x(), area.left(), std::max(area.left(), area.right() + 1 - place.width())));
        to.setY(std::clamp(to.y(), area.top(), std::max(area.top(), area.bottom() + 1 - place.height())));
        if (to != place.topLeft()) {
            m_window->move(to);
        }
    }

    QWidget *m_window;
    bool m_fixed;
    QScrollArea *m_area = nullptr;
    QWidget *m_contents = nullptr;
};

} // namespace

// An existing ScreenFit child is reused, so repeated calls leave one filter and at most one scroll
// area.
void KeepWithinScreen(QWidget *window) {
    ScreenFit *fit = nullptr;
    for (QObject *child : window->children()) {
        if ((fit = dynamic_cast<ScreenFit *>(child))) {
            break;
        }
    }
    if (!fit) {
        fit = new ScreenFit(window);
    }
    fit->fit();
}

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &geometry) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    // Mouse tracking lets moves reach the button filters without a button held down.
    label->setMouseTracking(true);
    return label;
}

QLabel *MakeImage(QWidget *parent, const QString &name, const QRect &geometry, const QString &picture) {
    auto *image = new QLabel(parent);
    image->setObjectName(name);
    image->setGeometry(geometry);
    // The picture stretches to the label's geometry.
    image->setScaledContents(true);
    if (!picture.isEmpty()) {
        LoadSkinImage(image, picture);
    }
    return image;
}

namespace {

QColor SkinButtonColour() {
    // The file is read again on each call, so the colours follow a replaced picture.
    const QImage picture(SkinFolder() + QStringLiteral("/button_normal.jpg"));
    if (picture.isNull()) {
        return QColor(38, 103, 178);
    }
    // Smooth scaling to one pixel averages the picture into a single colour.
    return QColor(picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0));
}

} // namespace

QList<QColor> SkinChartColours() {
    const QColor button = SkinButtonColour();
    return {button,
            QColor(240, 140, 40),
            button.lighter(160),
            QColor(200, 60, 50),
            QColor(0, 128, 128),
            button.darker(160),
            QColor(110, 160, 60),
            QColor(150, 150, 150)};
}

QColor SkinChartBackground() {
    const QColor button = SkinButtonColour();
    // hsvHue is -1 for a grey; hue 210 is used then. A saturation of 14 and a value of 252 give a
    // pale tint.
    return QColor::fromHsv(button.hsvHue() < 0 ? 210 : button.hsvHue(), 14, 252);
}
