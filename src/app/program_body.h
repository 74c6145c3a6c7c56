#pragma once

#include "storage/settings.h"

#include <QStringList>

#include <memory>

class IniFile;
class LocationDatabase;
class ExtractionPage;
class ResultFlow;
class SegmentCheckPage;
class PromotionPanel;
class ServiceLink;
class AccountPage;
class DetailPage;
class TFrmLogin;
class TFrmReg;
class TFrmSetParam;
class TFrmHelp;
class TFrmQQ;
class TFrmManual;
class TFrmSection;
class TFrmMain;
class WorkspacePage;

// The program body: creates the main window, installs the pages of every subsystem
// into it, runs its start-up steps and creates the dialogs once, in their fixed
// order. Everything lives until the body is destroyed.
class ProgramBody {
public:
    ProgramBody();
    ~ProgramBody();
    ProgramBody(const ProgramBody &) = delete;
    ProgramBody &operator=(const ProgramBody &) = delete;

    // The number files named on a command line (the program's name first): every
    // argument that is not an option, and everything after "--"; file: URLs become paths.
    static QStringList FilesFromArguments(const QStringList &arguments);
    // Shows the workspace page and imports `files` into its list, as "导   入" would.
    void OpenFiles(const QStringList &files);

    // Makes the end of the main window the end of the program, wherever the program is
    // when it comes: inside message boxes, dialogs, the save dialog, a workspace job or
    // during a download. The program's main sets this up; the windows alone (as tests
    // build them) only close.
    void EndRunWithMainWindow();
    // The end itself (idempotent): nothing is shown any more (every later box or dialog
    // answers as cancelled), the workspace job is told to stop, every window hides and
    // every event loop, nested or not, returns, so the program unwinds to main and
    // destroys its windows in order: the job's worker is joined, a download's temporary
    // file removed. Should that take longer than HardExitMs, the process ends there.
    void EndRun();
    bool Ending() const { return m_ending; }
    static constexpr int HardExitMs = 1000;

    TFrmMain *FrmMain = nullptr;
    std::unique_ptr<IniFile> Settings;           // config.ini beside the program
    std::unique_ptr<LocationDatabase> Database;  // param.dat, held for the whole run; null if it failed
    StartupSettings Startup;                     // the values config.ini gave at start-up
    // Subsystems add their pages and dialogs here as members.
    ServiceLink *Service = nullptr; // both service connections; a child of FrmMain
    DetailPage *Details = nullptr;  // Panel6 and the "数据清零" button of Panel4
    AccountPage *Account = nullptr; // Panel5 (the external link group sits beside it)
    TFrmLogin *FrmLogin = nullptr;
    TFrmReg *FrmReg = nullptr;
    TFrmSetParam *FrmSetParam = nullptr;
    PromotionPanel *Promotion = nullptr; // web panels, tool-bar pictures, external link; child of FrmMain
    TFrmHelp *FrmHelp = nullptr;
    TFrmQQ *FrmQQ = nullptr;
    SegmentCheckPage *SegmentCheck = nullptr; // Panel1
    ExtractionPage *Extraction = nullptr;     // Panel4
    ResultFlow *Results = nullptr;            // result replies and downloads
    TFrmSection *FrmSection = nullptr;
    TFrmManual *FrmManual = nullptr;
    WorkspacePage *Workspace = nullptr; // Panel2: the number list, its tools and their dialogs

private:
    bool m_ending = false;
};
