/*
 * Drives the retrieval screens end to end against a separately started simulator process, checking
 * what the screens show, the files they save and the commands the simulator logged. Each test
 * builds a RetrievalRig and starts SimulatorProcess with a parameter file inside the rig's folder.
 * attach then points the context at the simulator's ports, sets credentials and balance, starts
 * the link and waits for the version-check reply. pickTwoSegments fills the segment list before
 * the apply click. The rig's prompter answers save prompts from its fileNames queue and calls
 * onSave when a save happens.
 */
#include "retrieval_rig.h"
#include "storage/program_folder.h"
#include "simulator_process.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

// Retrieval against the local service host: its replies, its charges and its files.
class TestWithSimulator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void segmentCheckEndToEnd();
    void retryWhenFirstDownloadFails();
    void cancelRefusesTheResult();

private:
    // Returns false when the version-check reply does not show in Memo1 within qWaitFor's default
    // five seconds, so each test stops before sending anything.
    static bool attach(RetrievalRig &rig, SimulatorProcess &sim);
    static void pickTwoSegments(RetrievalRig &rig);
};

bool TestWithSimulator::attach(RetrievalRig &rig, SimulatorProcess &sim) {
    // Ports are looked up by name from the running simulator, so this must follow a successful
    // sim.ready().
    rig.ctx->ServicePort = sim.port("service-port");
    rig.ctx->BalancePort = sim.port("balance-port");
    rig.ctx->HttpPort = sim.port("http-port");
    rig.ctx->session.UserName = QStringLiteral("demo");
    rig.ctx->session.UserPassword = QStringLiteral("123456");
    // segmentCheckEndToEnd derives the expected balance label from this starting value.
    rig.ctx->session.SetBalance(5000000);
    // Ports and credentials are all set before Start.
    rig.link->Start();
    // The version check is answered first; a request sent before its reply was read
    // could have its answer arrive in the same read.
    return QTest::qWaitFor([&] { return rig.frame->Memo1->toPlainText().startsWith(QStringLiteral("advert;")); });
}

// One segment by a double click in the region picker, the next by a manual range
// that starts with the segment already listed.
void TestWithSimulator::pickTwoSegments(RetrievalRig &rig) {
    TFrmSection *s = rig.section;
    s->show();
    QTreeWidgetItem *city =
        s->TreeView1->findItems(QStringLiteral("广州"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(city);
    s->TreeView1->setCurrentItem(city);
    // The click handler is called directly, because setCurrentItem alone does not run it;
    // ListView1 is then read from row 0.
    s->TreeView1Click();
    s->ListView1->setCurrentRow(0);
    s->ListView1DblClick();
    s->hide();
    // The second radio option selects manual entry, with Edit1 and Edit2 as the start and end of
    // the range.
    rig.manual->XP_RadioBox2->setChecked(true);
    rig.manual->Edit1->setText(QStringLiteral("1390200"));
    rig.manual->Edit2->setText(QStringLiteral("1390201"));
    rig.manual->LabAddClick();
    // Exactly two entries means the range's first segment, already listed from the double click,
    // was not added twice. A failed check here returns only from this helper, so the calling test
    // goes on.
    QCOMPARE(rig.segments(), (QStringList{"1390200", "1390201"}));
}

void TestWithSimulator::segmentCheckEndToEnd() {
    RetrievalRig rig(false);
    SimulatorProcess sim(rig.path(QStringLiteral("param.dat")));
    QVERIFY(sim.ready());
    QVERIFY(attach(rig, sim));
    pickTwoSegments(rig);
    QString balanceAtSave;
    // The balance label is captured at the moment of saving, which proves the charge was shown
    // before the file was written.
    rig.prompter.onSave = [&] { balanceAtSave = rig.frame->Label30->text(); };
    const QString chosen = rig.path(QStringLiteral("checked.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.check->LabApplyClick();
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text().startsWith(QStringLiteral("接收完成")); }, 20000));

    // The reply line has four ';' fields: field 1 is a file name relative to the program folder,
    // field 2 a count and field 3 the charge. A charge of 800, for example, would expect the label
    // to show 4999200.
    const QString reply =
        rig.frame->Memo1->toPlainText().split(QLatin1Char('\n')).filter(QStringLiteral("filename;")).value(0).trimmed();
    const QStringList fields = reply.split(QLatin1Char(';'));
    QCOMPARE(fields.size(), 4);
    QCOMPARE(rig.prompter.lastProposed, QDir(ProgramFolder()).filePath(fields.at(1)));
    QCOMPARE(balanceAtSave, QStringLiteral("余额：%1").arg(5000000 - fields.at(3).toLongLong()));
    QCOMPARE(rig.check->Label44->text(), QStringLiteral("接收完成，共%1个号码!").arg(fields.at(2)));
    const QByteArray served = RetrievalRig::read(sim.resultFile(QStringLiteral("demo")));
    QVERIFY(!served.isEmpty());
    QCOMPARE(RetrievalRig::read(chosen), served);
    // The end command may come after the completion text, so it is waited for. The query command
    // was sent earlier and is checked at once.
    QVERIFY(QTest::qWaitFor([&] { return sim.received(QStringLiteral("end,demo,123456,")); }));
    QVERIFY(sim.received(QStringLiteral("query7,demo,123456,1390200;1390201,")));
    // After success the segment list is emptied and PanMain is enabled again.
    QVERIFY(rig.segments().isEmpty());
    QVERIFY(rig.frame->PanMain->isEnabled());
}

void TestWithSimulator::retryWhenFirstDownloadFails() {
    RetrievalRig rig(false);
    // The simulator is started with --fail-http 1. The test then expects the wait message to
    // appear at some point and the file still to arrive.
    SimulatorProcess sim(rig.path(QStringLiteral("param.dat")), {QStringLiteral("--fail-http"), QStringLiteral("1")});
    QVERIFY(sim.ready());
    QVERIFY(attach(rig, sim));
    pickTwoSegments(rig);
    QStringList seen;
    QTimer watch;
    // Polling every 10 ms records each distinct Label44 text, skipping repeats, so a passing wait
    // message is caught even though the final text replaces it.
    connect(&watch, &QTimer::timeout, &watch, [&] {
        if (seen.isEmpty() || seen.last() != rig.check->Label44->text()) {
            seen << rig.check->Label44->text();
        }
    });
    watch.start(10);
    const QString chosen = rig.path(QStringLiteral("retried.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.check->LabApplyClick();
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text().startsWith(QStringLiteral("接收完成")); }, 20000));
    QVERIFY(seen.contains(QStringLiteral("请等待......")));
    QCOMPARE(RetrievalRig::read(chosen), RetrievalRig::read(sim.resultFile(QStringLiteral("demo"))));
}

void TestWithSimulator::cancelRefusesTheResult() {
    RetrievalRig rig(false);
    SimulatorProcess sim(rig.path(QStringLiteral("param.dat")));
    QVERIFY(sim.ready());
    QVERIFY(attach(rig, sim));
    pickTwoSegments(rig);
    // Unlike the other tests, no file name is queued for the save prompt. A refuse command is
    // expected, and the segments stay listed.
    rig.check->LabApplyClick();
    QVERIFY(QTest::qWaitFor([&] { return sim.received(QStringLiteral("refuse,demo,123456,")); }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return rig.frame->PanMain->isEnabled(); }));
    QCOMPARE(rig.segments(), (QStringList{"1390200", "1390201"}));
}

QTEST_MAIN(TestWithSimulator)
#include "test_with_simulator.moc"
