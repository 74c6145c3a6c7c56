#pragma once

#include "widgets/prompter.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

// A prompter for tests: answers come from queues, and every message is recorded.
// Unqueued questions answer No, unqueued file dialogs are cancelled, and an
// unqueued dialog is rejected without being shown.
//
// Blocking mode: with blockMs above zero every box and dialog behaves like a user's
// modal window: it is recorded when it opens, then runs a real nested event loop for
// blockMs milliseconds (socket data, timers and clicks are dispatched meanwhile, so
// reactions may be re-entered) and only then answers. The environment variable
// ND_PROMPTER_BLOCK_MS sets it for a whole test run.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString kind; // "information", "question", "message", "error", "open", "save", "directory", "dialog"
        QString text;  // the message, the dialog's object name, or a file dialog's folder
        QString title{}; // a file dialog's window title
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override { Popup::install(nullptr); }

    QQueue<bool> answers;
    QQueue<QString> fileNames;
    QQueue<QStringList> fileLists;
    // Each handler gets the dialog while it is "shown" and returns its result code.
    QQueue<std::function<int(QDialog *)>> dialogs;
    QList<Shown> shown;

    // Texts of every shown message of one kind (all kinds when empty).
    QStringList texts(const QString &kind = {}) const;
    // Window titles of every file dialog of one kind ("open", "save").
    QStringList titles(const QString &kind) const;
    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }
    bool saw(const QString &text) const;

    void information(QWidget *parent, const QString &text) override;
    bool question(QWidget *parent, const QString &text) override;
    void message(QWidget *parent, const QString &text) override;
    void error(QWidget *parent, const QString &text) override;
    QString openFileName(QWidget *parent, const QString &dir, const QString &filter, const QString &title) override;
    QStringList openFileNames(QWidget *parent, const QString &dir, const QString &filter,
                              const QString &title) override;
    // With a target rule the dialog behaves as the program's own: a queued name is
    // completed by the rule, and when that file exists the overwrite question is shown
    // and answered from `answers`; No keeps the dialog open for the next queued name.
    QString saveFileName(QWidget *parent, const QString &proposed, const QString &filter, const QString &title,
                         const SaveTarget &target) override;
    QString directory(QWidget *parent, const QString &dir) override;
    int execDialog(QDialog *dialog) override;

    // What the last save dialog proposed.
    QString lastProposed;

    int blockMs = 0;
    // How many boxes and dialogs are open right now (above one only when a reaction
    // opened a box while another one was open).
    int open = 0;
    // Runs while a box or dialog is open (after the nested loop of blocking mode, before
    // it answers): a test can wait here, in a loop of its own, for what must happen while
    // a user's box is open. The test's own waits cannot see that from outside: they run
    // again only once the box has closed.
    std::function<void(const Shown &)> whileOpen;

private:
    // Runs the nested event loop of blocking mode.
    void block();
};
