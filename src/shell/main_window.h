#pragma once

#include "shell/main_context.h"
#include "widgets/skin.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class TFrmLoading;

// The borderless, skinned main window: title strip, tool bar with the four page
// buttons, the main area with the status line, the five pages, the promotion strip
// and the bottom line with the clock. The pages' contents are built by their own
// subsystems into Panel1..Panel6; this class is the frame only.
class TFrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    MainContext &context() { return *m_ctx; }

    // Start-up steps run by the program body after the pages are installed.
    void SetupMainWindow();
    void InitWorkspaceState();

    void SetToolbarPictures(bool extraction, bool workspace, bool segmentCheck, bool account);
    void ShowPagePanels(bool extraction, bool workspace, bool segmentCheck, bool account);
    // The four page switches, as the tool-bar buttons do them.
    void LabButton1Click(); // extraction
    void LabButton4Click(); // segment check
    void LabButton2Click(); // workspace
    void LabButton3Click(); // account

    // Frame controls, named as the program names them.
    QWidget *PanTitle, *PanToolbar, *PanMain;
    QLabel *ImgTitle, *LabTitle, *ImgLogo, *LabQQ, *Image1, *LabReg, *Label7, *LabLogin;
    QLabel *ImgMini, *ImgClose, *ImgToolbar, *ImgHeader, *ImgSend, *LabSend, *ImgMain;
    QLabel *ImgBtn_1, *ImgBtn_2, *ImgBtn_3, *ImgBtn_4;
    QLabel *LabButton1, *LabButton2, *LabButton3, *LabButton4;
    QLabel *Label42, *Label43, *Label24, *Label29, *Label30, *Image5;
    QWidget *Panel1, *Panel2, *Panel4, *Panel5, *Panel6, *PanAdvert, *PanMemo;
    QLabel *ImgFrame, *ImgFrame_2, *Image4, *Image6, *Image7;
    QLabel *LabBackground, *LabMemo, *LabTime;
    QPlainTextEdit *Memo1;
    SkinButton *CloseButton, *MiniButton;
    TitleDrag *Drag;
    QTimer *Timer1, *Timer2, *Timer3, *Timer4;
    TFrmLoading *Splash = nullptr;

    // What the service connection asks of the frame.
    void ShowConnectionState(Session::Link state);
    void ShowUpToDate();
    // Stops, hides and closes the splash window, when there is one.
    void CloseSplash();
    // The service ends the program at once: the close steps are skipped, only what the
    // system frees with a process elsewhere is let go here (both connections, and the log
    // mutex, whose name would outlive the process), and the window hides.
    void EndAtOnce();

    // The clock tick: date and time, balance poll, the blinking customer-service link.
    void Timer1Timer();
    // The text the clock shows for `when`.
    static QString ClockText(const QDateTime &when);

Q_SIGNALS:
    // A tool-bar button switched the page (the workspace's list comes back into view).
    void pageSwitched();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTitleStrip();
    void BuildToolbar();
    void BuildMainArea();
    void ApplyMainSkin();
    void ApplyLoginState();
    void SwitchPage(int page);
    void LabCloseMouseUp();
    void FormClose();

    MainContext *m_ctx;
    int m_visiblePage = 2; // 0 extraction, 1 segment check, 2 workspace, 3 account
    bool m_shown = false;
    bool m_closed = false;
    SkinButton *m_pageButtons[4] = {};
    ClickRule m_linkClicks; // the click labels of the frame
};
