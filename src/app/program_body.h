#pragma once

class TFrmMain;

// The program body: creates the main window, installs the pages of every subsystem
// into it, runs its start-up steps and creates the dialogs once, in their fixed
// order. Everything lives until the body is destroyed.
class ProgramBody {
public:
    ProgramBody();
    ~ProgramBody();
    ProgramBody(const ProgramBody &) = delete;
    ProgramBody &operator=(const ProgramBody &) = delete;

    TFrmMain *FrmMain = nullptr;
    // Subsystems add their pages and dialogs here as members.
};
