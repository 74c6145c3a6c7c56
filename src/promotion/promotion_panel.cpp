/*
 * Drives the promotion parts placed in the main window: two web views loaded from the service
 * host, the context menus that replace the send and header pictures, and the send-label click that
 * follows the external link. The advert strip becomes visible only once its page completes.
 * Completion of the notice page opens the customer-service window modally. The link is resolved on
 * each click from the settings group's current kind and path, then handed to the replaceable
 * OpenUrl or StartProgram.
 */
#include "promotion/promotion_panel.h"

#include "shell/main_window.h"

#include "common/web_panel.h"
#include "promotion/external_link_group.h"
#include "promotion/promotion_rules.h"
#include "shell/main_context.h"
#include "storage/program_folder.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>

bool StartDetachedProgram(const QString &program, const QStringList &arguments) {
    return QProcess::startDetached(program, arguments);
}

// The frame is the QObject parent, so the panel is destroyed with it. The program folder is read
// once, here.
PromotionPanel::PromotionPanel(MainContext &ctx, TFrmMain &frame)
    : QObject(&frame), ProgramFolderPath(ProgramFolder()), m_ctx(ctx), m_frame(frame) {
    setObjectName(QStringLiteral("PromotionPanel"));

    MagicWeb = new WebPanel(m_frame.PanAdvert);
    MagicWeb->setObjectName(QStringLiteral("MagicWeb"));
    MagicWeb->setGeometry(0, 0, 781, 56);
    // The completion callbacks tie each view to its follow-up: the strip reveals itself, and the
    // notice page opens the customer-service window.
    MagicWeb->SetAfterFlatten([this] { MagicWebDocumentComplete(); });

    MemoWeb = new WebPanel(m_frame.PanMemo);
    MemoWeb->setObjectName(QStringLiteral("MemoWeb"));
    MemoWeb->setGeometry(1, 1, 589, 349);
    MemoWeb->SetAfterFlatten([this] { MemoWebDocumentComplete(); });

    SendPopupMenu = new QMenu(&m_frame);
    SendPopupMenu->setObjectName(QStringLiteral("SendPopupMenu"));
    N3 = SendPopupMenu->addAction(QStringLiteral("更换图片"));
    N3->setObjectName(QStringLiteral("N3"));
    HeaderPopupMenu = new QMenu(&m_frame);
    HeaderPopupMenu->setObjectName(QStringLiteral("HeaderPopupMenu"));
    N4 = HeaderPopupMenu->addAction(QStringLiteral("更换图片"));
    N4->setObjectName(QStringLiteral("N4"));
    connect(N3, &QAction::triggered, this, &PromotionPanel::N3Click);
    connect(N4, &QAction::triggered, this, &PromotionPanel::N4Click);
    // The custom menu policy turns a right-click into customContextMenuRequested, which is handled
    // below. Both labels get the filter, but only LabSend clicks are acted on.
    for (QLabel *label : {m_frame.LabSend, m_frame.ImgHeader}) {
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        label->installEventFilter(this);
    }
    // The requested position is local to the label, so it is mapped to screen coordinates before
    // the menu pops up.
    connect(m_frame.LabSend, &QLabel::customContextMenuRequested, this,
            [this](const QPoint &at) { SendPopupMenu->popup(m_frame.LabSend->mapToGlobal(at)); });
    connect(m_frame.ImgHeader, &QLabel::customContextMenuRequested, this,
            [this](const QPoint &at) { HeaderPopupMenu->popup(m_frame.ImgHeader->mapToGlobal(at)); });

    LinkGroup = new ExternalLinkGroup(ctx, m_frame.Panel5);
}

QUrl PromotionPanel::PageUrl(const QString &page) const {
    return QUrl(QStringLiteral("http://") + m_ctx.ServiceHost + QLatin1Char(':') + QString::number(m_ctx.HttpPort) +
                QStringLiteral("/Zunta/") + page);
}

// Each view reports back through the completion callback set in the constructor.
void PromotionPanel::ShowWebPanels() {
    MemoWeb->Load(PageUrl(QStringLiteral("memo.jsp")));
    MagicWeb->Load(PageUrl(QStringLiteral("magic.jsp")));
}

void PromotionPanel::MagicWebDocumentComplete() {
    m_frame.PanAdvert->setVisible(true);
}

void PromotionPanel::MemoWebDocumentComplete() {
    // A document completing while the window is up does not stack a second showing.
    if (!FrmQQ || m_qqShowing) {
        return;
    }
    // The flag stays set for the whole modal run and is cleared when it returns, so a later
    // completion can show the window again.
    m_qqShowing = true;
    Popup::Exec(FrmQQ);
    m_qqShowing = false;
}

// Lets the user pick a JPEG from the icon folder, stores it as the skin picture `skinName`, and
// shows it. Cancelling the dialog gives an empty result and changes nothing.
void PromotionPanel::ChangePicture(QLabel *image, const QString &iconFolder, const QString &skinName) {
    const QString chosen =
        Popup::OpenFile(&m_frame, ProgramFolderPath + QLatin1Char('/') + iconFolder + QLatin1Char('/'),
                        QStringLiteral("图像文件 (*.jpg)"), QStringLiteral("打开图像文件"));
    if (chosen.isEmpty()) {
        return;
    }
    // Copy beside the skin picture first, so a failure never loses the old one, and the
    // chosen file is never removed even when it is the skin picture itself.
    const QString target = SkinFolder() + QLatin1Char('/') + skinName;
    const QString fresh = target + QStringLiteral(".new");
    // A leftover ".new" file from an earlier attempt is cleared first, because QFile::copy does
    // not overwrite an existing file.
    QFile::remove(fresh);
    if (QFile::copy(chosen, fresh)) {
        QFile::remove(target);
        if (!QFile::rename(fresh, target)) {
            QFile::remove(fresh);
        }
    }
    // The label shows the chosen file, not the stored copy, so it changes even when storing
    // failed. Loading tries JPG first, then lets Qt guess the format. The skinPicture property
    // records the skin file name on the label.
    QPixmap picture;
    if (picture.load(chosen, "JPG") || picture.load(chosen)) {
        image->setPixmap(picture);
        image->setProperty("skinPicture", skinName);
    }
}

void PromotionPanel::N3Click() {
    ChangePicture(m_frame.ImgSend, QStringLiteral("Icon1"), QStringLiteral("send.jpg"));
}

void PromotionPanel::N4Click() {
    ChangePicture(m_frame.ImgHeader, QStringLiteral("Icon2"), QStringLiteral("header.jpg"));
}

// The link is resolved on every click, so edits to the path take effect at once. A failed program
// start is reported with native separators; a browser open is not checked. A null opener or
// starter does nothing.
void PromotionPanel::LabSendClick() {
    const LinkLaunch launch =
        ResolveExternalLink(LinkGroup->SelectedKind(), LinkGroup->EdtPath->text(), ProgramFolderPath);
    switch (launch.kind) {
    case LinkLaunch::OpenUrl:
        if (OpenUrl) {
            OpenUrl(launch.url);
        }
        break;
    case LinkLaunch::StartProgram:
        if (StartProgram && !StartProgram(launch.program, launch.arguments)) {
            Popup::Error(&m_frame, QStringLiteral("无法启动程序 \"%1\"。").arg(QDir::toNativeSeparators(launch.program)));
        }
        break;
    case LinkLaunch::NotConfigured:
        Popup::Info(&m_frame, QStringLiteral("此处可添加群发软件或公司网站连接!"));
        break;
    }
}

bool PromotionPanel::eventFilter(QObject *watched, QEvent *event) {
    // The event type first: while the main window is torn down, events still pass through
    // here after the shared context is gone, and only a click needs it.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_frame.LabSend) {
        auto *me = static_cast<QMouseEvent *>(event);
        // The release must fall inside the label, so pressing and then dragging off it does not
        // count as a click.
        if (me->button() == Qt::LeftButton && m_frame.LabSend->rect().contains(me->position().toPoint())) {
            LabSendClick();
        }
    }
    // The event is never consumed, so the label still handles it itself.
    return QObject::eventFilter(watched, event);
}
