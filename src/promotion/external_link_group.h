#pragma once

#include "storage/settings.h"

#include <QGroupBox>

class MainContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SkinButton;

// The group "第三方链接设置" of the account page: which kind of external link the send
// picture opens (web site, program command line, program below the program folder),
// the link text, a browse button for programs and the skinned "设  置" button that
// stores both in config.ini.
class ExternalLinkGroup : public QGroupBox {
    Q_OBJECT
public:
    ExternalLinkGroup(MainContext &ctx, QWidget *page);

    QRadioButton *RadWebsite, *RadApplication, *RadSubApplication;
    QLineEdit *EdtPath;
    QPushButton *XP_Button1;
    SkinButton *SetPathButton;
    QLabel *ImgSetPath, *LabSetPath;

    // Folder that "内部软件" paths are relative to (the program folder unless set).
    QString ProgramFolderPath;

    // Start-up: the kind read from [path] 配置方式 selects its radio button (none for
    // None) and shows the browse button for the program kinds; the text read from
    // [path] 笫三方链接 fills EdtPath.
    void ApplyStartupSettings(ExternalLinkKind kind, const QString &path);
    ExternalLinkKind SelectedKind() const;

    void RadWebsiteClick();
    void RadApplicationClick();
    void RadSubApplicationClick();
    void XP_Button1Click();
    void LabSetPathClick();

private:
    MainContext &m_ctx;
};
