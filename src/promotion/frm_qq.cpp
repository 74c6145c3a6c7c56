/*
 * Builds the customer-service dialog from pictures it paints itself and plain labels, and routes
 * left-button releases on those labels through one event filter to the chat and close actions.
 * Each picture button is an image label with a transparent hit label of the same rectangle raised
 * above it. Both labels carry the filter, so a click on either one counts. The contact line is
 * refilled on every showing from SupportMessengerId, so a number set after construction still
 * appears. Opening the chat goes through OpenCustomerChat with the replaceable OpenUrl.
 */
#include "promotion/frm_qq.h"

#include "promotion/promotion_rules.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Paints a vertical gradient down the full height with a one-pixel border. The rectangle is shrunk
// by one on the right and bottom so the outline stays inside the pixmap: for 340×106 the outline
// runs from (0,0) to (339,105).
QPixmap drawBackground(QSize size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, QColor(236, 244, 253));
    fill.setColorAt(1, QColor(200, 222, 246));
    p.fillRect(pixmap.rect(), fill);
    p.setPen(QColor(70, 120, 180));
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return pixmap;
}

// Draws on a transparent 48×48 ground: a dark ellipse, a smaller white one inside it, two orange
// ellipses below and a red bar. Antialiasing softens the ellipse edges.
QPixmap drawMessengerIcon() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QRectF(10, 4, 28, 32));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(15, 14, 18, 20));
    p.setBrush(QColor(230, 160, 20));
    p.drawEllipse(QRectF(8, 36, 14, 8));
    p.drawEllipse(QRectF(26, 36, 14, 8));
    p.setBrush(QColor(210, 30, 30));
    p.drawRect(QRectF(14, 30, 20, 4));
    return pixmap;
}

// Draws a 78×26 rounded rectangle filled from a 30% lighter tint at the top to `colour` at the
// bottom, outlined 30% darker, with the caption centred in white. The half-pixel offset puts the
// one-pixel outline on whole pixels. The size matches the label rectangles the constructor lays
// these on.
QPixmap drawButton(const QString &caption, const QColor &colour) {
    QPixmap pixmap(78, 26);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 26);
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(1, colour);
    p.setBrush(fill);
    p.setPen(colour.darker(130));
    p.drawRoundedRect(QRectF(0.5, 0.5, 77, 25), 5, 5);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, caption);
    return pixmap;
}

} // namespace

bool OpenInBrowser(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

// An empty number stops at the notice and never calls `open`. A null opener is skipped without any
// message. The address is parsed in tolerant mode, with the number inserted as stored.
void OpenCustomerChat(QWidget *parent, const QString &messengerId, const UrlOpener &open) {
    if (messengerId.isEmpty()) {
        Popup::Info(parent, QStringLiteral("请电话联系客服!"));
        return;
    }
    if (open) {
        open(QUrl(ChatAddress(messengerId), QUrl::TolerantMode));
    }
}

// Frameless, so there is no system title bar. Creation order sets the stacking: the background
// label comes first, so every later label lies above it.
TFrmQQ::TFrmQQ(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("FrmQQ"));
    setFixedSize(340, 106);
    Image4 = MakeImage(this, QStringLiteral("Image4"), QRect(0, 0, 340, 106));
    Image4->setPixmap(drawBackground(size()));
    Image1 = MakeImage(this, QStringLiteral("Image1"), QRect(8, 16, 48, 48));
    Image1->setPixmap(drawMessengerIcon());
    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("如需咨询或帮助，请联系在线客服"),
                       QRect(69, 18, 260, 18));
    Label2 = MakeLabel(this, QStringLiteral("Label2"), QString(), QRect(72, 44, 260, 18));
    Label2->setStyleSheet(QStringLiteral("color: #c00000; background: transparent;"));
    Image3 = MakeImage(this, QStringLiteral("Image3"), QRect(159, 70, 78, 26));
    Image3->setPixmap(drawButton(QStringLiteral("发起会话"), QColor(40, 120, 200)));
    Label3 = MakeLabel(this, QStringLiteral("Label3"), QString(), QRect(159, 70, 78, 26));
    Image2 = MakeImage(this, QStringLiteral("Image2"), QRect(247, 70, 78, 26));
    Image2->setPixmap(drawButton(QStringLiteral("关  闭"), QColor(120, 130, 145)));
    Label4 = MakeLabel(this, QStringLiteral("Label4"), QString(), QRect(247, 70, 78, 26));
    // Both the picture and its overlaid hit label get the filter and the pointing cursor, so
    // either one reacts.
    for (QLabel *hit : {Label3, Label4, Image3, Image2}) {
        hit->setCursor(Qt::PointingHandCursor);
        hit->installEventFilter(this);
    }
    // Raising the transparent hit labels puts them above their pictures, so they are the ones that
    // receive the mouse.
    Label3->raise();
    Label4->raise();
    CenterOnScreen(this);
}

// An empty number gives the telephone notice; otherwise the line is "QQ:" followed by the number.
void TFrmQQ::FormShow() {
    Label2->setText(SupportMessengerId.isEmpty() ? QStringLiteral("客服暂不在线,请电话联系.谢谢!")
                                                 : QStringLiteral("QQ:") + SupportMessengerId);
}

void TFrmQQ::Label3Click() {
    OpenCustomerChat(this, SupportMessengerId, OpenUrl);
}

void TFrmQQ::Label4Click() {
    reject();
}

// Refreshing before the base handler makes the contact line current on the first frame of every
// showing.
void TFrmQQ::showEvent(QShowEvent *event) {
    FormShow();
    QDialog::showEvent(event);
}

// Only left-button releases act, and they are consumed so the label does nothing more with them.
// Presses, other buttons and all other events fall through to the base filter. Example: a release
// over Image2 calls reject, exactly as one over Label4 would.
bool TFrmQQ::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Label3 || watched == Image3) {
            Label3Click();
            return true;
        }
        if (watched == Label4 || watched == Image2) {
            Label4Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
