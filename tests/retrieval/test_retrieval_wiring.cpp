/*
 * Builds the whole program body and checks how the retrieval windows connect to the other parts. A
 * double-click in the details grid proposes a history file name, and the generator reaches the
 * shared region picker in pick mode. Over the modal generator, the picker is owned and stacked by
 * it in real nested loops, and a publish reply is confirmed only on success. Each slot makes its
 * ScriptedPrompter before the ProgramBody, so prompts raised while the body is built already go to
 * the script.
 */
#include "app/program_body.h"
#include "retrieval/frm_section.h"
#include "retrieval/result_flow.h"
#include "retrieval/segment_check_page.h"
#include "scripted_prompter.h"
#include "service/detail_page.h"
#include "service/service_link.h"
#include "shell/main_window.h"
#include "storage/program_folder.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"
#include "workspace/frm_generate.h"
#include "workspace/workspace_page.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

// The retrieval windows as the program body joins them to the other subsystems.
class TestRetrievalWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Skin lookups are pointed at the build's skin folder once, before any slot builds windows.
    void initTestCase() { SetSkinFolder(QStringLiteral(ND_SKIN_DIR)); }
    void detailGridFetchesHistory();
    void generatorPicksThroughRegionPicker();
    void pickerOverModalGenerator();
    void publishReplyIsConfirmed();
};

// Row 1 carries 2013-5-6 7:08:09 in column 6, which becomes stamp 20130506070809. The proposed
// name is bob, an underscore and that stamp, inside the program folder.
void TestRetrievalWiring::detailGridFetchesHistory() {
    ScriptedPrompter prompter;
    ProgramBody body;
    MainContext &ctx = body.FrmMain->context();
    ctx.session.UserName = QStringLiteral("bob");
    QTableWidget *grid = body.Details->StringGrid3;
    grid->setRowCount(3);
    grid->setItem(1, 4, new QTableWidgetItem(QStringLiteral("12")));
    grid->setItem(1, 6, new QTableWidgetItem(QStringLiteral("2013-5-6 7:08:09")));
    grid->setCurrentCell(1, 1);
    // Emitting the signal runs the connected handler at once, without showing the window or
    // simulating the mouse.
    Q_EMIT grid->cellDoubleClicked(1, 1);
    QCOMPARE(prompter.lastProposed, QDir(ProgramFolder()).filePath(QStringLiteral("bob_20130506070809")));
    // Cancelled: nothing was fetched.
    QCOMPARE(body.Results->ResultCount, QString());
}

// The script answers only a picker in PickMode 1 and rejects any other dialog. So opening the
// picker in the wrong mode leaves MemNumber empty and fails the comparison below.
void TestRetrievalWiring::generatorPicksThroughRegionPicker() {
    ScriptedPrompter prompter;
    ProgramBody body;
    QVERIFY(body.SegmentCheck->FrmSection == body.FrmSection);
    prompter.dialogs.enqueue([&body](QDialog *dialog) {
        TFrmSection *section = qobject_cast<TFrmSection *>(dialog);
        if (!section || section->PickMode != 1) {
            return int(QDialog::Rejected);
        }
        section->ListView1->addItem(QStringLiteral("1390200(广东移动)"));
        section->ListView1->setCurrentRow(0);
        section->ListView1DblClick();
        section->ListView1DblClick(); // already in the generator's box: not added twice
        return int(QDialog::Accepted);
    });
    body.Workspace->FrmGenerate->ShowSegmentPicker();
    QCOMPARE(prompter.texts(QStringLiteral("dialog")), QStringList{"FrmSection"});
    QCOMPARE(body.Workspace->FrmGenerate->MemNumber->toPlainText().trimmed(), QStringLiteral("1390200"));
    QVERIFY(body.SegmentCheck->List.Segments().isEmpty());
}

// The picker opened from the modal generator is that dialog's own window (so it is
// stacked above it), takes clicks, and does not speak of checking; opened from the
// segment-check page it belongs to the main window again. Real nested modal loops.
void TestRetrievalWiring::pickerOverModalGenerator() {
    ScriptedPrompter prompter; // answers the start-up messages only
    ProgramBody body;
    // With no popup handler installed, Popup::Exec below runs a real modal loop rather than a
    // scripted answer.
    Popup::install(nullptr);
    body.FrmMain->show();
    TFrmGenerate *generator = body.Workspace->FrmGenerate;
    TFrmSection *section = body.FrmSection;

    // Snapshot taken while the picker is open, since its modal and visible state is gone once the
    // loops end.
    struct Seen {
        bool visible = false;
        QWidget *modal = nullptr;
        QWidget *owner = nullptr;
        QWindow *transientParent = nullptr;
        QString hint;
    };
    auto look = [section] {
        Seen seen;
        seen.visible = section->isVisible();
        seen.modal = QApplication::activeModalWidget();
        seen.owner = section->parentWidget();
        seen.transientParent = section->windowHandle() ? section->windowHandle()->transientParent() : nullptr;
        seen.hint = section->Label2->text();
        return seen;
    };

    Seen fromGenerator;
    // The outer timer fires inside the generator's loop and clicks its choose button, which opens
    // the picker in a nested loop. The inner timer, queued just before, then fires inside that
    // loop.
    QTimer::singleShot(0, generator, [&] {
        QTimer::singleShot(0, section, [&] {
            fromGenerator = look();
            section->ListView1->addItem(QStringLiteral("1390200(广东移动)"));
            const QPoint at = section->ListView1->visualItemRect(section->ListView1->item(0)).center();
            QTest::mouseClick(section->ListView1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(section->ListView1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseClick(section->CloseButton->hit(), Qt::LeftButton);
            section->reject(); // in case the button did not close it
        });
        QTest::mouseClick(generator->ButtonChoose->hit(), Qt::LeftButton);
        // Ends the generator's loop once the picker has returned, so Popup::Exec below returns.
        generator->reject();
    });
    Popup::Exec(generator);
    QVERIFY(fromGenerator.visible);
    QCOMPARE(fromGenerator.modal, static_cast<QWidget *>(section));
    QCOMPARE(fromGenerator.owner, static_cast<QWidget *>(generator));
    QVERIFY(fromGenerator.transientParent);
    QCOMPARE(fromGenerator.transientParent, generator->windowHandle());
    QVERIFY(!fromGenerator.hint.contains(QStringLiteral("检测")));
    QCOMPARE(generator->MemNumber->toPlainText().trimmed(), QStringLiteral("1390200"));
    QVERIFY(body.SegmentCheck->List.Segments().isEmpty());

    Seen fromCheckPage;
    QTimer::singleShot(0, section, [&] {
        fromCheckPage = look();
        section->reject();
    });
    // The same picker opened from the check page must be owned by the main window, show the check
    // hint and have PickMode reset to 0.
    body.SegmentCheck->LabFuncBtn1Click();
    QVERIFY(fromCheckPage.visible);
    QCOMPARE(fromCheckPage.owner, static_cast<QWidget *>(body.FrmMain));
    QCOMPARE(fromCheckPage.hint, QStringLiteral("提示：请双击需检测的号段进行选择"));
    QCOMPARE(section->PickMode, 0);
}

// Counting from before ignores start-up messages: publish;fail adds nothing, and publish;ok adds
// exactly one.
void TestRetrievalWiring::publishReplyIsConfirmed() {
    ScriptedPrompter prompter;
    ProgramBody body;
    const qsizetype before = prompter.shown.size();
    body.Service->DispatchMessage(QStringLiteral("publish;fail"));
    QCOMPARE(prompter.shown.size(), before);
    body.Service->DispatchMessage(QStringLiteral("publish;ok"));
    QCOMPARE(prompter.shown.size(), before + 1);
    QCOMPARE(prompter.last(), QStringLiteral("发布广告成功!"));
}

// QTEST_MAIN makes the QApplication that the real widgets here need.
QTEST_MAIN(TestRetrievalWiring)
#include "test_retrieval_wiring.moc"
