// Takes the README's pictures from the real program: starts the whole program against
// the service given in config.ini (the demo's simulator), clicks through its pages and
// dialogs as a user would, and saves each view as a PNG: every page, every dialog the
// program creates, a message box and a file dialog. Run it with QT_SCALE_FACTOR set for
// the pictures of a scaled screen.
// Usage: numberdesk-screenshots OUTPUT_DIR [ACCOUNT PASSWORD]

#include "app/program_body.h"
#include "promotion/frm_advert_main.h"
#include "retrieval/frm_section.h"
#include "retrieval/segment_check_page.h"
#include "promotion/frm_help.h"
#include "service/account_page.h"
#include "service/frm_login.h"
#include "shell/main_window.h"
#include "shell/splash.h"
#include "widgets/chinese_qt.h"
#include "widgets/message_pump.h"
#include "widgets/prompter.h"
#include "workspace/frm_remain.h"
#include "workspace/workspace_page.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

QString g_out;
QSet<QWidget *> g_photographed;

void save(QWidget *widget, const QString &name) {
    g_photographed.insert(widget);
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (widget->grab().save(path)) {
        std::printf("screenshots: %s\n", qPrintable(path));
    } else {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
    }
}

// Waits while dispatching events until `done` holds or `ms` pass.
bool waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        DelayWithMessages(50);
    }
    return done();
}

// Opens a window of Qt's own through the program's real prompter (`open` runs the popup),
// photographs it once it is up and closes it.
void saveModal(const QString &name, const std::function<void()> &open) {
    Prompter *camera = &Popup::current();
    Popup::install(nullptr);
    QTimer poll;
    poll.setInterval(100);
    QElapsedTimer shown;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!window) {
            return;
        }
        if (!shown.isValid()) {
            shown.start();
        } else if (shown.elapsed() > 800) {
            poll.stop();
            save(window, name);
            window->reject();
        }
    });
    poll.start();
    open();
    Popup::install(camera);
}

// Shows a window that opens without a handler of its own to call, photographs it and
// hides it again.
void saveShown(QWidget *window, const QString &name) {
    window->show();
    DelayWithMessages(600);
    save(window, name);
    window->hide();
}

// Answers every box with Yes/OK and lets a per-dialog step act on each modal dialog.
class Photographer : public Prompter {
public:
    std::function<void(QDialog *)> onDialog;
    void information(QWidget *, const QString &text) override { std::printf("  信息: %s\n", qPrintable(text)); }
    bool question(QWidget *, const QString &) override { return false; }
    void message(QWidget *, const QString &text) override { std::printf("  %s\n", qPrintable(text)); }
    void error(QWidget *, const QString &text) override { std::printf("  error: %s\n", qPrintable(text)); }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return files.value(0);
    }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override { return files; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const SaveTarget &) override {
        return {};
    }
    QString directory(QWidget *, const QString &) override { return {}; }
    int execDialog(QDialog *dialog) override {
        dialog->show();
        DelayWithMessages(400);
        if (onDialog) {
            auto step = onDialog;
            onDialog = nullptr;
            step(dialog);
        }
        const int result = dialog->result();
        dialog->hide();
        return result;
    }
    QStringList files;
};

} // namespace

int main(int argc, char **argv) {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("号码管家"));
    UseChineseForQt();
    if (argc < 2) {
        std::fprintf(stderr, "usage: numberdesk-screenshots OUTPUT_DIR [ACCOUNT PASSWORD]\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    const QString account = argc > 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("demo");
    const QString password = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("123456");

    Photographer camera;
    Popup::install(&camera);
    ProgramBody body;
    TFrmMain *main = body.FrmMain;
    MainContext &ctx = main->context();
    // The notice page brings up the customer-service window once: photograph it.
    camera.onDialog = [](QDialog *dialog) { save(dialog, QStringLiteral("customer-service")); };
    main->show();
    const bool panels = waitFor([&] { return main->PanAdvert->isVisible(); }, 15000);
    std::printf("screenshots: web panels %s\n", panels ? "loaded" : "not loaded");
    DelayWithMessages(2000);
    save(main, QStringLiteral("main-window"));

    // Workspace: a list of 600 numbers, then the carrier analysis.
    QTemporaryDir temp;
    const QString listFile = temp.filePath(QStringLiteral("号码.txt"));
    QFile file(listFile);
    if (file.open(QIODevice::WriteOnly)) {
        const char *prefixes[] = {"138", "139", "150", "186", "133", "189", "137", "158"};
        for (int i = 0; i < 600; ++i) {
            file.write(QByteArray(prefixes[i % 8]) + QByteArray::number(10000000 + i * 7919 % 89999999) + "\r\n");
        }
        file.close();
    }
    camera.files = {listFile};
    body.Workspace->LabMagicOpenClick();
    DelayWithMessages(300);
    save(main, QStringLiteral("workspace"));
    camera.onDialog = [](QDialog *dialog) { save(dialog, QStringLiteral("carrier-analysis")); };
    body.Workspace->LabMagicAddClick();

    // Login through the dialog, as a user types it.
    camera.onDialog = [&](QDialog *) {
        TFrmLogin *login = body.FrmLogin;
        login->Edit2->setText(account);
        login->Edit3->setText(password);
        login->Edit1->setText(login->VerificationCode.toLower());
        save(login, QStringLiteral("login"));
        login->LabLoginClick();
        waitFor([&] { return ctx.session.LoggedIn; }, 8000);
    };
    main->LabButton4Click();
    DelayWithMessages(800);
    save(main, QStringLiteral("segment-check"));

    // The region picker with the first city's segments listed.
    camera.onDialog = [&](QDialog *dialog) {
        auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        if (tree && tree->topLevelItemCount() > 0) {
            QTreeWidgetItem *province = tree->topLevelItem(0);
            tree->setCurrentItem(province);
            body.FrmSection->TreeView1Click();
            if (province->childCount() > 0) {
                province->setExpanded(true);
                tree->setCurrentItem(province->child(0));
                body.FrmSection->TreeView1Click();
            }
        }
        DelayWithMessages(600);
        save(dialog, QStringLiteral("region-picker"));
    };
    body.SegmentCheck->LabFuncBtn1Click();

    main->LabButton1Click();
    DelayWithMessages(500);
    save(main, QStringLiteral("extraction"));
    main->LabButton3Click();
    DelayWithMessages(500);
    save(main, QStringLiteral("account"));
    body.Account->LabMainDetailClick();
    DelayWithMessages(1500);
    save(main, QStringLiteral("detail"));

    // Every other dialog, opened the way the program opens it.
    const auto photograph = [&](const QString &name, const std::function<void()> &open) {
        camera.onDialog = [name](QDialog *dialog) { save(dialog, name); };
        open();
        camera.onDialog = nullptr;
    };
    photograph(QStringLiteral("dialog-manual-segments"), [&] { body.SegmentCheck->LabFuncBtn2Click(); });
    photograph(QStringLiteral("dialog-contact-details"), [&] { body.Account->LabSetParamClick(); });
    photograph(QStringLiteral("dialog-sign-up"), [&] { ctx.ShowRegister(); });
    main->LabButton2Click();
    photograph(QStringLiteral("dialog-add-numbers"), [&] { body.Workspace->N1Click(); });
    photograph(QStringLiteral("dialog-affixes"), [&] { body.Workspace->LabMagicYDClick(); });
    photograph(QStringLiteral("dialog-generator"), [&] { body.Workspace->LabMagicClearClick(); });
    photograph(QStringLiteral("dialog-location-analysis"), [&] { body.Workspace->LabMagicAreaClick(); });
    // "特色分拣", then its split by segment, whose result dialog opens over it.
    camera.onDialog = [&](QDialog *dialog) {
        save(dialog, QStringLiteral("dialog-sorting"));
        auto *remain = qobject_cast<TFrmRemain *>(dialog);
        if (remain) {
            remain->SplitRadio->setChecked(true);
            remain->SplitRadioClick();
            camera.onDialog = [](QDialog *result) { save(result, QStringLiteral("dialog-segment-split")); };
            remain->LabRemainClick();
        }
    };
    body.Workspace->LabMagicLTClick();
    camera.onDialog = nullptr;

    TFrmAdvertMain admin(ctx, main);
    saveShown(&admin, QStringLiteral("dialog-advert-admin"));
    TFrmLoading splash;
    saveShown(&splash, QStringLiteral("dialog-splash"));
    saveShown(body.FrmHelp, QStringLiteral("dialog-help"));
    for (QDialog *dialog : main->findChildren<QDialog *>()) {
        if (!g_photographed.contains(dialog) && dialog != &admin) {
            saveShown(dialog, QStringLiteral("dialog-") + dialog->objectName().toLower());
        }
    }

    // Qt's own windows as the program shows them: a question box and the open dialog.
    saveModal(QStringLiteral("dialog-question-box"),
              [&] { Popup::Ask(main, QStringLiteral("是否启动广告管理程序？")); });
    QDir(temp.path()).mkdir(QStringLiteral("客户资料"));
    saveModal(QStringLiteral("dialog-file-open"), [&] {
        Popup::OpenFile(main, temp.path(), QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"),
                        QStringLiteral("打开号码文件"));
    });
    return ctx.session.LoggedIn ? 0 : 1;
}
