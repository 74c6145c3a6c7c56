#pragma once

#include "promotion/frm_qq.h"

#include <QObject>
#include <QStringList>

#include <functional>

class ExternalLinkGroup;
class MainContext;
class TFrmMain;
class QAction;
class QMenu;
class WebPanel;

// Starts a program detached from this one; true when it started.
using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
bool StartDetachedProgram(const QString &program, const QStringList &arguments);

// The promotion parts of the main window: the two service web views (the advert strip
// and the notice page of the workspace page), the two replaceable tool-bar pictures,
// the external link behind the send picture and its settings group on the account page.
class PromotionPanel : public QObject {
    Q_OBJECT
public:
    PromotionPanel(MainContext &ctx, TFrmMain &frame);

    WebPanel *MagicWeb; // in PanAdvert
    WebPanel *MemoWeb;  // in PanMemo
    QMenu *SendPopupMenu, *HeaderPopupMenu;
    QAction *N3, *N4; // "更换图片"
    ExternalLinkGroup *LinkGroup;
    // The customer-service window shown after the notice page loads (set once created).
    TFrmQQ *FrmQQ = nullptr;

    // Folder of Icon1/, Icon2/ and the programs of "内部软件" (the program folder unless set).
    QString ProgramFolderPath;
    UrlOpener OpenUrl = OpenInBrowser;
    ProgramStarter StartProgram = StartDetachedProgram;

    // First showing of the main window: the notice page, then the advert strip.
    void ShowWebPanels();
    void MagicWebDocumentComplete();
    void MemoWebDocumentComplete();
    void N3Click(); // change the send picture
    void N4Click(); // change the header picture
    void LabSendClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QUrl PageUrl(const QString &page) const;
    void ChangePicture(QLabel *image, const QString &iconFolder, const QString &skinName);

    MainContext &m_ctx;
    TFrmMain &m_frame; // the tool-bar pictures and the strips this panel fills
    bool m_qqShowing = false;
};
