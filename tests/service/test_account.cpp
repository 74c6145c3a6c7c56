/*
 * Tests the account and consumption-detail pages against a scripted service after LoginRig logs
 * in. rig.service records the comma-separated commands that are sent. rig.reply feeds a
 * ';'-separated answer back through the page handlers. rig.prompter records shown messages by kind
 * and answers questions from its queue. Tests act through clicks on the pages' hit widgets or by
 * calling handlers directly, then check command text, grid rows, session state and messages.
 * StringGrid's Setup, AppendRow and Cell read the pages' grids and also build standalone grids for
 * layout and painting checks.
 */
#include "test_login_rig.h"

#include "widgets/string_grid.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Collects one string per column, including the leading number column, so a whole row can be
// compared in one QCOMPARE.
QStringList rowTexts(const QTableWidget *grid, int row) {
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c) {
        out << StringGrid::Cell(grid, row, c);
    }
    return out;
}

} // namespace

class TestAccount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subAccountList();
    void topUpRefused_data();
    void topUpRefused();
    void topUpOfWholeBalance();
    void createSubAccount_data();
    void createSubAccount();
    void passwordChange();
    void detailsOpenAndArrive();
    void detailQuery_data();
    void detailQuery();
    void printsTheDetails();
    void zero_data();
    void zero();
    void digitsOnly_data();
    void digitsOnly();
    void selectedRowIsPainted();
    void gridCellsShowWhole();
    void commaInTypedFieldIsRefused();
    void subAccountListPerAnswer();
    void gridsFillInBatches_data();
    void gridsFillInBatches();
    void passwordAsSent();
    void commaRefusedOncePerEdit();
    void printErrorNamesTheReason_data();
    void printErrorNamesTheReason();
};

void TestAccount::subAccountList() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    AccountPage &page = *rig.account;
    // With no sub-accounts the grid holds the caption row plus one empty trailing row. The caption
    // over the number column is empty.
    QCOMPARE(page.StringGrid2->rowCount(), 2);
    QCOMPARE(rowTexts(page.StringGrid2, 0), (QStringList{QString(), QStringLiteral("用户名"), QStringLiteral("余额")}));

    // Every change of the filter asks once; the button asks with the filter as typed.
    QTest::keyClicks(page.Edit16, QStringLiteral("su"));
    // Each typed character changes the text and sends one query, so "s" then "su" go out. Each
    // command ends with a comma, so they run together in the recorded text.
    QTRY_COMPARE(rig.service.text(), QStringLiteral("queryaccount,bob,secret,s,queryaccount,bob,secret,su,"));
    // Cleared so that the next comparison sees only the button's request.
    rig.service.received.clear();
    QTest::mouseClick(page.QueryAccountButton->hit(), Qt::LeftButton);
    QTRY_COMPARE(rig.service.text(), QStringLiteral("queryaccount,bob,secret,su,"));

    // Entries are name*balance separated by '#'; the empty entry between "##" adds no row. Two
    // entries give caption + 2 + trailing empty row = 4 rows, numbered from 1 in column 0.
    QVERIFY(rig.reply(QStringLiteral("queryaccount;sub1*300##sub2*50#")));
    QCOMPARE(page.StringGrid2->rowCount(), 4);
    QCOMPARE(rowTexts(page.StringGrid2, 1), (QStringList{"1", "sub1", "300"}));
    QCOMPARE(rowTexts(page.StringGrid2, 2), (QStringList{"2", "sub2", "50"}));
    QCOMPARE(rowTexts(page.StringGrid2, 3), (QStringList{"", "", ""}));

    // A click copies the chosen row into the top-up boxes.
    const QRect cell = page.StringGrid2->visualRect(page.StringGrid2->model()->index(2, 1));
    // Clicks the centre of row 2, column 1, which holds the second sub-account.
    QTest::mouseClick(page.StringGrid2->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(page.Edit13->text(), QStringLiteral("sub2"));
    QCOMPARE(page.Edit14->text(), QStringLiteral("50"));

    // The fixed caption row is not a sub-account: a click on it copies nothing.
    page.Edit13->clear();
    page.Edit14->clear();
    QTest::mouseClick(page.StringGrid2->viewport(), Qt::LeftButton, {},
                      page.StringGrid2->visualRect(page.StringGrid2->model()->index(0, 1)).center());
    QCOMPARE(page.Edit13->text(), QString());
    QCOMPARE(page.Edit14->text(), QString());

    // A new query keeps the list until its answer replaces it; an empty answer empties it.
    page.QuerySubAccounts(QString());
    QCOMPARE(page.StringGrid2->rowCount(), 4);
    QVERIFY(rig.reply(QStringLiteral("queryaccount;")));
    QCOMPARE(page.StringGrid2->rowCount(), 2);
    QCOMPARE(rowTexts(page.StringGrid2, 1), (QStringList{"", "", ""}));
}

void TestAccount::topUpRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    // topUpRefused logs in with loggedIn(1000), against which 1001 is one over. The "error" rows
    // fail integer parsing: an empty text, and 99999999999, which exceeds the 32-bit maximum of
    // 2147483647.
    QTest::newRow("no sub-account") << ""
                                    << "10"
                                    << "information"
                                    << "请选择要充值的子帐户!";
    QTest::newRow("zero") << "sub1"
                          << "0"
                          << "information"
                          << "充值金额必须>0!";
    QTest::newRow("one more than the balance") << "sub1"
                                               << "1001"
                                               << "information"
                                               << "余额不足!";
    QTest::newRow("empty amount") << "sub1"
                                  << ""
                                  << "error"
                                  << "'' is not a valid integer value";
    QTest::newRow("beyond an integer") << "sub1"
                                       << "99999999999"
                                       << "error"
                                       << "'99999999999' is not a valid integer value";
}

void TestAccount::topUpRefused() {
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    LoginRig rig;
    QVERIFY(rig.loggedIn(1000));
    AccountPage &page = *rig.account;
    page.Edit13->setText(name);
    page.Edit15->setText(amount);
    page.LabChargeAccountClick();
    // Exactly one message of the expected kind is shown, the boxes keep their text, and after 50
    // ms nothing has been sent.
    QCOMPARE(rig.prompter.texts(kind), QStringList{message});
    QCOMPARE(page.Edit13->text(), name);
    QCOMPARE(page.Edit15->text(), amount);
    QTest::qWait(50);
    QCOMPARE(rig.service.text(), QString());
}

void TestAccount::topUpOfWholeBalance() {
    LoginRig rig;
    QVERIFY(rig.loggedIn(1000));
    AccountPage &page = *rig.account;
    page.Edit13->setText(QStringLiteral("sub1"));
    // Edit14 shows the chosen sub-account's balance, but the command carries only the name and the
    // amount. An amount equal to the 1000 balance is accepted.
    page.Edit14->setText(QStringLiteral("300"));
    page.Edit15->setText(QStringLiteral("1000"));
    QTest::mouseClick(page.ChargeAccountButton->hit(), Qt::LeftButton);
    QTRY_COMPARE(rig.service.text(), QStringLiteral("chargeaccount,bob,secret,sub1,1000,"));
    // The name and amount boxes are cleared when the request is sent; Edit14 is cleared only when
    // the answer comes.
    QVERIFY(page.Edit13->text().isEmpty());
    QVERIFY(page.Edit15->text().isEmpty());
    rig.service.received.clear();

    QVERIFY(rig.reply(QStringLiteral("chargeaccount;ok;1000")));
    // The balance shown becomes 1000 − 1000 = 0, and a refresh query with an empty filter follows.
    QCOMPARE(rig.ctx->session.Balance(), 0);
    QCOMPARE(rig.frame->Label30->text(), QStringLiteral("余额：0"));
    QVERIFY(page.Edit14->text().isEmpty());
    QCOMPARE(rig.prompter.last(), QStringLiteral("充值1000成功!"));
    QTRY_COMPARE(rig.service.text(), QStringLiteral("queryaccount,bob,secret,,"));

    // A refusal changes nothing.
    QVERIFY(rig.reply(QStringLiteral("chargeaccount;fail;10")));
    QCOMPARE(rig.ctx->session.Balance(), 0);
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")).size(), 1);
}

void TestAccount::createSubAccount_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("refusal"); // empty: the request goes out
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");

    QTest::newRow("no name") << ""
                             << "s9"
                             << "用户名不能为空!"
                             << ""
                             << "";
    QTest::newRow("no e-mail") << "sub9"
                               << ""
                               << "请填写邮箱以获取初始密码!"
                               << ""
                               << "";
    QTest::newRow("created") << "sub9"
                             << "s9"
                             << ""
                             << "createaccount;ok"
                             << "创建子帐户成功!";
    QTest::newRow("refused") << "sub9"
                             << "s9"
                             << ""
                             << "createaccount;fail;子帐户已存在"
                             << "子帐户已存在";
}

void TestAccount::createSubAccount() {
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, refusal);
    QFETCH(QString, reply);
    QFETCH(QString, message);
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    AccountPage &page = *rig.account;
    page.Edit22->setText(name);
    page.Edit25->setText(QStringLiteral("13700000000"));
    page.Edit26->setText(email);
    page.CboEmail->setCurrentIndex(page.CboEmail->findText(QStringLiteral("sina.com")));
    QTest::mouseClick(page.CreateAccountButton->hit(), Qt::LeftButton);
    // Refused rows must show one message, keep the name box and send nothing within 50 ms.
    if (!refusal.isEmpty()) {
        QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{refusal});
        QCOMPARE(page.Edit22->text(), name);
        QTest::qWait(50);
        QCOMPARE(rig.service.text(), QString());
        return;
    }
    QTRY_COMPARE(rig.service.text(), QStringLiteral("createaccount,bob,secret,sub9,13700000000,s9@sina.com,"));
    QVERIFY(page.Edit22->text().isEmpty() && page.Edit25->text().isEmpty() && page.Edit26->text().isEmpty());
    // After sending, the domain combo is left with no selection (-1) along with the emptied boxes.
    QCOMPARE(page.CboEmail->currentIndex(), -1);
    rig.service.received.clear();

    QVERIFY(rig.reply(reply));
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{message});
    // Only an ";ok" answer is followed by a refresh query with an empty filter.
    const bool created = reply.contains(QLatin1String(";ok"));
    QTest::qWait(50);
    QCOMPARE(rig.service.text(), created ? QStringLiteral("queryaccount,bob,secret,,") : QString());
}

void TestAccount::passwordChange() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    AccountPage &page = *rig.account;
    QCOMPARE(page.Edit17->echoMode(), QLineEdit::Password);
    page.Edit17->setText(QStringLiteral("typedold"));
    page.Edit18->setText(QStringLiteral("new1"));
    page.Edit19->setText(QStringLiteral("new2"));
    // Mismatched new passwords are refused before anything is sent.
    page.LabChangePasswordClick();
    QCOMPARE(rig.prompter.last(), QStringLiteral("密码两次输入不匹配!"));
    QTest::qWait(50);
    QCOMPARE(rig.service.text(), QString());

    // The old password is the typed one; the stored one changes only with the answer.
    page.Edit19->setText(QStringLiteral("new1"));
    QTest::mouseClick(page.ChangePasswordButton->hit(), Qt::LeftButton);
    QTRY_COMPARE(rig.service.text(), QStringLiteral("changepassword,bob,typedold,new1,"));
    QCOMPARE(rig.ctx->session.UserPassword, QStringLiteral("secret"));
    // A "no" answer leaves the stored password and the boxes unchanged, so the user can retry.
    QVERIFY(rig.reply(QStringLiteral("changepassword;no")));
    QCOMPARE(rig.ctx->session.UserPassword, QStringLiteral("secret"));
    QCOMPARE(page.Edit18->text(), QStringLiteral("new1"));

    QVERIFY(rig.reply(QStringLiteral("changepassword;ok")));
    QCOMPARE(rig.prompter.last(), QStringLiteral("主帐户密码修改成功!"));
    QCOMPARE(rig.ctx->session.UserPassword, QStringLiteral("new1"));
    // An "ok" answer empties all three password boxes.
    QVERIFY(page.Edit17->text().isEmpty() && page.Edit18->text().isEmpty() && page.Edit19->text().isEmpty());
}

void TestAccount::detailsOpenAndArrive() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    DetailPage &details = *rig.details;
    // Six values fill columns 1 to 6, so "earlier" lands in column 6 and shows whether opening the
    // page empties the grid.
    StringGrid::AppendRow(details.StringGrid3, {"x", "x", "x", "x", "x", "earlier"});
    QVERIFY(!rig.frame->Panel6->isVisible());

    QTest::mouseClick(rig.account->MainDetailButton->hit(), Qt::LeftButton);
    QVERIFY(rig.frame->Panel6->isVisible());
    QCOMPARE(details.DetailAccount, QStringLiteral("bob"));
    // Opening leaves only the caption and trailing rows, with the earlier marker gone.
    QCOMPARE(details.StringGrid3->rowCount(), 2);
    QCOMPARE(StringGrid::Cell(details.StringGrid3, 1, 6), QString());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Fields after the account are low amount, high amount, start date (today, yyyy-MM-dd) and end
    // date, empty here.
    QTRY_COMPARE(rig.service.text(), QStringLiteral("querydetail,bob,secret,bob,,,%1,,").arg(today));

    // The begin answer shows Label41 and the end answer hides it. Records are six '*' fields, and
    // dates are kept as sent, e.g. "2011-1-12" is not padded.
    QVERIFY(rig.reply(QStringLiteral("querydetailbegin")));
    QVERIFY(details.Label41->isVisible());
    QVERIFY(rig.reply(QStringLiteral("querydetail;bob*号段查询*扣费*300*700*2011-1-12 1:20:00")));
    QVERIFY(rig.reply(QStringLiteral("querydetail;sub1*提取*扣费*20*680*2011-01-13 08:00:00")));
    QVERIFY(rig.reply(QStringLiteral("querydetailend")));
    QVERIFY(!details.Label41->isVisible());
    QCOMPARE(details.StringGrid3->rowCount(), 4);
    QCOMPARE(rowTexts(details.StringGrid3, 1),
             (QStringList{"1", "bob", "号段查询", "扣费", "300", "700", "2011-1-12 1:20:00"}));
    QCOMPARE(StringGrid::Cell(details.StringGrid3, 2, 0), QStringLiteral("2"));
    QCOMPARE(rowTexts(details.StringGrid3, 3), QStringList(7, QString()));

    // A short record is reported and adds no row.
    QVERIFY(rig.reply(QStringLiteral("querydetail;bob*a*b")));
    QCOMPARE(details.StringGrid3->rowCount(), 4);
    QCOMPARE(rig.prompter.texts(QStringLiteral("error")).size(), 1);

    QTest::mouseClick(details.BackButton->hit(), Qt::LeftButton);
    QVERIFY(!rig.frame->Panel6->isVisible());
}

void TestAccount::detailQuery_data() {
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("last");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("sent");

    // Unchecking a box disables its picker and leaves that date empty. "first only" with high 9
    // sends ",,9,2011-02-03,,", the low amount being empty.
    QTest::newRow("both dates") << true << true << "10"
                                << "500"
                                << "querydetail,bob,secret,bob,10,500,2011-02-03,2011-03-04,";
    QTest::newRow("no dates") << false << false << ""
                              << ""
                              << "querydetail,bob,secret,bob,,,,,";
    QTest::newRow("first only") << true << false << ""
                                << "9"
                                << "querydetail,bob,secret,bob,,9,2011-02-03,,";
}

void TestAccount::detailQuery() {
    QFETCH(bool, first);
    QFETCH(bool, last);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, sent);
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    DetailPage &details = *rig.details;
    // The first query and a one-record answer put data in the grid, so the reset on the next query
    // is visible.
    details.ShowMainDetail();
    QTRY_VERIFY(rig.service.got(QStringLiteral("querydetail,")));
    QVERIFY(rig.reply(QStringLiteral("querydetail;bob*a*b*1*2*2011-01-13 08:00:00")));
    rig.service.received.clear();

    details.DateTimePicker1->setDate(QDate(2011, 2, 3));
    details.DateTimePicker2->setDate(QDate(2011, 3, 4));
    if (!first) {
        // The date boxes start checked, and a click turns one off.
        QTest::mouseClick(details.XP_CheckBox1, Qt::LeftButton);
    }
    if (!last) {
        QTest::mouseClick(details.XP_CheckBox2, Qt::LeftButton);
    }
    QCOMPARE(details.DateTimePicker1->isEnabled(), first);
    QCOMPARE(details.DateTimePicker2->isEnabled(), last);
    details.Edit23->setText(low);
    details.Edit24->setText(high);
    QTest::mouseClick(details.QueryDetailButton->hit(), Qt::LeftButton);
    // The grid is emptied as soon as the query is sent, before any answer.
    QCOMPARE(details.StringGrid3->rowCount(), 2);
    QTRY_COMPARE(rig.service.text(), sent);
}

void TestAccount::printsTheDetails() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    DetailPage &details = *rig.details;
    details.ShowMainDetail();
    QVERIFY(rig.reply(QStringLiteral("querydetail;sub7*号段查询*扣费*300*700*2011-01-13 08:00:00")));
    // PDF output makes printing checkable without a device. The text is read back with the
    // external pdftotext tool, which must be on the PATH and finish within 10 s.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(rig.dir.filePath(QStringLiteral("details.pdf")));
    // The page prints to whichever printer this pointer holds; the local printer outlives the
    // click.
    details.Printer = &printer;
    QTest::mouseClick(details.PrintButton->hit(), Qt::LeftButton);

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *expected : {"消费明细", "消费对象", "sub7", "号段查询", "2011-01-13"}) {
        QVERIFY2(printed.contains(QString::fromUtf8(expected)), expected);
    }
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    QVERIFY(rig.prompter.texts(QStringLiteral("error")).isEmpty());

    // A printer that cannot start is reported, not ignored.
    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    // An output file in a missing folder makes printing fail to start, and the message must
    // contain that path.
    broken.setOutputFileName(rig.dir.filePath(QStringLiteral("no/such/folder/details.pdf")));
    details.Printer = &broken;
    QTest::mouseClick(details.PrintButton->hit(), Qt::LeftButton);
    QCOMPARE(rig.prompter.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(rig.prompter.last().contains(broken.outputFileName()));
}

void TestAccount::zero_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void TestAccount::zero() {
    QFETCH(bool, yes);
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    QVERIFY(rig.details->ZeroButton);
    // The zero button's hit widget sits in the frame's Panel4.
    QCOMPARE(rig.details->ZeroButton->hit()->parentWidget(), rig.frame->Panel4);
    // The queued answer replies to the confirmation question. Declining sends nothing within 50
    // ms.
    rig.prompter.answers.enqueue(yes);
    rig.details->LabZeroClick();
    QCOMPARE(rig.prompter.texts(QStringLiteral("question")), QStringList{QStringLiteral("确定要清零吗？")});
    if (!yes) {
        QTest::qWait(50);
        QCOMPARE(rig.service.text(), QString());
        return;
    }
    QTRY_COMPARE(rig.service.text(), QStringLiteral("zero,bob,secret,"));
    QVERIFY(rig.reply(QStringLiteral("zero;ok")));
    QCOMPARE(rig.prompter.last(), QStringLiteral("清零成功!"));
}

void TestAccount::digitsOnly_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("top-up amount") << "Edit15";
    QTest::newRow("lowest amount") << "Edit23";
    QTest::newRow("highest amount") << "Edit24";
}

void TestAccount::digitsOnly() {
    QFETCH(QString, box);
    LoginRig rig;
    // This test does not log in, so the panels are enabled and shown by hand to let the boxes take
    // focus and keys. findChild looks each box up by object name.
    rig.frame->Panel5->setEnabled(true);
    rig.frame->Panel5->show();
    rig.frame->Panel6->show();
    auto *edit = rig.frame->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    edit->clear();
    edit->setFocus();
    // Only the digits pass; letters, '-', space and '.' are dropped, leaving "123".
    QTest::keyClicks(edit, QStringLiteral("1a2-b 3.x"));
    QCOMPARE(edit->text(), QStringLiteral("123"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("12"));
    // The cursor moves between 1 and 2, and "9" lands there, giving "192": filtering does not move
    // the cursor to the end.
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClicks(edit, QStringLiteral("9"));
    QCOMPARE(edit->text(), QStringLiteral("192"));

    // Pasted text and text an input method commits pass the same check.
    QGuiApplication::clipboard()->setText(QStringLiteral("4a"));
    // end(false) puts the cursor at the end without selecting, so a paste appends. "4a" is refused
    // whole: even its "4" is not kept.
    edit->end(false);
    edit->paste();
    QCOMPARE(edit->text(), QStringLiteral("192"));
    QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    edit->paste();
    QCOMPARE(edit->text(), QStringLiteral("19245"));
    auto commit = [edit](const QString &text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(edit, &event);
    };
    // A full-width digit is refused like any other non-ASCII character; only the plain "6" goes
    // in.
    commit(QStringLiteral("６"));
    commit(QStringLiteral("号"));
    QCOMPARE(edit->text(), QStringLiteral("19245"));
    commit(QStringLiteral("6"));
    QCOMPARE(edit->text(), QStringLiteral("192456"));
}

// The consumption-detail grid keeps its column widths as minimums and widens a column whose
// header or values need more.
void TestAccount::gridCellsShowWhole() {
    QTableWidget grid;
    const QList<int> widths{30, 120, 90, 90, 90, 90, 120};
    StringGrid::Setup(&grid,
                      {QString(), QStringLiteral("用户名"), QStringLiteral("消费对象"), QStringLiteral("消费类型"),
                       QStringLiteral("消费金额"), QStringLiteral("余额"), QStringLiteral("消费时间")},
                      widths);
    StringGrid::AppendRow(&grid, {QStringLiteral("demo"), QStringLiteral("广东省深圳市南山区号段检测结果"),
                                  QStringLiteral("号段检测"), QStringLiteral("800"), QStringLiteral("4993196"),
                                  QStringLiteral("2011-12-31 23:59:59")});
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QString text = StringGrid::Cell(&grid, row, c);
            // Strictly less than the column width, so each text fits with room to spare.
            QVERIFY2(grid.fontMetrics().horizontalAdvance(text) < grid.columnWidth(c), qPrintable(text));
        }
    }
    for (int c = 0; c < grid.columnCount(); ++c) {
        QVERIFY(grid.columnWidth(c) >= widths.at(c));
    }
}

void TestAccount::selectedRowIsPainted() {
    QTableWidget grid;
    // Two values per AppendRow fill columns 1 and 2; column 0 gets the row number.
    StringGrid::Setup(&grid, {QString(), QStringLiteral("用户名"), QStringLiteral("余额")}, {30, 90, 90});
    StringGrid::AppendRow(&grid, {QStringLiteral("sub1"), QStringLiteral("1")});
    StringGrid::AppendRow(&grid, {QStringLiteral("sub2"), QStringLiteral("2")});
    QCOMPARE(grid.currentRow(), 1); // the first data row is selected when it arrives
    grid.resize(240, 120);
    grid.show();
    // Row 2 is the second data row. Yellow is expected in its columns 1 and 2, but not in its
    // number column or in the other rows.
    grid.selectRow(2);
    const QImage shot = grid.grab().toImage();
    auto colourAt = [&](int row, int column) {
        const QRect r = grid.visualRect(grid.model()->index(row, column));
        // Pixels are sampled 3 px inside each cell's top-left corner. Viewport coordinates are
        // mapped into the grid widget, since grab() captures the whole widget.
        return shot.pixelColor(grid.viewport()->mapTo(&grid, r.topLeft() + QPoint(3, 3)));
    };
    QCOMPARE(colourAt(2, 1), QColor(Qt::yellow));
    QCOMPARE(colourAt(2, 2), QColor(Qt::yellow));
    QVERIFY(colourAt(2, 0) != QColor(Qt::yellow));
    QVERIFY(colourAt(1, 1) != QColor(Qt::yellow));
    QVERIFY(colourAt(0, 1) != QColor(Qt::yellow));
    // The selected row's text reads well on the yellow: its darkest pixel has at least the
    // contrast that small text needs (WCAG: 7 : 1).
    const auto luminance = [](const QColor &c) {
        // sRGB relative luminance: yellow gives 0.2126 + 0.7152 = 0.9278. A 7 : 1 ratio then needs
        // the darkest pixel's luminance at or below 0.9778 / 7 − 0.05 ≈ 0.0897.
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    // The cell rectangle is moved into grab coordinates, so the scan covers exactly that cell's
    // pixels.
    const QRect cell = grid.visualRect(grid.model()->index(2, 1)).translated(grid.viewport()->mapTo(&grid, QPoint()));
    double darkest = 1.0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            darkest = std::min(darkest, luminance(shot.pixelColor(x, y)));
        }
    }
    QVERIFY2((luminance(Qt::yellow) + 0.05) / (darkest + 0.05) >= 7.0, "selected text too faint on yellow");
}

// A typed "," would split a command field in two on the service's side: every command
// built from typed text is refused with a message naming the field, and nothing is sent.
void TestAccount::commaInTypedFieldIsRefused() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    AccountPage &page = *rig.account;
    // Each case pairs the field label expected at the start of the message with the action that
    // types a comma into that field.
    const struct {
        const char *field;
        std::function<void()> act;
    } cases[] = {
        {"用户名", [&] {
             rig.login->Edit2->setText(QStringLiteral("bob,x"));
             // The verification code is copied in, so the only thing wrong with the login is the
             // comma.
             rig.login->Edit1->setText(rig.login->VerificationCode);
             rig.login->LabLoginClick();
         }},
        {"密码", [&] {
             rig.login->Edit2->setText(QStringLiteral("bob"));
             rig.login->Edit3->setText(QStringLiteral("se,cret"));
             rig.login->Edit1->setText(rig.login->VerificationCode);
             rig.login->LabLoginClick();
         }},
        {"用户名", [&] {
             rig.login->Edit2->setText(QStringLiteral("a,b"));
             rig.login->LabForgetClick();
         }},
        {"电子邮箱", [&] {
             rig.reg->EdtUsername->setText(QStringLiteral("new"));
             rig.reg->EdtEmail->setText(QStringLiteral("x,y"));
             rig.reg->LabRegClick();
         }},
        {"手机号码", [&] {
             rig.setParam->Edit1->setText(QStringLiteral("138,1"));
             rig.setParam->Edit2->setText(QStringLiteral("bob"));
             rig.setParam->LabOkClick();
         }},
        {"子帐户名称", [&] { page.QuerySubAccounts(QStringLiteral("s,")); }},
        {"子帐户名称", [&] {
             page.Edit22->setText(QStringLiteral("k,1"));
             page.Edit26->setText(QStringLiteral("k"));
             page.LabCreateAccountClick();
         }},
        {"主帐户新密码", [&] {
             page.Edit17->setText(QStringLiteral("secret"));
             page.Edit18->setText(QStringLiteral("ab,cd"));
             page.Edit19->setText(QStringLiteral("ab,cd"));
             page.LabChangePasswordClick();
         }},
    };
    for (const auto &c : cases) {
        rig.service.received.clear();
        // Each case must add exactly one message and send nothing.
        const qsizetype before = rig.prompter.shown.size();
        c.act();
        QTest::qWait(30);
        QCOMPARE(rig.service.text(), QString());
        QCOMPARE(rig.prompter.shown.size(), before + 1);
        QCOMPARE(rig.prompter.last(), QString::fromUtf8(c.field) + QStringLiteral("不能含有逗号\",\"!"));
    }
    // The change-password case must not have altered the stored password.
    QCOMPARE(rig.ctx->session.UserPassword, QStringLiteral("secret"));
}

// Queries typed in quick succession, answered out of the typing rhythm: each answer
// replaces the list, so the grid never mixes two answers nor repeats a row.
void TestAccount::subAccountListPerAnswer() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    AccountPage &page = *rig.account;
    // Skips the caption row and the trailing empty row, giving only the names.
    const auto names = [&] {
        QStringList out;
        for (int r = 1; r < page.StringGrid2->rowCount() - 1; ++r) {
            out << StringGrid::Cell(page.StringGrid2, r, 1);
        }
        return out;
    };
    QTest::keyClicks(page.Edit16, QStringLiteral("s"));
    // Typing "s" sent one query; this answer lists three names.
    QVERIFY(rig.reply(QStringLiteral("queryaccount;s1*10#s2*20#su1*30#")));
    QCOMPARE(names(), (QStringList{"s1", "s2", "su1"}));
    // Two more letters: the list stays as it was until their answers come.
    QTest::keyClicks(page.Edit16, QStringLiteral("ub"));
    // "su" and "sub" are both queried; the wait is only for the last.
    QTRY_VERIFY(rig.service.got(QStringLiteral("queryaccount,bob,secret,sub,")));
    QCOMPARE(names(), (QStringList{"s1", "s2", "su1"}));
    QVERIFY(rig.reply(QStringLiteral("queryaccount;su1*30#sub1*40#")));
    QCOMPARE(names(), (QStringList{"su1", "sub1"}));
    QVERIFY(rig.reply(QStringLiteral("queryaccount;sub1*40#")));
    QCOMPARE(names(), QStringList{"sub1"});
    QCOMPARE(rowTexts(page.StringGrid2, 1), (QStringList{"1", "sub1", "40"}));
    QCOMPARE(page.StringGrid2->rowCount(), 3);
    // An empty answer empties the list.
    QVERIFY(rig.reply(QStringLiteral("queryaccount;")));
    QCOMPARE(page.StringGrid2->rowCount(), 2);
    // A long list still going in when the next answer comes: none of its rows follow.
    QString longList;
    for (int i = 0; i < 20000; ++i) {
        longList += QStringLiteral("long%1*1#").arg(i);
    }
    // The handler is called directly with already-split fields. 20000 entries would make 20002
    // rows when complete, so fewer rows means filling goes on after the call returns.
    page.QueryAccountReply({QStringLiteral("queryaccount"), longList});
    QVERIFY(page.StringGrid2->rowCount() < 20002);
    // A second answer arrives while the first is still filling. After 100 ms only its single row
    // may remain.
    page.QueryAccountReply({QStringLiteral("queryaccount"), QStringLiteral("last*5#")});
    QTest::qWait(100);
    QCOMPARE(names(), QStringList{"last"});
}

void TestAccount::gridsFillInBatches_data() {
    QTest::addColumn<bool>("details"); // false: the sub-account grid
    QTest::newRow("sub-accounts, one answer") << false;
    QTest::newRow("details, one answer per record") << true;
}

// 200,000 rows arrive at once: the window handles a queued event before the grid is full,
// and every row ends up in its place.
void TestAccount::gridsFillInBatches() {
    QFETCH(bool, details);
    // A full grid holds total + 2 rows: caption, data and the trailing empty row.
    constexpr int total = 200000;
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    QTableWidget *grid = details ? rig.details->StringGrid3 : rig.account->StringGrid2;
    auto name = [](int i) { return QStringLiteral("u%1").arg(i); };

    int rowsWhenAnswered = -1;
    if (details) {
        rig.details->ShowMainDetail();
        // Begin, records and end are handed over directly in one pass, with empty field lists for
        // begin and end.
        rig.details->QueryDetailBeginReply({});
        // The single-shot is queued before the records, so it runs at the first event-loop turn
        // and records how many rows existed then; that count must be short of full.
        QTimer::singleShot(0, grid, [&] { rowsWhenAnswered = grid->rowCount(); });
        // As the dispatcher hands over one read that holds all of them.
        for (int i = 1; i <= total; ++i) {
            rig.details->QueryDetailReply(
                {QStringLiteral("querydetail"), name(i) + QStringLiteral("*提取*扣费*%1*0*2012-1-1 0:0:0").arg(i)});
        }
        rig.details->QueryDetailEndReply({});
        // Label41 stays visible after the end answer because rows are still being added.
        QVERIFY(rig.details->Label41->isVisible()); // still reading
    } else {
        QString list;
        for (int i = 1; i <= total; ++i) {
            list += name(i) + QLatin1Char('*') + QString::number(i) + QLatin1Char('#');
        }
        QTimer::singleShot(0, grid, [&] { rowsWhenAnswered = grid->rowCount(); });
        rig.account->QueryAccountReply({QStringLiteral("queryaccount"), list});
    }
    QVERIFY(QTest::qWaitFor([&] { return rowsWhenAnswered >= 0; }));
    QVERIFY2(rowsWhenAnswered < total + 2, qPrintable(QString::number(rowsWhenAnswered)));
    QVERIFY(QTest::qWaitFor([&] { return grid->rowCount() == total + 2; }, 120000));
    QTest::qWait(0);
    const int amountColumn = details ? 4 : 2;
    // Checks both ends, the middle and the rows around 2000, comparing row number, name and
    // amount.
    for (const int r : {1, 2, 1999, 2000, 2001, 4321, total / 2, total - 1, total}) {
        QCOMPARE(StringGrid::Cell(grid, r, 0), QString::number(r));
        QCOMPARE(StringGrid::Cell(grid, r, 1), name(r));
        // Each amount was written as its row's index; the amount sits in column 4 of the detail
        // grid and column 2 of the sub-account grid.
        QCOMPARE(StringGrid::Cell(grid, r, amountColumn), QString::number(r));
    }
    // The last row stays the empty trailing row.
    QCOMPARE(rowTexts(grid, total + 1), QStringList(grid->columnCount(), QString()));
    if (details) {
        QVERIFY(QTest::qWaitFor([&] { return rig.details->Label41->isHidden(); }));
    }
}

// The password stored is the one the answered request carried, whatever the box holds by
// the time the answer comes.
void TestAccount::passwordAsSent() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    AccountPage &page = *rig.account;
    // Sends a change with the correct old password and matching new boxes.
    auto request = [&](const QString &password) {
        page.Edit17->setText(QStringLiteral("secret"));
        page.Edit18->setText(password);
        page.Edit19->setText(password);
        page.LabChangePasswordClick();
    };
    // An answer to no request changes nothing, whatever the boxes hold.
    page.Edit18->setText(QStringLiteral("typed"));
    page.Edit19->setText(QStringLiteral("typed"));
    // The "ok" comes with no request sent, so the boxes' "typed" must not be stored.
    QVERIFY(rig.reply(QStringLiteral("changepassword;ok")));
    QCOMPARE(rig.ctx->session.UserPassword, QStringLiteral("secret"));

    request(QStringLiteral("first"));
    page.Edit18->setText(QStringLiteral("typed meanwhile"));
    QVERIFY(rig.reply(QStringLiteral("changepassword;ok")));
    QCOMPARE(rig.ctx->session.UserPassword, QStringLiteral("first"));

    // Two requests in flight: the answers go to them in order.
    request(QStringLiteral("p2"));
    request(QStringLiteral("p3"));
    page.Edit18->setText(QStringLiteral("p4"));
    QVERIFY(rig.reply(QStringLiteral("changepassword;ok")));
    QCOMPARE(rig.ctx->session.UserPassword, QStringLiteral("p2"));
    QVERIFY(rig.reply(QStringLiteral("changepassword;no")));
    QCOMPARE(rig.ctx->session.UserPassword, QStringLiteral("p2"));
}

// A "," typed into the filter does not go in; the message comes once however many are
// typed, and again only in a later editing of the box.
void TestAccount::commaRefusedOncePerEdit() {
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    AccountPage &page = *rig.account;
    const QString refused = QStringLiteral("子帐户名称不能含有逗号\",\"!");
    page.Edit16->setFocus();
    // Four commas give one message. Three queries go out for "a", "ab" and "abc", since a refused
    // comma changes no text.
    QTest::keyClicks(page.Edit16, QStringLiteral("a,b,,c,"));
    QTest::qWait(30);
    QCOMPARE(page.Edit16->text(), QStringLiteral("abc"));
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{refused});
    QTRY_COMPARE(rig.service.text(), QStringLiteral("queryaccount,bob,secret,a,queryaccount,bob,secret,ab,"
                                                    "queryaccount,bob,secret,abc,"));
    // Pasted text with a comma is refused whole, and told within the same editing: no box.
    QGuiApplication::clipboard()->setText(QStringLiteral("x,y"));
    // The pasted text is refused whole. No second message appears, because this is still the same
    // editing.
    page.Edit16->paste();
    QTest::qWait(30);
    QCOMPARE(page.Edit16->text(), QStringLiteral("abc"));
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")).size(), 1);
    // A new editing of the box is told again, once.
    QTest::keyClick(page.Edit16, Qt::Key_Return);
    QTest::keyClicks(page.Edit16, QStringLiteral(",,"));
    QTest::qWait(30);
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), (QStringList{refused, refused}));
}

void TestAccount::printErrorNamesTheReason_data() {
    // The reason for a missing folder is the system's error text.
    QTest::addColumn<QString>("file"); // the printer's output file, empty for none
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "no/such/folder/details.pdf" << "No such file or directory";
    QTest::newRow("no printer at all") << "" << "没有可用的打印机";
}

void TestAccount::printErrorNamesTheReason() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    LoginRig rig;
    QVERIFY(rig.loggedIn());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = file.isEmpty() ? QString() : rig.dir.filePath(file);
    printer.setOutputFileName(path);
    rig.details->Printer = &printer;
    rig.details->LabPrintClick();
    const QStringList errors = rig.prompter.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    // With a path, the expected message is the prefix, the path and the reason in parentheses.
    // With no output file it is the prefix and the reason alone.
    const QString expected = path.isEmpty() ? reason : path + QStringLiteral(" (") + reason + QLatin1Char(')');
    QCOMPARE(errors.first(), QStringLiteral("打印机无法开始打印: ") + expected);
}

QTEST_MAIN(TestAccount)
#include "test_account.moc"
