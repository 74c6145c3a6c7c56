#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// The one seam through which the program talks to the user modally: message boxes,
// file dialogs and the modal showing of our own dialogs. The program installs the
// real prompter at start; tests install a scripted one (tests/support).
class Prompter {
public:
    // How the program completes the name chosen in a save dialog into the file it writes
    // (a suffix added, say). A save dialog given one returns the completed name, and asks
    // before overwriting about that file, never about the name as typed.
    using SaveTarget = std::function<QString(const QString &chosen)>;

    virtual ~Prompter() = default;

    // Information box, caption "信息", OK button.
    virtual void information(QWidget *parent, const QString &text) = 0;
    // Question box, caption "询问", Yes and No, question icon. True for Yes.
    virtual bool question(QWidget *parent, const QString &text) = 0;
    // Plain message captioned with the application title.
    virtual void message(QWidget *parent, const QString &text) = 0;
    // The error report for a failure that ends the current operation.
    virtual void error(QWidget *parent, const QString &text) = 0;

    // Open and save dialogs with their window title; an empty result means the user
    // cancelled.
    virtual QString openFileName(QWidget *parent, const QString &dir, const QString &filter,
                                 const QString &title) = 0;
    virtual QStringList openFileNames(QWidget *parent, const QString &dir, const QString &filter,
                                      const QString &title) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &proposed, const QString &filter,
                                 const QString &title, const SaveTarget &target) = 0;
    virtual QString directory(QWidget *parent, const QString &dir) = 0;

    // Shows one of our dialogs modally and returns its result code.
    virtual int execDialog(QDialog *dialog) = 0;
};

namespace Popup {
// Installs `prompter` (not owned) as the one in use; nullptr restores the real one.
void install(Prompter *prompter);
Prompter &current();

void Info(QWidget *parent, const QString &text);
bool Ask(QWidget *parent, const QString &text);
void Plain(QWidget *parent, const QString &text);
void Error(QWidget *parent, const QString &text);
QString OpenFile(QWidget *parent, const QString &dir = {}, const QString &filter = {}, const QString &title = {});
QStringList OpenFiles(QWidget *parent, const QString &dir = {}, const QString &filter = {},
                      const QString &title = {});
QString SaveFile(QWidget *parent, const QString &proposed = {}, const QString &filter = {},
                 const QString &title = {}, const Prompter::SaveTarget &target = {});
// The question a save dialog asks before replacing the existing file `fileName`.
QString OverwriteQuestion(const QString &fileName);
QString ChooseDirectory(QWidget *parent, const QString &dir = {});
int Exec(QDialog *dialog);
// Once the program is ending, nothing more is shown: every later call answers as the user
// would who cancels (no, no file, the dialog rejected) without reaching the prompter.
void SetQuitting();
bool Quitting();
} // namespace Popup
