/*
 * Routes every modal exchange with the user through the Popup functions to one Prompter. That is a
 * prompter installed with install, the widget prompter when none is installed, or a prompter that
 * shows nothing once SetQuitting has been called. The widget prompter uses QMessageBox and Qt's
 * own file dialogs, made Chinese by UseChineseFileDialog. A save with a SaveTarget goes through
 * SaveDialog, which asks about replacing the completed name rather than the typed one.
 */
#include "widgets/prompter.h"

#include "widgets/chinese_qt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Runs one of Qt's own file dialogs, in Chinese, and returns the chosen paths (none when
// cancelled).
QStringList runFileDialog(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen) {
    QFileDialog dialog(parent, title, start, filter);
    // Must come before exec: it switches off the native dialog and installs the date and size
    // proxy.
    UseChineseFileDialog(&dialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory) {
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    // A cancelled dialog gives an empty list, so callers' value(0) yields an empty string.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

// A save dialog that asks before overwriting about the file the program will write:
// the chosen name completed by the caller's rule (Qt's own default suffix is added only
// to names without any dot, which is not the program's rule).
class SaveDialog final : public QFileDialog {
public:
    SaveDialog(QWidget *parent, const QString &title, const QString &start, const QString &filter,
               Prompter::SaveTarget target)
        : QFileDialog(parent, title, start, filter), m_target(std::move(target)) {
        UseChineseFileDialog(this);
        setFileMode(QFileDialog::AnyFile);
        setAcceptMode(QFileDialog::AcceptSave);
        // Qt's own confirmation would ask about the name as typed, so it is turned off and
        // accept() asks about the completed name instead.
        setOption(QFileDialog::DontConfirmOverwrite);
    }
    // Applies the caller's rule to the first selected path. For example, a rule that appends
    // ".csv" turns "/tmp/data" into "/tmp/data.csv".
    QString written() const { return m_target(selectedFiles().value(0)); }

    void accept() override {
        const QString typed = selectedFiles().value(0);
        // An empty name or a folder is handed to the base accept, which opens the folder instead
        // of closing the dialog.
        if (typed.isEmpty() || QFileInfo(typed).isDir()) {
            QFileDialog::accept(); // opens the folder
            return;
        }
        const QFileInfo target(m_target(typed));
        // The question defaults to No, so pressing Enter on it does not replace the file.
        if (target.exists() &&
            QMessageBox::question(this, windowTitle(), Popup::OverwriteQuestion(target.fileName()),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            return; // the dialog stays open for another name
        }
        QFileDialog::accept();
    }

private:
    Prompter::SaveTarget m_target;
};

class WidgetPrompter final : public Prompter {
public:
    void information(QWidget *parent, const QString &text) override {
        QMessageBox::information(parent, QStringLiteral("信息"), text, QMessageBox::Ok);
    }
    bool question(QWidget *parent, const QString &text) override {
        return QMessageBox::question(parent, QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    void message(QWidget *parent, const QString &text) override {
        // Captioned with the application's display name, unlike information(), which always uses
        // "信息".
        QMessageBox::information(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    }
    void error(QWidget *parent, const QString &text) override {
        // Same caption as message(), but with the critical icon.
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    }
    QString openFileName(QWidget *parent, const QString &dir, const QString &filter, const QString &title) override {
        return runFileDialog(parent, title, dir, filter, QFileDialog::ExistingFile).value(0);
    }
    QStringList openFileNames(QWidget *parent, const QString &dir, const QString &filter,
                              const QString &title) override {
        return runFileDialog(parent, title, dir, filter, QFileDialog::ExistingFiles);
    }
    QString saveFileName(QWidget *parent, const QString &proposed, const QString &filter, const QString &title,
                         const SaveTarget &target) override {
        // Without a target, Qt's own overwrite confirmation stays on and the typed name is
        // returned as it is.
        if (target) {
            SaveDialog dialog(parent, title, proposed, filter, target);
            // The completed name is computed only on acceptance; a cancel returns an empty string.
            return dialog.exec() == QDialog::Accepted ? dialog.written() : QString();
        }
        return runFileDialog(parent, title, proposed, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave)
            .value(0);
    }
    QString directory(QWidget *parent, const QString &dir) override {
        // Directory mode makes runFileDialog add ShowDirsOnly; the title and filter are left
        // empty.
        return runFileDialog(parent, QString(), dir, QString(), QFileDialog::Directory).value(0);
    }
    int execDialog(QDialog *dialog) override { return dialog->exec(); }
};

// The prompter of a program that is ending: shows nothing and answers every question as
// a user who cancels would.
class QuittingPrompter final : public Prompter {
public:
    void information(QWidget *, const QString &) override {}
    bool question(QWidget *, const QString &) override { return false; }
    void message(QWidget *, const QString &) override {}
    void error(QWidget *, const QString &) override {}
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const SaveTarget &) override {
        return {};
    }
    QString directory(QWidget *, const QString &) override { return {}; }
    // Rejected matches what a user who closes the dialog would give.
    int execDialog(QDialog *) override { return QDialog::Rejected; }
};

WidgetPrompter g_widgetPrompter;
QuittingPrompter g_quittingPrompter;
// nullptr here means the widget prompter is in use.
Prompter *g_current = nullptr;
// Set once by SetQuitting; nothing in this code clears it.
bool g_quitting = false;

} // namespace

namespace Popup {

void install(Prompter *prompter) { g_current = prompter; }

Prompter &current() {
    // Checked before g_current, so after SetQuitting even an installed test prompter is no longer
    // reached.
    if (g_quitting) {
        return g_quittingPrompter;
    }
    return g_current ? *g_current : g_widgetPrompter;
}

void SetQuitting() { g_quitting = true; }
bool Quitting() { return g_quitting; }

void Info(QWidget *parent, const QString &text) { current().information(parent, text); }
bool Ask(QWidget *parent, const QString &text) { return current().question(parent, text); }
void Plain(QWidget *parent, const QString &text) { current().message(parent, text); }
void Error(QWidget *parent, const QString &text) { current().error(parent, text); }
QString OpenFile(QWidget *parent, const QString &dir, const QString &filter, const QString &title) {
    return current().openFileName(parent, dir, filter, title);
}
QStringList OpenFiles(QWidget *parent, const QString &dir, const QString &filter, const QString &title) {
    return current().openFileNames(parent, dir, filter, title);
}
QString SaveFile(QWidget *parent, const QString &proposed, const QString &filter, const QString &title,
                 const Prompter::SaveTarget &target) {
    return current().saveFileName(parent, proposed, filter, title, target);
}
QString OverwriteQuestion(const QString &fileName) {
    // The file name goes on the first line and the question on the second.
    return QStringLiteral("%1 已存在。\n要替换它吗？").arg(fileName);
}
QString ChooseDirectory(QWidget *parent, const QString &dir) { return current().directory(parent, dir); }
int Exec(QDialog *dialog) { return current().execDialog(dialog); }

} // namespace Popup
