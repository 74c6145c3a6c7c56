/*
 * Builds the group's controls at fixed positions, copies a stored link kind and text into them at
 * start-up, and saves the current choice when the "设  置" button is clicked. The radio buttons
 * decide whether the browse button is shown. They also decide whether a browsed file goes into
 * EdtPath as chosen or relative to ProgramFolderPath. Saving reads SelectedKind and EdtPath at
 * click time and does nothing unless the context holds a settings store. The outcome message comes
 * from WriteExternalLink and is shown as info or as an error.
 */
#include "promotion/external_link_group.h"

#include "promotion/promotion_rules.h"
#include "shell/main_context.h"
#include "storage/program_folder.h"
#include "storage/ini_file.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

ExternalLinkGroup::ExternalLinkGroup(MainContext &ctx, QWidget *page)
    : QGroupBox(QStringLiteral("第三方链接设置"), page), ProgramFolderPath(ProgramFolder()), m_ctx(ctx) {
    setObjectName(QStringLiteral("GroupExternalLink"));
    setGeometry(400, 256, 373, 166);

    RadWebsite = new QRadioButton(QStringLiteral("网站"), this);
    RadWebsite->setObjectName(QStringLiteral("RadWebsite"));
    RadWebsite->setGeometry(20, 28, 70, 22);
    RadApplication = new QRadioButton(QStringLiteral("应用软件"), this);
    RadApplication->setObjectName(QStringLiteral("RadApplication"));
    RadApplication->setGeometry(110, 28, 100, 22);
    RadSubApplication = new QRadioButton(QStringLiteral("内部软件"), this);
    RadSubApplication->setObjectName(QStringLiteral("RadSubApplication"));
    RadSubApplication->setGeometry(230, 28, 100, 22);

    EdtPath = new QLineEdit(this);
    EdtPath->setObjectName(QStringLiteral("EdtPath"));
    EdtPath->setGeometry(20, 66, 290, 24);
    XP_Button1 = new QPushButton(QStringLiteral("..."), this);
    XP_Button1->setObjectName(QStringLiteral("XP_Button1"));
    XP_Button1->setGeometry(316, 65, 36, 26);
    // No radio button is checked yet, so the browse button starts hidden until
    // ApplyStartupSettings or a click on a program kind shows it.
    XP_Button1->hide();

    SetPathButton =
        SkinButton::create(this, QStringLiteral("SetPath"), QStringLiteral("设  置"), QRect(144, 116, 85, 24));
    // ImgSetPath and LabSetPath point at parts of the skinned button, not at widgets of their own.
    ImgSetPath = SetPathButton->image();
    LabSetPath = SetPathButton->hit();

    connect(RadWebsite, &QRadioButton::clicked, this, &ExternalLinkGroup::RadWebsiteClick);
    connect(RadApplication, &QRadioButton::clicked, this, &ExternalLinkGroup::RadApplicationClick);
    connect(RadSubApplication, &QRadioButton::clicked, this, &ExternalLinkGroup::RadSubApplicationClick);
    connect(XP_Button1, &QPushButton::clicked, this, &ExternalLinkGroup::XP_Button1Click);
    connect(SetPathButton, &SkinButton::clicked, this, &ExternalLinkGroup::LabSetPathClick);
}

void ExternalLinkGroup::ApplyStartupSettings(ExternalLinkKind kind, const QString &path) {
    // Exclusive radio buttons cannot all be cleared one by one.
    for (QRadioButton *radio : {RadWebsite, RadApplication, RadSubApplication}) {
        radio->setAutoExclusive(false);
    }
    // With auto-exclusion off, None sets all three to false and leaves none checked. Turning it
    // back on afterwards restores mutual exclusion for user clicks.
    RadWebsite->setChecked(kind == ExternalLinkKind::Website);
    RadApplication->setChecked(kind == ExternalLinkKind::Application);
    RadSubApplication->setChecked(kind == ExternalLinkKind::SubApplication);
    for (QRadioButton *radio : {RadWebsite, RadApplication, RadSubApplication}) {
        radio->setAutoExclusive(true);
    }
    // setChecked does not emit clicked, so the click handlers do not run here and the browse
    // button must be set from the stored kind.
    XP_Button1->setVisible(BrowseButtonVisible(kind));
    EdtPath->setText(path);
}

ExternalLinkKind ExternalLinkGroup::SelectedKind() const {
    // Auto-exclusion leaves at most one button checked. None comes back when the user never picked
    // a kind.
    if (RadWebsite->isChecked()) {
        return ExternalLinkKind::Website;
    }
    if (RadApplication->isChecked()) {
        return ExternalLinkKind::Application;
    }
    if (RadSubApplication->isChecked()) {
        return ExternalLinkKind::SubApplication;
    }
    return ExternalLinkKind::None;
}

void ExternalLinkGroup::RadWebsiteClick() {
    // These handlers only change the browse button; EdtPath keeps its text when the kind changes.
    XP_Button1->setVisible(false);
}

void ExternalLinkGroup::RadApplicationClick() {
    XP_Button1->setVisible(true);
}

void ExternalLinkGroup::RadSubApplicationClick() {
    XP_Button1->setVisible(true);
}

void ExternalLinkGroup::XP_Button1Click() {
    // Read at click time, it picks both the dialog title and how the chosen file is stored.
    const bool sub = RadSubApplication->isChecked();
    // Both kinds start in the program folder: an application is most often one shipped
    // beside the program, and "内部软件" must be one below it.
    const QString chosen = Popup::OpenFile(window(), ProgramFolderPath, QStringLiteral("所有文件 (*)"),
                                           sub ? QStringLiteral("选择内部软件") : QStringLiteral("选择应用软件"));
    // A cancelled dialog leaves EdtPath unchanged.
    if (chosen.isEmpty()) {
        return;
    }
    if (!sub) {
        EdtPath->setText(chosen);
        return;
    }
    QString relative;
    // For "内部软件", a file that is not below ProgramFolderPath is refused with a prompt and EdtPath
    // keeps its old text.
    if (!RelativeToProgramFolder(chosen, ProgramFolderPath, &relative)) {
        Popup::Info(window(), QStringLiteral("请选择子目录的文件!"));
        return;
    }
    EdtPath->setText(relative);
}

void ExternalLinkGroup::LabSetPathClick() {
    // Without a settings store, the click does nothing and shows no message.
    if (!m_ctx.Settings) {
        return;
    }
    // Whatever EdtPath holds now is saved, typed or browsed; the kind may be None if no button is
    // checked.
    const SetPathResult result = WriteExternalLink(*m_ctx.Settings, SelectedKind(), EdtPath->text());
    if (result.ok) {
        Popup::Info(window(), result.message);
    } else {
        Popup::Error(window(), result.message);
    }
}
