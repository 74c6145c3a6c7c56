/*
 * Builds a small frameless tool window: a 25-pixel title strip with logo, caption and skinned
 * close button, and below it a boxed frame holding a web panel. The window is dragged by the title
 * picture and caption. Nothing is loaded here; whoever opens the window loads pages through
 * WebBrowser1.
 */
#include "promotion/frm_help.h"

#include "common/web_panel.h"
#include "widgets/skin.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TFrmHelp::TFrmHelp(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("FrmHelp"));
    setFixedSize(180, 462);
    move(1059, 260);
    KeepWithinScreen(this); // that place is off a narrow screen

    PanTitle = new QWidget(this);
    PanTitle->setObjectName(QStringLiteral("PanTitle"));
    PanTitle->setGeometry(0, 0, 180, 25);
    ImgTitle = MakeImage(PanTitle, QStringLiteral("ImgTitle"), QRect(0, 0, 180, 25), QStringLiteral("bghelptitle.bmp"));
    ImgTitle->setScaledContents(true);
    ImgLogo = MakeImage(PanTitle, QStringLiteral("ImgLogo"), QRect(4, 4, 17, 17), QStringLiteral("logo.bmp"));
    LabTitle = MakeLabel(PanTitle, QStringLiteral("LabTitle"), QStringLiteral("帮助中心"), QRect(26, 0, 100, 25));
    LabTitle->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    SkinPictures close;
    close.normal = QStringLiteral("close_normal.jpg");
    close.over = QStringLiteral("close_over.jpg");
    close.press = QStringLiteral("close_press.jpg");
    // The release picture is the normal one, so the button looks normal again after a click.
    close.release = QStringLiteral("close_normal.jpg");
    CloseButton = SkinButton::create(PanTitle, QStringLiteral("Close"), QString(), QRect(152, 2, 28, 20), close);
    ImgClose = CloseButton->image();
    LabClose = CloseButton->hit();
    connect(CloseButton, &SkinButton::clicked, this, &TFrmHelp::LabCloseClick);

    // Only ImgTitle and LabTitle are handed to the drag helper; the logo and close button are not.
    Drag = new TitleDrag(this);
    Drag->addControl(ImgTitle);
    Drag->addControl(LabTitle);

    auto *frame = new QFrame(this);
    PanMain = frame;
    frame->setObjectName(QStringLiteral("PanMain"));
    frame->setGeometry(0, 25, 180, 437);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    auto *layout = new QVBoxLayout(frame);
    // The 1-pixel margins keep the frame's 1-pixel box line visible around the web panel.
    layout->setContentsMargins(1, 1, 1, 1);
    // WebPanel creates its browser view only on first use, so opening help without loading a page
    // starts no browser engine.
    WebBrowser1 = new WebPanel(frame);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    layout->addWidget(WebBrowser1);
}

void TFrmHelp::LabCloseClick() {
    close();
}
