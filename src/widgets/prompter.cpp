#include "widgets/prompter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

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
        QMessageBox::information(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    }
    void error(QWidget *parent, const QString &text) override {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    }
    QString openFileName(QWidget *parent, const QString &dir, const QString &filter, const QString &title) override {
        return QFileDialog::getOpenFileName(parent, title, dir, filter);
    }
    QStringList openFileNames(QWidget *parent, const QString &dir, const QString &filter,
                              const QString &title) override {
        return QFileDialog::getOpenFileNames(parent, title, dir, filter);
    }
    QString saveFileName(QWidget *parent, const QString &proposed, const QString &filter,
                         const QString &title) override {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    }
    QString directory(QWidget *parent, const QString &dir) override {
        return QFileDialog::getExistingDirectory(parent, QString(), dir);
    }
    int execDialog(QDialog *dialog) override { return dialog->exec(); }
};

WidgetPrompter g_widgetPrompter;
Prompter *g_current = nullptr;

} // namespace

namespace Popup {

void install(Prompter *prompter) { g_current = prompter; }

Prompter &current() { return g_current ? *g_current : g_widgetPrompter; }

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
QString SaveFile(QWidget *parent, const QString &proposed, const QString &filter, const QString &title) {
    return current().saveFileName(parent, proposed, filter, title);
}
QString ChooseDirectory(QWidget *parent, const QString &dir) { return current().directory(parent, dir); }
int Exec(QDialog *dialog) { return current().execDialog(dialog); }

} // namespace Popup
