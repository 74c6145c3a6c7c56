/*
 * Records every message box, file dialog and dialog into `shown`, then answers from the queues a
 * test fills beforehand. Each entry point appends its record before calling block(), so
 * `whileOpen` and any reaction re-entered during the nested loop already find the box in the list.
 * block() counts the box as open, optionally spins an event loop for `blockMs`, runs `whileOpen`,
 * and only then does the caller take its answer. saveFileName reuses question() for the overwrite
 * check, so an existing target records a "question" entry and consumes a Yes/No from `answers`.
 */
#include "scripted_prompter.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

ScriptedPrompter::ScriptedPrompter() {
    // An unset or non-numeric variable reads as 0, which leaves blocking mode off.
    blockMs = qEnvironmentVariableIntValue("ND_PROMPTER_BLOCK_MS");
    Popup::install(this);
}

void ScriptedPrompter::block() {
    // Copied by value before the nested loop, because a reaction that opens another box appends to
    // `shown`, and last() would then name that box instead of this one.
    const Shown opened = shown.last();
    ++open;
    if (blockMs > 0) {
        QEventLoop loop;
        QTimer::singleShot(blockMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (whileOpen) {
        whileOpen(opened);
    }
    --open;
}

QStringList ScriptedPrompter::texts(const QString &kind) const {
    QStringList out;
    for (const Shown &s : shown) {
        if (kind.isEmpty() || s.kind == kind) {
            out << s.text;
        }
    }
    return out;
}

QStringList ScriptedPrompter::titles(const QString &kind) const {
    QStringList out;
    for (const Shown &s : shown) {
        if (s.kind == kind) {
            out << s.title;
        }
    }
    return out;
}

bool ScriptedPrompter::saw(const QString &text) const {
    for (const Shown &s : shown) {
        if (s.text == text) {
            return true;
        }
    }
    return false;
}

void ScriptedPrompter::information(QWidget *, const QString &text) {
    shown.append({QStringLiteral("information"), text});
    block();
}

bool ScriptedPrompter::question(QWidget *, const QString &text) {
    shown.append({QStringLiteral("question"), text});
    block();
    // With no queued answer the question is answered No.
    return answers.isEmpty() ? false : answers.dequeue();
}

void ScriptedPrompter::message(QWidget *, const QString &text) {
    shown.append({QStringLiteral("message"), text});
    block();
}

void ScriptedPrompter::error(QWidget *, const QString &text) {
    shown.append({QStringLiteral("error"), text});
    block();
}

QString ScriptedPrompter::openFileName(QWidget *, const QString &dir, const QString &, const QString &title) {
    shown.append({QStringLiteral("open"), dir, title});
    block();
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QStringList ScriptedPrompter::openFileNames(QWidget *, const QString &dir, const QString &, const QString &title) {
    shown.append({QStringLiteral("open"), dir, title});
    block();
    // A queued list wins; otherwise a single queued name becomes a one-entry list, and with
    // neither queue filled the dialog counts as cancelled.
    if (!fileLists.isEmpty()) {
        return fileLists.dequeue();
    }
    if (!fileNames.isEmpty()) {
        return {fileNames.dequeue()};
    }
    return {};
}

QString ScriptedPrompter::saveFileName(QWidget *, const QString &proposed, const QString &, const QString &title,
                                       const SaveTarget &target) {
    shown.append({QStringLiteral("save"), proposed, title});
    lastProposed = proposed;
    block();
    // Each declined overwrite takes the next queued name, as a user retyping would. Example: names
    // {"a","b"}, a rule adding ".csv", a.csv existing and answers {false}: the question is
    // recorded and answered No, then b.csv, if absent, is returned.
    while (!fileNames.isEmpty()) {
        const QString chosen = fileNames.dequeue();
        if (!target) {
            return chosen;
        }
        const QString written = target(chosen);
        if (!QFileInfo::exists(written)) {
            return written;
        }
        // question() appends its own record and runs block() again, so `open`, the nested loop and
        // `whileOpen` apply to the overwrite box too.
        if (question(nullptr, Popup::OverwriteQuestion(QFileInfo(written).fileName()))) {
            return written;
        }
    }
    // Running out of names means the dialog was cancelled.
    return {};
}

QString ScriptedPrompter::directory(QWidget *, const QString &dir) {
    shown.append({QStringLiteral("directory"), dir});
    block();
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

int ScriptedPrompter::execDialog(QDialog *dialog) {
    shown.append({QStringLiteral("dialog"), dialog->objectName()});
    block();
    // Without a handler, dialog->exec() is never called, so no real window appears and nothing
    // waits on it.
    if (dialogs.isEmpty()) {
        return QDialog::Rejected;
    }
    return dialogs.dequeue()(dialog);
}
