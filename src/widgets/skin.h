#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QLabel;
class QTreeWidget;
class QWidget;

// The image folder: "image/" beside the executable until the program (or a test) chooses
// one; the program body chooses the one in the program folder.
QString SkinFolder();
void SetSkinFolder(const QString &folder);
// Whether a folder was chosen.
bool SkinFolderChosen();

// Loads picture `name` from the image folder into `image`, replacing what it shows.
// The file is read from disk on every call (a replaced file shows at the next load).
// A picture that cannot be read is reported once per name and the control keeps
// what it had; start-up never stops for it. Returns whether the picture loaded.
bool LoadSkinImage(QLabel *image, const QString &name);
// Loads a picture that only our own skin adds (the balance refresh and customer-service
// icons): an image folder without it is a complete skin, so a missing file leaves the
// control as it is without a word. A file that is there but unreadable is reported as
// LoadSkinImage reports it.
bool LoadExtraSkinImage(QLabel *image, const QString &name);

// The pictures a skinned button loads on each mouse event. An empty name loads
// nothing for that event.
struct SkinPictures {
    QString normal;  // on leave
    QString over;    // on move
    QString press;   // on press
    QString release; // on release
    bool latchHover = false; // load `over` only on the first move after entering

    static SkinPictures standard(); // button_normal/over/press.jpg
};

// The click of the program's own click controls (skinned buttons, the frame's link
// labels): one left-button release inside the control that follows a press on it. A
// release outside the control after the press is no click; the second press of a double
// click arrives with a double-click event, which ends the press, so a double click acts
// once. A disabled control (itself or through a disabled ancestor), or one whose owner
// says it is not enabled, takes no press and gives no click, and a press it took before
// it was disabled is forgotten.
class ClickRule {
public:
    enum class Step {
        None,          // not a mouse button event (moves included)
        Refused,       // a button event of a disabled control
        Pressed,       // a button went down on the control
        DoubleClicked, // the second press of a double click
        Released,      // a release that is no click
        Clicked,       // a release that completes a click
    };
    // What `event`, received by `control`, is under the rule. Moves over a disabled
    // control come back as Refused too.
    Step take(QObject *control, QEvent *event, bool enabled = true);

private:
    const QObject *m_pressedOn = nullptr; // compared, never used
};

// A skinned button: a picture, a transparent hit label over it and optionally a
// caption label bound to the same handlers. Emits clicked() on the click that
// follows a press and a release inside the hit area or the caption (ClickRule). While
// the hit label or the label under the mouse is disabled (itself or through a disabled
// ancestor) the button takes no mouse event: no picture changes, no released(), no
// clicked().
class SkinButton : public QObject {
    Q_OBJECT
public:
    SkinButton(QLabel *image, QLabel *hit, QLabel *caption, SkinPictures pictures);

    // Creates Img<stem>, Lab<stem> and a white caption label Cap<stem> on `parent`
    // at `geometry` with the standard pictures, and loads the normal picture.
    static SkinButton *create(QWidget *parent, const QString &stem, const QString &caption, const QRect &geometry,
                              SkinPictures pictures = SkinPictures::standard());

    QLabel *image() const { return m_image; }
    QLabel *hit() const { return m_hit; }
    QLabel *caption() const { return m_caption; }
    SkinPictures &pictures() { return m_pictures; }
    // Moves (and sizes) the picture, the caption and the click area together.
    void setGeometry(const QRect &geometry);
    // While this returns true, hover pictures are not loaded (toolbar buttons of the
    // visible page keep their pressed picture).
    void setHoverFrozen(std::function<bool()> frozen) { m_frozen = std::move(frozen); }
    // Binds another label (a second caption) to the same handlers.
    void bindLabel(QLabel *label);
    bool latched() const { return m_latched; }

Q_SIGNALS:
    void clicked();
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(const QString &name);

    QLabel *m_image;
    QLabel *m_hit;
    QLabel *m_caption;
    SkinPictures m_pictures;
    std::function<bool()> m_frozen;
    bool m_latched = false;
    ClickRule m_clicks;
};

// Title drag of a borderless window: pressing on one of the drag controls notes the
// grab point (GrabX, GrabY); moving moves the window so that point stays under the
// pointer; releasing sets both to -1. A press on column 0 or row 0 starts no drag.
class TitleDrag : public QObject {
    Q_OBJECT
public:
    explicit TitleDrag(QWidget *window);
    void addControl(QWidget *control);
    int GrabX = 0;
    int GrabY = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};

// Names and places a control: its objectName (the name the program knows it by) and
// its geometry on the parent.
template <typename T> T *Named(T *widget, const QString &name, const QRect &geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// The width `tree` needs to show every item whole at its depth, expanded or not, with a
// vertical scroll bar beside them: the widest name decides, in the tree's own font.
int TreeWidthForItems(const QTreeWidget *tree);
// Widens `control` to `width` (never narrows it) and makes room for it: siblings to its
// right move right as much, siblings reaching across its right edge (backgrounds, title
// strips) widen with it, and so does the parent. Returns how much wider it became.
int WidenInPlace(QWidget *control, int width);

// The colours charts are drawn in, taken from the skin so that a chart sits in its window:
// the first is the colour of the skin's buttons (button_normal.jpg, averaged; a blue when the
// picture is missing), the others set it off (orange, its lighter and darker shades, red,
// teal, green, grey), for slices and series in order.
QList<QColor> SkinChartColours();
// The chart's background: a pale tint of the skin's button colour.
QColor SkinChartBackground();

// Centres a top-level window on the screen it would open on.
void CenterOnScreen(QWidget *window);

// Keeps a top-level window whose controls are placed by position within the available
// area of its screen, now and on every showing (it may have grown, or opened on another
// screen, since). A window larger than that area gets its controls moved, unchanged,
// into a scroll area and shrinks to the area: its contents scroll inside, every control
// reachable. A window that fits is left as it is, only moved back inside the area when
// it would open partly outside. Use it, once the window's controls are made, for every
// window that can grow (a tree widened for its longest name, a larger scale) beyond a
// small screen or that opens at a set place.
void KeepWithinScreen(QWidget *window);

// A transparent label used as a hit area or caption: mouse tracking on, no background.
QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &geometry);
// A picture control.
QLabel *MakeImage(QWidget *parent, const QString &name, const QRect &geometry, const QString &picture = {});
