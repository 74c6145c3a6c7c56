#include "scripted_prompter.h"

#include <QDialog>

QStringList ScriptedPrompter::texts(const QString &kind) const {
    QStringList out;
    for (const Shown &s : shown) {
        if (kind.isEmpty() || s.kind == kind) {
            out << s.text;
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

void ScriptedPrompter::information(QWidget *, const QString &text) { shown.append({QStringLiteral("information"), text}); }

bool ScriptedPrompter::question(QWidget *, const QString &text) {
    shown.append({QStringLiteral("question"), text});
    return answers.isEmpty() ? false : answers.dequeue();
}

void ScriptedPrompter::message(QWidget *, const QString &text) { shown.append({QStringLiteral("message"), text}); }

void ScriptedPrompter::error(QWidget *, const QString &text) { shown.append({QStringLiteral("error"), text}); }

QString ScriptedPrompter::openFileName(QWidget *, const QString &dir, const QString &) {
    shown.append({QStringLiteral("open"), dir});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QStringList ScriptedPrompter::openFileNames(QWidget *, const QString &dir, const QString &) {
    shown.append({QStringLiteral("open"), dir});
    if (!fileLists.isEmpty()) {
        return fileLists.dequeue();
    }
    if (!fileNames.isEmpty()) {
        return {fileNames.dequeue()};
    }
    return {};
}

QString ScriptedPrompter::saveFileName(QWidget *, const QString &proposed, const QString &) {
    shown.append({QStringLiteral("save"), proposed});
    lastProposed = proposed;
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedPrompter::directory(QWidget *, const QString &dir) {
    shown.append({QStringLiteral("directory"), dir});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

int ScriptedPrompter::execDialog(QDialog *dialog) {
    shown.append({QStringLiteral("dialog"), dialog->objectName()});
    if (dialogs.isEmpty()) {
        return QDialog::Rejected;
    }
    return dialogs.dequeue()(dialog);
}
