/*
 * Drives the result side of the retrieval pages through RetrievalRig. Scripted service replies
 * such as "filename;name;count;cost", "empty;" and "query7;fail;text" lead to the save dialog, an
 * HTTP download of /Zunta/<account>.txt or /Zunta/history/<account>_<time>.txt from a loopback
 * server, and a closing "end" or "refuse" message back to the service. ScriptedPrompter answers
 * dialogs and boxes from queues and records what was shown, so each test fills fileNames and
 * answers before the reply that opens a dialog. Tests close the HTTP server, cut a body short or
 * hold it halfway to reach the retry, failure and busy paths.
 */
#include "retrieval_rig.h"

#include "retrieval/retrieval_rules.h"
#include "storage/program_folder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

// From "开始下载" to the file on disk: the check request, the replies that end it, the
// save dialog, the download with its retry, the re-download and the history download.
class TestResultDownload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkDownloadsIntoChosenFile();
    void checkNeedsBalancePerSegment();
    void cancelSendsRefuse();
    void emptyReply_data();
    void emptyReply();
    void checkRefusedByService();
    void retryAfterFirstFailure();
    void finalFailureThenReload();
    void failedTransferLeavesNoFile_data();
    void failedTransferLeavesNoFile();
    void historyDownload();
    void secondDownloadIsRefused();
    void accountNameIsEncodedInAddress();
    void resultRightAfterABox();
    void typedNameAsksAboutWrittenFile_data();
    void typedNameAsksAboutWrittenFile();
    void startButtonsWaitForRunningDownload();
    void refusedResultChangesNothing();
    void secondResultWhileSaveDialogOpen();
    void applyTwiceSendsOneRequest();
    void serverNamesStayInStartFolder_data();
    void serverNamesStayInStartFolder();

private:
    // Starts a history download whose body stops halfway until the server is released.
    static void startHeldHistoryDownload(RetrievalRig &rig, const QString &amount);
    // A logged-in rig whose account "bob" has a result file on the HTTP side.
    static QByteArray result() { return QByteArray("13901000001\r\n13901000002\r\n13901000003\r\n"); }
    // Records the label's visible texts over time, so states that pass quickly can still be
    // checked after the wait ends.
    static void watchLabel(QLabel *label, QStringList *seen);
};

// The timer is parented to the label, so it stops when the label goes away with its rig. It
// samples every 10 ms and appends only changes: steady "请等待......" then "接收完成，共3个号码!" gives two
// entries, not hundreds. A text shown for less than one tick may be missed, and hidden labels add
// nothing.
void TestResultDownload::watchLabel(QLabel *label, QStringList *seen) {
    auto *timer = new QTimer(label);
    QObject::connect(timer, &QTimer::timeout, label, [label, seen] {
        if (!label->isHidden() && (seen->isEmpty() || seen->last() != label->text())) {
            seen->append(label->text());
        }
    });
    timer->start(10);
}

// Covers the whole paid path: the check request, the charge, the save dialog, the download and the
// reset of both pages afterwards.
void TestResultDownload::checkDownloadsIntoChosenFile() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.http.routes.insert("/Zunta/bob.txt", {200, result()});
    rig.check->List.AppendSegmentRow(QStringLiteral("1390200"));
    rig.check->List.AppendSegmentRow(QStringLiteral("1390201"));
    rig.ctx->session.SetBalance(20000);
    // Filters are shown and the operator combo is filled so the test can see both reset once the
    // result arrives.
    rig.check->SetFiltersVisible(true);
    rig.extraction->ComboBox1->setEditText(QStringLiteral("移动"));

    QTest::mouseClick(rig.check->ApplyButton->hit(), Qt::LeftButton);
    QVERIFY(!rig.frame->PanMain->isEnabled());
    QCOMPARE(rig.check->Label44->text(), QStringLiteral("正在检测号码......"));
    // The request carries the account, the password and the segments joined by ';', with a
    // trailing comma.
    QVERIFY(
        QTest::qWaitFor([&] { return rig.service.text() == QStringLiteral("query7,bob,secret,1390200;1390201,"); }));
    // Clearing makes the later "end" check see only what was sent after the reply.
    rig.service.received.clear();

    QString balanceAtSave;
    // Reading the balance label while the dialog is open shows the cost is charged before the user
    // picks a file: 20000 - 500 = 19500.
    rig.prompter.onSave = [&] { balanceAtSave = rig.frame->Label30->text(); };
    const QString chosen = rig.path(QStringLiteral("mine"));
    rig.prompter.fileNames.enqueue(chosen);
    QStringList seen;
    watchLabel(rig.check->Label44, &seen);
    // The reply's name carries "../../etc/". Only its last part, result.txt, is proposed, placed
    // in the program folder. The count is 3 and the cost 500.
    rig.reply(QStringLiteral("filename;../../etc/result.txt;3;500"));
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));

    QCOMPARE(rig.prompter.lastProposed, QDir(ProgramFolder()).filePath(QStringLiteral("result.txt")));
    QCOMPARE(rig.prompter.titles(QStringLiteral("save")), QStringList{"保存号码文件"});
    QCOMPARE(balanceAtSave, QStringLiteral("余额：19500"));
    QCOMPARE(rig.ctx->session.Balance(), qint64(19500));
    // "mine" has no extension, so the result lands in mine.txt, and that path is kept as
    // ResultFilePath.
    QCOMPARE(RetrievalRig::read(chosen + QStringLiteral(".txt")), result());
    QCOMPARE(rig.results->ResultFilePath, chosen + QStringLiteral(".txt"));
    const QString done = QStringLiteral("接收完成，共3个号码!");
    QCOMPARE(rig.check->Label44->text(), done);
    QCOMPARE(rig.extraction->Label28->text(), done);
    QVERIFY(!rig.check->Label44->isHidden());
    QVERIFY(rig.check->ProgressBar2->isHidden());
    QVERIFY(rig.frame->PanMain->isEnabled());
    // The segment list is emptied, while the grid keeps two rows.
    QVERIFY(rig.segments().isEmpty());
    QCOMPARE(rig.check->StringGrid1->rowCount(), 2);
    QVERIFY(rig.check->FiltersButton->hit()->isHidden());
    QCOMPARE(rig.extraction->ComboBox1->currentText(), QString());
    QVERIFY(rig.extraction->LabOkCnt->isHidden());
    // The first attempt succeeds, so the wait-and-retry text never appears.
    QVERIFY(!seen.contains(QStringLiteral("请等待......")));
}

// Three segments need 30000: 29999 is refused with a box and 30000 is sent, consistent with 10000
// a segment.
void TestResultDownload::checkNeedsBalancePerSegment() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    for (const char *segment : {"1390200", "1390201", "1390202"}) {
        rig.check->List.AppendSegmentRow(QString::fromLatin1(segment));
    }
    rig.ctx->session.SetBalance(29999);
    rig.check->LabApplyClick();
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{"余额不足，请先充值!"});
    QVERIFY(rig.frame->PanMain->isEnabled());
    rig.ctx->session.SetBalance(30000);
    rig.check->LabApplyClick();
    QVERIFY(
        QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("query7,bob,secret,1390200;1390201;1390202,")); }));
    // An empty list sends nothing.
    RetrievalRig empty;
    QVERIFY(empty.connected());
    empty.check->LabApplyClick();
    QVERIFY(empty.frame->PanMain->isEnabled());
    // The short wait gives any stray request time to reach the service before the empty text is
    // asserted.
    QTest::qWait(50);
    QCOMPARE(empty.service.text(), QString());
}

// No file name is queued, so the save dialog yields none. The cost is still taken (19500 shown),
// the service is told "refuse", the page is freed and nothing is downloaded.
void TestResultDownload::cancelSendsRefuse() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.ctx->session.SetBalance(20000);
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;r.txt;3;500"));
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("refuse,bob,secret,")); }));
    QCOMPARE(rig.frame->Label30->text(), QStringLiteral("余额：19500"));
    QVERIFY(rig.frame->PanMain->isEnabled());
    QVERIFY(rig.downloads().isEmpty());
}

void TestResultDownload::emptyReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("messages");
    // A message after "empty;" becomes one box; an empty one shows no box.
    QTest::newRow("with message") << "empty;没有符合条件的号码" << QStringList{"没有符合条件的号码"};
    QTest::newRow("without message") << "empty;" << QStringList{};
}

// An empty result frees the page and hides both status labels, but keeps the segments, so the user
// can retry or edit them.
void TestResultDownload::emptyReply() {
    QFETCH(QString, reply);
    QFETCH(QStringList, messages);
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.check->List.AppendSegmentRow(QStringLiteral("1390200"));
    rig.check->LabApplyClick();
    QVERIFY(!rig.frame->PanMain->isEnabled());
    rig.reply(reply);
    QVERIFY(QTest::qWaitFor([&] { return rig.frame->PanMain->isEnabled(); }));
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), messages);
    QVERIFY(rig.check->Label44->isHidden());
    QVERIFY(rig.extraction->Label28->isHidden());
    QCOMPARE(rig.segments(), QStringList{"1390200"});
}

// A "fail" reply shows its text in a box and frees the page. The status label is left as it was
// during the check.
void TestResultDownload::checkRefusedByService() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.check->List.AppendSegmentRow(QStringLiteral("1390200"));
    rig.check->LabApplyClick();
    rig.reply(QStringLiteral("query7;fail;号段格式错误"));
    QVERIFY(QTest::qWaitFor([&] { return rig.frame->PanMain->isEnabled(); }));
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{"号段格式错误"});
    QCOMPARE(rig.check->Label44->text(), QStringLiteral("正在检测号码......"));
}

// The HTTP server is down for the first attempt and listens again only once the wait text appears.
// That way exactly the retry succeeds.
void TestResultDownload::retryAfterFirstFailure() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.http.routes.insert("/Zunta/bob.txt", {200, result()});
    // The HTTP side is down for the first attempt and back during the wait.
    const quint16 port = rig.http.serverPort();
    // The port is kept so the server can come back at the address the download uses.
    rig.http.close();
    const QString chosen = rig.path(QStringLiteral("r.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    QStringList seen;
    watchLabel(rig.check->Label44, &seen);
    QTimer revive;
    connect(&revive, &QTimer::timeout, &revive, [&] {
        // Listening only once guards against the timer re-opening the server on every tick.
        if (rig.check->Label44->text() == QStringLiteral("请等待......") && !rig.http.isListening()) {
            rig.http.listen(QHostAddress::LocalHost, port);
        }
    });
    revive.start(10);
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;r.txt;3;0"));
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
    // "r.txt" already has an extension, so it is written as chosen.
    QCOMPARE(RetrievalRig::read(chosen), result());
    QVERIFY(seen.contains(QStringLiteral("请等待......")));
    QCOMPARE(seen.last(), QStringLiteral("接收完成，共3个号码!"));
    // The first attempt's error is written to the frame's log even though the download ends well.
    QVERIFY(!rig.frame->Memo1->toPlainText().isEmpty()); // the first error is traced
    QVERIFY(rig.extraction->ReloadButton->hit()->isHidden());
}

// Both attempts fail. The busy text is shown on both pages, the reload button appears, no file is
// left and no "end" is sent.
void TestResultDownload::finalFailureThenReload() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.http.routes.insert("/Zunta/bob.txt", {200, result()});
    const quint16 port = rig.http.serverPort();
    rig.http.close();
    const QString chosen = rig.path(QStringLiteral("r"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;r.txt;3;0"));
    const QString busy = QStringLiteral("服务器繁忙,请重新下载此文件!");
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text() == busy; }));
    QCOMPARE(rig.extraction->Label28->text(), busy);
    QVERIFY(rig.frame->PanMain->isEnabled());
    QVERIFY(!rig.extraction->ReloadButton->hit()->isHidden());
    QVERIFY(!QFile::exists(chosen + QStringLiteral(".txt")));
    QVERIFY(!rig.service.got(QStringLiteral("end,")));

    // "重新下载" fetches the account's result into the same file, without a new request.
    QVERIFY(rig.http.listen(QHostAddress::LocalHost, port));
    // Cleared so the exact comparison below sees only the reload's "end", showing no new query was
    // sent.
    rig.service.received.clear();
    QTest::mouseClick(rig.extraction->ReloadButton->hit(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return rig.check->Label44->text() == QStringLiteral("接收完成，共3个号码!"); }));
    QCOMPARE(RetrievalRig::read(chosen + QStringLiteral(".txt")), result());
    QVERIFY(rig.extraction->ReloadButton->hit()->isHidden());
    QVERIFY(QTest::qWaitFor([&] { return rig.service.text() == QStringLiteral("end,bob,secret,"); }));
}

void TestResultDownload::failedTransferLeavesNoFile_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<bool>("existing"); // the chosen file exists before
    // Rows cover a missing file, a server error over a file the user agreed to replace, and a body
    // shorter than announced.
    QTest::newRow("404") << 404 << false << false;
    QTest::newRow("500 over an existing file") << 500 << false << true;
    QTest::newRow("body cut short") << 200 << true << false;
}

// Every failure costs exactly one retry, leaves no new file and keeps an existing one byte for
// byte.
void TestResultDownload::failedTransferLeavesNoFile() {
    QFETCH(int, status);
    QFETCH(bool, cutShort);
    QFETCH(bool, existing);
    RetrievalRig rig;
    QVERIFY(rig.connected());
    LoopbackHttp::Route route;
    route.status = status;
    // Error statuses get an HTML page as body. That text must never reach the chosen file.
    route.body = status == 200 ? result() : QByteArray("<html>error page</html>");
    route.cutShort = cutShort;
    rig.http.routes.insert("/Zunta/bob.txt", route);
    const QString chosen = rig.path(QStringLiteral("r.txt"));
    if (existing) {
        QFile old(chosen);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
        // The save dialog asks before replacing the existing file, and the queued true answers
        // Yes.
        rig.prompter.answers.enqueue(true); // the dialog asks before replacing it: Yes
    }
    rig.prompter.fileNames.enqueue(chosen);
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;r.txt;3;0"));
    QVERIFY(
        QTest::qWaitFor([&] { return rig.check->Label44->text() == QStringLiteral("服务器繁忙,请重新下载此文件!"); }));
    // Two requests: the first attempt and its single retry.
    QCOMPARE(rig.http.requested.count("/Zunta/bob.txt"), 2);
    QCOMPARE(QFile::exists(chosen), existing);
    if (existing) {
        QCOMPARE(RetrievalRig::read(chosen), QByteArray("kept"));
    }
    // Listing hidden files and filtering on "r.txt" also catches partial or temporary files named
    // after the target. Only the kept file may remain.
    QCOMPARE(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("r.txt")).size(),
             existing ? 1 : 0);
    QVERIFY(!rig.service.got(QStringLiteral("end,")));
    QVERIFY(rig.frame->PanMain->isEnabled());
}

// Column 4 of the detail grid holds the amount and column 6 the time. The time "2011-1-12 1:20:01"
// becomes 20110112012001, so the address is /Zunta/history/bob_20110112012001.txt.
void TestResultDownload::historyDownload() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    QTableWidget &grid = *rig.services.details->StringGrid3;
    grid.setRowCount(4);
    auto row = [&grid](int r, const QString &amount, const QString &time) {
        grid.setItem(r, 4, new QTableWidgetItem(amount));
        grid.setItem(r, 6, new QTableWidgetItem(time));
    };
    row(1, QStringLiteral("800"), QStringLiteral("2011-1-12 1:20:00"));
    row(2, QStringLiteral("900"), QStringLiteral("2011-1-12 1:20:01"));
    rig.http.routes.insert("/Zunta/history/bob_20110112012001.txt", {200, result()});

    // Row 1 is one second earlier, at 1:20:00, and is refused with a box before any dialog opens.
    grid.setCurrentCell(1, 1);
    Q_EMIT grid.cellDoubleClicked(1, 1);
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{"此功能不支持2011年01月12日前的数据!"});
    QVERIFY(rig.prompter.texts(QStringLiteral("save")).isEmpty());

    // The trailing empty row does nothing.
    grid.setCurrentCell(3, 1);
    Q_EMIT grid.cellDoubleClicked(3, 1);
    QVERIFY(rig.prompter.texts(QStringLiteral("save")).isEmpty());

    const QString chosen = rig.path(QStringLiteral("old.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    grid.setCurrentCell(2, 1);
    Q_EMIT grid.cellDoubleClicked(2, 1);
    // History names are proposed without ".txt"; the chosen old.txt is used as given.
    QCOMPARE(rig.prompter.lastProposed, QDir(ProgramFolder()).filePath(QStringLiteral("bob_20110112012001")));
    QCOMPARE(rig.prompter.titles(QStringLiteral("save")).last(), QStringLiteral("保存号码文件"));
    QVERIFY(QTest::qWaitFor([&] { return RetrievalRig::read(chosen) == result(); }));
    // The count in the text comes from the grid's amount (900), not from the three lines in the
    // file.
    QCOMPARE(rig.services.details->Label47->text(), QStringLiteral("接收完成，共900个号码!"));
    // A history download does not set ResultFilePath, which the check result uses.
    QVERIFY(rig.results->ResultFilePath.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));

    // A failed history transfer is reported with its own text, without a retry.
    rig.prompter.fileNames.enqueue(rig.path(QStringLiteral("gone.txt")));
    // The new time ...02 has no route, so the transfer fails. It is tried once, reported in an
    // error box, and leaves no file.
    row(2, QStringLiteral("900"), QStringLiteral("2011-1-12 1:20:02"));
    Q_EMIT grid.cellDoubleClicked(2, 1);
    QVERIFY(QTest::qWaitFor([&] { return rig.prompter.texts(QStringLiteral("error")).size() == 1; }));
    QCOMPARE(rig.http.requested.count("/Zunta/history/bob_20110112012002.txt"), 1);
    QVERIFY(!QFile::exists(rig.path(QStringLiteral("gone.txt"))));
}

// The route's fields are status, body, cut short and held: the body stops halfway until release()
// is called.
void TestResultDownload::secondDownloadIsRefused() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    QTableWidget &grid = *rig.services.details->StringGrid3;
    grid.setRowCount(3);
    grid.setItem(1, 4, new QTableWidgetItem(QStringLiteral("5")));
    grid.setItem(1, 6, new QTableWidgetItem(QStringLiteral("2012-1-1 0:0:0")));
    LoopbackHttp::Route held{200, result(), false, true};
    rig.http.routes.insert("/Zunta/history/bob_20120101000000.txt", held);
    const QString first = rig.path(QStringLiteral("first.txt"));
    rig.prompter.fileNames.enqueue(first);
    grid.setCurrentCell(1, 1);
    Q_EMIT grid.cellDoubleClicked(1, 1);
    // The first transfer waits for the rest of its body; the three bars show the half so far.
    QList<QProgressBar *> bars;
    // The body is 3 × 13 = 39 bytes, so each bar should read "0 19/39": not hidden, 19 of 39
    // received.
    const QString half = QStringLiteral("0 %1/%2").arg(result().size() / 2).arg(result().size());
    // Bars are looked up by object name in the frame. A missing one gives an empty list, so the
    // wait fails instead of crashing. The found bars are kept for the final hidden check.
    auto shown = [&] {
        bars.clear();
        QStringList out;
        for (const char *name : {"ProgressBar1", "ProgressBar2", "ProgressBar3"}) {
            QProgressBar *bar = rig.frame->findChild<QProgressBar *>(QString::fromLatin1(name));
            if (!bar) {
                return QStringList();
            }
            bars << bar;
            out << QStringLiteral("%1 %2/%3").arg(bar->isHidden()).arg(bar->value()).arg(bar->maximum());
        }
        return out;
    };
    QVERIFY(QTest::qWaitFor([&] { return shown() == QStringList{half, half, half}; }));

    // Meanwhile a second one is asked for (the user is told why not), and a result announced
    // meanwhile is declined rather than left hanging.
    Q_EMIT grid.cellDoubleClicked(1, 1);
    // A "filename" that arrives during the held transfer is answered with "refuse" at once, while
    // the first download is still running.
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;n.txt;3;0"));
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("refuse,bob,secret,")); }));
    rig.http.release();
    // Waiting for NMHTTP1 to be idle too ensures the bars and state are final before they are
    // checked.
    QVERIFY(QTest::qWaitFor([&] { return RetrievalRig::read(first) == result() && !rig.results->NMHTTP1->Busy(); }));
    const QString busy = QStringLiteral("正在下载另一个文件,请等待其完成后再下载!");
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{busy});
    QVERIFY(rig.service.got(QStringLiteral("refuse,bob,secret,")));
    QVERIFY(rig.frame->PanMain->isEnabled());
    QCOMPARE(RetrievalRig::read(first), result());
    QCOMPARE(rig.downloads().size(), 1);
    // At the end the bars are hidden.
    for (QProgressBar *bar : bars) {
        // Every bar found above must be hidden again once the single download ends.
        QVERIFY(bar->isHidden());
    }
}

// The name is sent as UTF-8 percent escapes with the space as '+', so "张 三" requests
// /Zunta/%E5%BC%A0+%E4%B8%89.txt.
void TestResultDownload::accountNameIsEncodedInAddress() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.ctx->session.UserName = QStringLiteral("张 三");
    rig.http.routes.insert("/Zunta/%E5%BC%A0+%E4%B8%89.txt", {200, result()});
    const QString chosen = rig.path(QStringLiteral("z.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.reply(QStringLiteral("filename;z.txt;3;0"));
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(chosen); }));
    QCOMPARE(rig.downloads().value(0), QByteArray("/Zunta/%E5%BC%A0+%E4%B8%89.txt"));
    QCOMPARE(RetrievalRig::read(chosen), result());
}

// Keep-alive answers arrive while a box of another reaction is open, and the result right
// after it closes: each is its own message, so the result is acted on and the page freed.
void TestResultDownload::resultRightAfterABox() {
    // The box stays open 200 ms. During it three "#" keep-alives are sent, each awaited through
    // messageHandled, then the result. Each must be handled on its own, and the result must still
    // lead to the download and the 500 charge.
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.http.routes.insert("/Zunta/bob.txt", {200, result()});
    rig.prompter.blockMs = 200;
    rig.link->On(QStringLiteral("notice"), [](const QStringList &f) { Popup::Info(nullptr, f.value(1)); });
    rig.ctx->session.SetBalance(20000);
    rig.ctx->SetBusy(true);
    int keepAlivesWhileOpen = 0;
    QSignalSpy handled(rig.link, &ServiceLink::messageHandled);
    rig.prompter.whileOpen = [&](const ScriptedPrompter::Shown &box) {
        if (box.text != QStringLiteral("请稍候")) {
            return;
        }
        for (int i = 0; i < 3; ++i) {
            rig.reply(QStringLiteral("#"));
            // The count must exceed i after the i-th keep-alive, so each is counted only once it
            // was handled while the box is open.
            if (QTest::qWaitFor([&] { return handled.count() > i; })) {
                ++keepAlivesWhileOpen;
            }
        }
        rig.reply(QStringLiteral("filename;r.txt;3;500")); // arrives as the box closes
    };
    rig.reply(QStringLiteral("notice;请稍候"));
    const QString chosen = rig.path(QStringLiteral("after"));
    rig.prompter.fileNames.enqueue(chosen);
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
    QCOMPARE(RetrievalRig::read(chosen + QStringLiteral(".txt")), result());
    QCOMPARE(keepAlivesWhileOpen, 3);
    QCOMPARE(rig.ctx->session.Balance(), qint64(19500));
    QVERIFY(rig.frame->PanMain->isEnabled());
}

// The user types "x" where x.txt exists: the dialog asks about x.txt, the file that would be
// written; No keeps the earlier result byte for byte and declines the new one.
void TestResultDownload::typedNameAsksAboutWrittenFile_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

// The typed "ex1_gd_yd" would become ex1_gd_yd.txt, and the overwrite question must name that
// file.
void TestResultDownload::typedNameAsksAboutWrittenFile() {
    QFETCH(bool, replace);
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.http.routes.insert("/Zunta/bob.txt", {200, result()});
    const QString earlier = rig.path(QStringLiteral("ex1_gd_yd.txt"));
    const QByteArray earlierContent = QByteArray("13800000000\r\n").repeated(1000);
    QFile file(earlier);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(earlierContent);
    file.close();
    rig.prompter.fileNames.enqueue(rig.path(QStringLiteral("ex1_gd_yd")));
    rig.prompter.answers.enqueue(replace);
    rig.reply(QStringLiteral("filename;ex1_gd_yd.txt;3;0"));
    // Yes downloads and sends "end"; No sends "refuse" and leaves the 1000-line earlier file
    // untouched.
    const QString ending = replace ? QStringLiteral("end,bob,secret,") : QStringLiteral("refuse,bob,secret,");
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(ending); }));
    QCOMPARE(rig.prompter.texts(QStringLiteral("question")),
             QStringList{Popup::OverwriteQuestion(QStringLiteral("ex1_gd_yd.txt"))});
    QCOMPARE(RetrievalRig::read(earlier), replace ? result() : earlierContent);
    QCOMPARE(rig.downloads().size(), replace ? 1 : 0);
}

// Row 1's time "2012-1-1 0:0:0" maps to bob_20120101000000. The held route keeps the download
// running until the caller releases the server.
void TestResultDownload::startHeldHistoryDownload(RetrievalRig &rig, const QString &amount) {
    QTableWidget &grid = *rig.services.details->StringGrid3;
    grid.setRowCount(3);
    grid.setItem(1, 4, new QTableWidgetItem(amount));
    grid.setItem(1, 6, new QTableWidgetItem(QStringLiteral("2012-1-1 0:0:0")));
    LoopbackHttp::Route held{200, result(), false, true};
    rig.http.routes.insert("/Zunta/history/bob_20120101000000.txt", held);
    rig.prompter.fileNames.enqueue(rig.path(QStringLiteral("history.txt")));
    grid.setCurrentCell(1, 1);
    Q_EMIT grid.cellDoubleClicked(1, 1);
}

// While a download runs, the three start buttons send no paid request: the user keeps what
// was entered and is told why.
void TestResultDownload::startButtonsWaitForRunningDownload() {
    RetrievalRig rig;
    QVERIFY(rig.connected());
    startHeldHistoryDownload(rig, QStringLiteral("5"));
    // The visible bar shows the held history download is under way before the buttons are tried.
    QVERIFY(QTest::qWaitFor([&] { return !rig.check->ProgressBar2->isHidden(); }));
    rig.check->List.AppendSegmentRow(QStringLiteral("1390200"));
    rig.ctx->session.SetBalance(5000000);
    rig.check->SetFiltersVisible(true);
    rig.extraction->Edit12->setText(QStringLiteral("100"));
    for (SkinButton *start : {rig.check->ApplyButton, rig.extraction->StartButton, rig.check->FiltersButton}) {
        QTest::mouseClick(start->hit(), Qt::LeftButton);
    }
    // Each of the three clicks shows one box with the shared running-download text.
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")),
             QStringList(3, QString::fromUtf8(DownloadRunningText)));
    // The wait lets any request that slipped through reach the service before absence is asserted.
    QTest::qWait(100);
    for (const char *request : {"query7,", "querynumber,", "filterfile,"}) {
        QVERIFY2(!rig.service.got(QString::fromLatin1(request)), request);
    }
    QVERIFY(rig.frame->PanMain->isEnabled());
    QCOMPARE(rig.segments(), QStringList{"1390200"});
    QCOMPARE(rig.extraction->Edit12->text(), QStringLiteral("100"));
    rig.http.release();
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
    // Afterwards the check goes out as usual.
    rig.check->List.AppendSegmentRow(QStringLiteral("1390201"));
    // After the held download ends with "end", the same button sends its check again.
    QTest::mouseClick(rig.check->ApplyButton->hit(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("query7,bob,secret,1390201,")); }));
}

// A result that arrives while another is downloading is declined before anything is counted,
// charged or cleared: the running download ends with its own count, the balance and the
// segment list stay.
void TestResultDownload::refusedResultChangesNothing() {
    // The reply would cost 40710 for 4071 numbers. It is refused with no save dialog, no charge
    // and no clearing.
    RetrievalRig rig;
    QVERIFY(rig.connected());
    startHeldHistoryDownload(rig, QStringLiteral("5"));
    QVERIFY(QTest::qWaitFor([&] { return !rig.check->ProgressBar2->isHidden(); }));
    rig.check->List.AppendSegmentRow(QStringLiteral("1390200"));
    rig.check->List.AppendSegmentRow(QStringLiteral("1390201"));
    rig.ctx->session.SetBalance(50000);
    const QString label44 = rig.check->Label44->text();
    const int savesBefore = rig.prompter.titles(QStringLiteral("save")).size();
    rig.reply(QStringLiteral("filename;seg.txt;4071;40710"));
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("refuse,bob,secret,")); }));
    QCOMPARE(rig.prompter.titles(QStringLiteral("save")).size(), savesBefore);
    QCOMPARE(rig.ctx->session.Balance(), qint64(50000));
    QCOMPARE(rig.segments(), (QStringList{"1390200", "1390201"}));
    QCOMPARE(rig.check->Label44->text(), label44);
    QVERIFY(!rig.check->ProgressBar2->isHidden());
    rig.http.release();
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
    // Both labels report 5, the running history download's own amount, not the 4071 of the refused
    // result.
    QCOMPARE(rig.check->Label44->text(), QStringLiteral("接收完成，共5个号码!"));
    QCOMPARE(rig.services.details->Label47->text(), QStringLiteral("接收完成，共5个号码!"));
    QCOMPARE(RetrievalRig::read(rig.path(QStringLiteral("history.txt"))), result());
    QCOMPARE(rig.downloads().size(), 1);
}

// A second "filename" while the first one's save dialog is open is declined the same way.
void TestResultDownload::secondResultWhileSaveDialogOpen() {
    // Only the first save dialog triggers the second "filename" reply; saves++ keeps later dialogs
    // from sending more. The balance drops once, from 20000 to 19500.
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.http.routes.insert("/Zunta/bob.txt", {200, result()});
    rig.ctx->session.SetBalance(20000);
    rig.ctx->SetBusy(true);
    bool declinedWhileOpen = false;
    int saves = 0;
    rig.prompter.whileOpen = [&](const ScriptedPrompter::Shown &shown) {
        if (shown.kind != QStringLiteral("save") || saves++ > 0) {
            return;
        }
        rig.reply(QStringLiteral("filename;y.txt;9;900"));
        declinedWhileOpen = QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("refuse,bob,secret,")); });
    };
    const QString chosen = rig.path(QStringLiteral("first.txt"));
    rig.prompter.fileNames.enqueue(chosen);
    rig.reply(QStringLiteral("filename;r.txt;3;500"));
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
    QVERIFY(declinedWhileOpen);
    QCOMPARE(saves, 1);
    QCOMPARE(rig.ctx->session.Balance(), qint64(19500));
    QCOMPARE(rig.check->Label44->text(), QStringLiteral("接收完成，共3个号码!"));
    QCOMPARE(RetrievalRig::read(chosen), result());
    QVERIFY(rig.frame->PanMain->isEnabled());
}

// "开始下载" clicked again while its request is pending: one "query7" reaches the service,
// whether the click comes through the disabled page or straight to the handler.
void TestResultDownload::applyTwiceSendsOneRequest() {
    // The second click hits the disabled page, the third hits the caption, and the last calls the
    // handler directly. Only one query7 may go out.
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.check->List.AppendSegmentRow(QStringLiteral("1390200"));
    rig.ctx->session.SetBalance(20000);
    QTest::mouseClick(rig.check->ApplyButton->hit(), Qt::LeftButton);
    QVERIFY(!rig.frame->PanMain->isEnabled());
    QTest::mouseClick(rig.check->ApplyButton->hit(), Qt::LeftButton);
    QTest::mouseClick(rig.check->ApplyButton->caption(), Qt::LeftButton);
    rig.check->LabApplyClick();
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("query7,")); }));
    // The wait gives any duplicate request time to arrive before counting.
    QTest::qWait(200);
    QCOMPARE(rig.service.text().count(QStringLiteral("query7,")), 1);
}

// Names the service proposes, in a "filename" reply or in the detail grid's time column: the
// dialog proposes a bare name in the program folder, a click on 保存 writes there and nowhere
// else, and the history address stays below /Zunta/history/.
void TestResultDownload::serverNamesStayInStartFolder_data() {
    QTest::addColumn<bool>("history");
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<QString>("proposedName");
    QTest::addColumn<QByteArray>("address");
    // Names keep only their last part after '/' or '\'. Control characters are dropped while
    // printable ones such as "[2J" stay. History times keep the separators percent-escaped (%2F,
    // %5C) inside the file name, so the address stays below /Zunta/history/.
    QTest::newRow("filename climbing into autostart")
        << false << "2024-1-2 3:04:05/../../../../.config/autostart/evil.txt.desktop" << "evil.txt.desktop"
        << QByteArray("/Zunta/bob.txt");
    QTest::newRow("filename with backslashes") << false << "..\\..\\x.txt" << "x.txt" << QByteArray("/Zunta/bob.txt");
    QTest::newRow("filename with control characters")
        << false << QStringLiteral("a\x01\x1b[2J\x7f" "b.txt") << "a[2Jb.txt" << QByteArray("/Zunta/bob.txt");
    QTest::newRow("history climbing into autostart")
        << true << "2024-1-2 3:04:05/../../../../.config/autostart/evil.txt.desktop" << "evil.txt.desktop"
        << QByteArray("/Zunta/history/"
                      "bob_20240102030405%2F..%2F..%2F..%2F..%2F.config%2Fautostart%2Fevil.txt.desktop.txt");
    QTest::newRow("history with backslashes")
        << true << "2024-1-2 3:04:05\\..\\..\\x" << "x"
        << QByteArray("/Zunta/history/bob_20240102030405%5C..%5C..%5Cx.txt");
}

void TestResultDownload::serverNamesStayInStartFolder() {
    QFETCH(bool, history);
    QFETCH(QString, serverText);
    QFETCH(QString, proposedName);
    QFETCH(QByteArray, address);
    QTemporaryDir start;
    SetInstallFolderForTesting(start.path());
    // The guard restores the install folder even when a QCOMPARE returns early.
    const auto restore = qScopeGuard([] { SetInstallFolderForTesting(QString()); });
    QCOMPARE(ProgramFolder(), start.path());
    RetrievalRig rig;
    QVERIFY(rig.connected());
    rig.http.routes.insert(address, {200, result()});
    // The prompter accepts whatever path is proposed, as a click on 保存 would.
    rig.prompter.takeProposal = true;
    if (history) {
        QTableWidget &grid = *rig.services.details->StringGrid3;
        grid.setRowCount(3);
        grid.setItem(1, 4, new QTableWidgetItem(QStringLiteral("3")));
        grid.setItem(1, 6, new QTableWidgetItem(serverText));
        grid.setCurrentCell(1, 1);
        Q_EMIT grid.cellDoubleClicked(1, 1);
    } else {
        rig.reply(QStringLiteral("filename;") + serverText + QStringLiteral(";3;0"));
    }
    QVERIFY(QTest::qWaitFor([&] { return rig.service.got(QStringLiteral("end,bob,secret,")); }));
    QCOMPARE(rig.prompter.lastProposed, QDir(start.path()).filePath(proposedName));
    QCOMPARE(rig.downloads(), QList<QByteArray>{address});
    // The one file written is the result, in the folder the dialog started in.
    const QString written = proposedName.contains(QStringLiteral(".txt")) ? proposedName
                                                                          : proposedName + QStringLiteral(".txt");
    // Listing hidden files too shows the result is the only file written in the start folder.
    QCOMPARE(QDir(start.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    QCOMPARE(RetrievalRig::read(QDir(start.path()).filePath(written)), result());
}

QTEST_MAIN(TestResultDownload)
#include "test_result_download.moc"
