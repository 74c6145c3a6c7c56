/*
 * Drives the advert administration window against a local FTP server and a small location
 * database. The database is written once per run. The server is rebuilt before every test with a
 * pic/ tree that holds picture folders beside index folders of "<node>#<picture>" names. A
 * ScriptedPrompter answers file dialogs from a queue and records every shown message by kind. Each
 * test opens the window with open(), which waits until Busy() clears. It clicks buttons found by
 * object name, waits again, then compares list boxes, server folders and recorded messages. Adds
 * that are meant to succeed call choosePicture() first, so Edit1 and PictureName hold the local
 * picture.
 */
#include "local_ftp_server.h"
#include "promotion/frm_advert_main.h"
#include "scripted_prompter.h"
#include "shell/main_context.h"
#include "storage/program_folder.h"
#include "storage/location_db.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Sorted so comparisons do not depend on the order the window fills the box in.
QStringList itemsOf(const QListWidget *box) {
    QStringList names;
    for (int i = 0; i < box->count(); ++i) {
        names << box->item(i)->text();
    }
    names.sort();
    return names;
}

// Takes the list by value so a brace literal can be sorted inline as an expected value.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Expects exactly one exact match. On failure the message names the text that was looked for.
void selectItem(QListWidget *box, const QString &text) {
    const QList<QListWidgetItem *> found = box->findItems(text, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(text));
    box->setCurrentItem(found.first());
}

} // namespace

class TestAdvertAdmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void openingListsFoldersAndTree();
    void regionAndBannerAddDelete_data();
    void regionAndBannerAddDelete();
    void indexedAdd_data();
    void indexedAdd();
    void indexedAddNeedsMatchingNode_data();
    void indexedAddNeedsMatchingNode();
    void indexedDeleteKeepsSharedPicture_data();
    void indexedDeleteKeepsSharedPicture();
    void loginPictureChangesNoList();
    void gbkNamesOnTheServer();
    void addWithoutPictureReportsFailure_data();
    void addWithoutPictureReportsFailure();
    void typedPathIsSent();
    void failureStopsTheOperation();
    void wrongPasswordShowsServerReply();

private:
    TFrmAdvertMain *open();
    void choosePicture(TFrmAdvertMain *admin);
    void selectNode(TFrmAdvertMain *admin, const QString &province, const QString &city);

    // Lives for the whole run and holds param.dat and new.jpg, which every test reuses.
    QTemporaryDir m_data;
    std::unique_ptr<LocationDatabase> m_db;
    std::unique_ptr<LocalFtpServer> m_server;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<MainContext> m_ctx;
    std::unique_ptr<TFrmAdvertMain> m_admin;
    QString m_picture;
};

void TestAdvertAdmin::initTestCase() {
    QString error;
    const QString path = m_data.filePath(QStringLiteral("param.dat"));
    // Three numbers give two provinces. 广东 has the cities 广州 and 深圳, and 北京 has one city. The
    // opening test expects two top-level nodes, and two children under 广东.
    QVERIFY(LocationDatabase::WriteSqliteFile(
        path,
        {{"1300000", "广东", "广州", "联通"}, {"1300001", "广东", "深圳", "联通"}, {"1390000", "北京", "北京", "移动"}},
        &error));
    m_db = LocationDatabase::Open(path, &error);
    QVERIFY2(m_db, qPrintable(error));
    m_picture = m_data.filePath(QStringLiteral("new.jpg"));
    QFile file(m_picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 20000 bytes lets size checks on the server tell this picture apart from typed.jpg, which is
    // 1234 bytes.
    file.write(QByteArray(20000, 'p'));
}

void TestAdvertAdmin::init() {
    // As the service's server: GBK names, and a login folder that is not the root (the
    // picture folders are reached from the root).
    m_server = std::make_unique<LocalFtpServer>(LocalFtpServer::Options{QStringLiteral("home/admin"), true});
    QVERIFY(m_server->ready());
    // Seven folders under pic/. The index folders province and city sit beside the picture folders
    // ppic and cpic.
    for (const char *folder : {"login", "region", "ppic", "province", "cpic", "city", "magic"}) {
        m_server->makeDir(QStringLiteral("pic/") + QLatin1String(folder));
    }
    // Index entries carry a province or city name, or "all", before '#'. Several entries may name
    // one picture, such as 广东#p.jpg and all#p.jpg for ppic/p.jpg.
    for (const char *file : {"region/r1.jpg", "region/区域一.jpg", "ppic/p.jpg", "province/广东#p.jpg", "province/all#p.jpg", "cpic/c.jpg",
                             "city/广州#c.jpg", "magic/m.jpg"}) {
        m_server->makeFile(QStringLiteral("pic/") + QString::fromUtf8(file));
    }
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_ctx = std::make_unique<MainContext>();
    // The window reaches the server through the context's FtpPort and builds its tree from
    // Database.
    m_ctx->FtpPort = m_server->port();
    m_ctx->Database = m_db.get();
}

void TestAdvertAdmin::cleanup() {
    // The window was built from *m_ctx, so it is released before the context, then the prompter
    // and the server.
    m_admin.reset();
    m_ctx.reset();
    m_prompter.reset();
    m_server.reset();
}

TFrmAdvertMain *TestAdvertAdmin::open() {
    m_admin = std::make_unique<TFrmAdvertMain>(*m_ctx);
    // QTRY_VERIFY expands to a bare return on failure, which does not compile in a function
    // returning a pointer. The lambda gives it a void scope. Opening may take up to 30 seconds.
    [this] { QTRY_VERIFY_WITH_TIMEOUT(!m_admin->Busy(), 30000); }();
    return m_admin.get();
}

void TestAdvertAdmin::choosePicture(TFrmAdvertMain *admin) {
    // The queued name answers the open dialog that Button1 shows.
    m_prompter->fileNames.enqueue(m_picture);
    // The dialog starts in the program folder as the program resolves it, not where the
    // program file lies, and says what it is for.
    QTemporaryDir installed;
    SetInstallFolderForTesting(installed.path());
    admin->Button1->click();
    SetInstallFolderForTesting(QString());
    // Only the last prompt is checked, because earlier steps of a test may have shown others.
    QCOMPARE(m_prompter->shown.last().kind, QStringLiteral("open"));
    QCOMPARE(m_prompter->shown.last().text, installed.path());
    QCOMPARE(m_prompter->shown.last().title, QStringLiteral("选择图片"));
    QCOMPARE(admin->Edit1->text(), m_picture);
    QCOMPARE(admin->PictureName, QStringLiteral("new.jpg"));
}

void TestAdvertAdmin::selectNode(TFrmAdvertMain *admin, const QString &province, const QString &city) {
    const QList<QTreeWidgetItem *> provinces = admin->TreeView1->findItems(province, Qt::MatchExactly);
    QCOMPARE(provinces.size(), 1);
    QTreeWidgetItem *node = provinces.first();
    // With an empty city the loop does not run and the province node stays selected.
    // selectNode(admin, "广东", "深圳") instead ends on the 深圳 child. An unknown city also leaves the
    // province selected.
    for (int i = 0; !city.isEmpty() && i < provinces.first()->childCount(); ++i) {
        if (provinces.first()->child(i)->text(0) == city) {
            node = provinces.first()->child(i);
        }
    }
    admin->TreeView1->setCurrentItem(node);
}

void TestAdvertAdmin::openingListsFoldersAndTree() {
    TFrmAdvertMain *admin = open();
    QCOMPARE(admin->windowTitle(), QStringLiteral("广告管理"));
    QCOMPARE(admin->size(), QSize(527, 646));
    QCOMPARE(admin->TreeView1->topLevelItemCount(), 2);
    QCOMPARE(admin->TreeView1->topLevelItem(0)->text(0), QStringLiteral("北京"));
    QCOMPARE(admin->TreeView1->topLevelItem(1)->text(0), QStringLiteral("广东"));
    QCOMPARE(admin->TreeView1->topLevelItem(1)->childCount(), 2);
    QCOMPARE(itemsOf(admin->ListBox1), sorted({"r1.jpg", "区域一.jpg"}));
    QCOMPARE(itemsOf(admin->ListBox2), sorted({"all#p.jpg", "广东#p.jpg"}));
    QCOMPARE(itemsOf(admin->ListBox3), QStringList({"广州#c.jpg"}));
    QCOMPARE(itemsOf(admin->ListBox4), QStringList({"m.jpg"}));
    // A successful opening shows no prompt at all.
    QVERIFY(m_prompter->shown.isEmpty());
    // The screenshot is taken only when ND_SCREENSHOTS names a folder. The tree is expanded so the
    // cities show.
    if (qEnvironmentVariableIsSet("ND_SCREENSHOTS")) {
        admin->TreeView1->expandAll();
        admin->grab().save(qEnvironmentVariable("ND_SCREENSHOTS") + QStringLiteral("/advert_admin.png"));
    }
}

void TestAdvertAdmin::regionAndBannerAddDelete_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("before");
    // Each row pairs a list box with its add and delete buttons, its server folder and its
    // starting contents.
    QTest::newRow("region") << "ListBox1"
                            << "Button4"
                            << "Button3"
                            << "pic/region" << sorted({"r1.jpg", "区域一.jpg"});
    QTest::newRow("banner") << "ListBox4"
                            << "Button10"
                            << "Button9"
                            << "pic/magic" << QStringList{"m.jpg"};
}

void TestAdvertAdmin::regionAndBannerAddDelete() {
    QFETCH(QString, box);
    QFETCH(QString, add);
    QFETCH(QString, remove);
    QFETCH(QString, folder);
    QFETCH(QStringList, before);
    TFrmAdvertMain *admin = open();
    auto *list = admin->findChild<QListWidget *>(box);

    // A delete with no selection starts no transfer, so Busy() is already false without waiting.
    admin->findChild<QPushButton *>(remove)->click(); // nothing selected: nothing
    QVERIFY(!admin->Busy());

    choosePicture(admin);
    admin->findChild<QPushButton *>(add)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    // Information messages add up over the test, so the later check expects both success texts in
    // order.
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList{"上传成功!"});
    QCOMPARE(itemsOf(list), sorted(before + QStringList{"new.jpg"}));
    // Matching size shows the whole local file arrived under the chosen name.
    QCOMPARE(QFileInfo(m_server->path(folder + QStringLiteral("/new.jpg"))).size(), 20000);

    selectItem(list, QStringLiteral("new.jpg"));
    admin->findChild<QPushButton *>(remove)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList({"上传成功!", "删除成功!"}));
    QCOMPARE(itemsOf(list), before);
    // After the delete, both the list and the server folder are back to the seeded contents.
    QCOMPARE(m_server->files(folder), before);
}

void TestAdvertAdmin::indexedAdd_data() {
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pictures");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("listed");
    // An indexed add uploads the picture into the picture folder and writes an index entry. Adding
    // new.jpg with 广东 selected gives ppic/new.jpg and province/广东#new.jpg. The "all" buttons use
    // "all#" and need no node.
    QTest::newRow("province") << "广东"
                              << ""
                              << "Button6"
                              << "ListBox2"
                              << "pic/ppic"
                              << "pic/province" << sorted({"all#p.jpg", "广东#p.jpg", "广东#new.jpg"});
    QTest::newRow("all provinces") << ""
                                   << ""
                                   << "Button12"
                                   << "ListBox2"
                                   << "pic/ppic"
                                   << "pic/province" << sorted({"all#p.jpg", "广东#p.jpg", "all#new.jpg"});
    QTest::newRow("city") << "广东"
                          << "深圳"
                          << "Button8"
                          << "ListBox3"
                          << "pic/cpic"
                          << "pic/city" << sorted({"广州#c.jpg", "深圳#new.jpg"});
    QTest::newRow("all cities") << ""
                                << ""
                                << "Button13"
                                << "ListBox3"
                                << "pic/cpic"
                                << "pic/city" << sorted({"广州#c.jpg", "all#new.jpg"});
}

void TestAdvertAdmin::indexedAdd() {
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(QString, pictures);
    QFETCH(QString, index);
    QFETCH(QStringList, listed);
    TFrmAdvertMain *admin = open();
    choosePicture(admin);
    // The "all" rows leave the tree without a selection.
    if (!province.isEmpty()) {
        selectNode(admin, province, city);
    }
    admin->findChild<QPushButton *>(button)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    // Two success messages: one for the picture and one for its index entry.
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList({"上传成功!", "上传成功!"}));
    QVERIFY(m_server->files(pictures).contains(QStringLiteral("new.jpg")));
    QCOMPARE(m_server->files(index), listed);
    QCOMPARE(itemsOf(admin->findChild<QListWidget *>(box)), listed);
}

void TestAdvertAdmin::indexedAddNeedsMatchingNode_data() {
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("button");
    // A province add needs a province node and a city add needs a city node. A node of the other
    // level, or none, is refused.
    QTest::newRow("province add, city selected") << "广东"
                                                 << "深圳"
                                                 << "Button6";
    QTest::newRow("province add, nothing selected") << ""
                                                    << ""
                                                    << "Button6";
    QTest::newRow("city add, province selected") << "广东"
                                                 << ""
                                                 << "Button8";
}

void TestAdvertAdmin::indexedAddNeedsMatchingNode() {
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QString, button);
    TFrmAdvertMain *admin = open();
    choosePicture(admin);
    if (!province.isEmpty()) {
        selectNode(admin, province, city);
    }
    admin->findChild<QPushButton *>(button)->click();
    // Refused before any transfer: not busy right after the click, no message, and both picture
    // folders unchanged.
    QVERIFY(!admin->Busy());
    QVERIFY(m_prompter->texts(QStringLiteral("information")).isEmpty());
    QCOMPARE(m_server->files(QStringLiteral("pic/ppic")), QStringList{"p.jpg"});
    QCOMPARE(m_server->files(QStringLiteral("pic/cpic")), QStringList{"c.jpg"});
}

void TestAdvertAdmin::indexedDeleteKeepsSharedPicture_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("entries"); // deleted one after the other
    QTest::addColumn<QString>("pictures");
    QTest::addColumn<QStringList>("picturesAfter"); // picture folder after each delete
    // Deleting 广东#p.jpg keeps ppic/p.jpg, because all#p.jpg still names it. Deleting all#p.jpg
    // next removes it, leaving "". The second row deletes all#p.jpg first, and p.jpg stays for
    // 广东#p.jpg. The city row deletes the only entry for c.jpg.
    QTest::newRow("province: shared, then last")
        << "ListBox2"
        << "Button5" << QStringList({"广东#p.jpg", "all#p.jpg"}) << "pic/ppic" << QStringList({"p.jpg", ""});
    QTest::newRow("province: all# first")
        << "ListBox2"
        << "Button5" << QStringList({"all#p.jpg"}) << "pic/ppic" << QStringList({"p.jpg"});
    QTest::newRow("city: only entry") << "ListBox3"
                                      << "Button7" << QStringList({"广州#c.jpg"}) << "pic/cpic" << QStringList({""});
}

void TestAdvertAdmin::indexedDeleteKeepsSharedPicture() {
    QFETCH(QString, box);
    QFETCH(QString, button);
    QFETCH(QStringList, entries);
    QFETCH(QString, pictures);
    QFETCH(QStringList, picturesAfter);
    TFrmAdvertMain *admin = open();
    auto *list = admin->findChild<QListWidget *>(box);
    QStringList remaining = itemsOf(list);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        selectItem(list, entries.at(i));
        admin->findChild<QPushButton *>(button)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
        remaining.removeOne(entries.at(i));
        QCOMPARE(itemsOf(list), remaining);
        // Joined with commas, so an emptied folder compares equal to "".
        QCOMPARE(m_server->files(pictures).join(QLatin1Char(',')), picturesAfter.at(i));
        // Builds i + 1 copies of the success text: one per delete so far.
        QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList(i + 1, QStringLiteral("删除成功!")));
    }
}

void TestAdvertAdmin::loginPictureChangesNoList() {
    TFrmAdvertMain *admin = open();
    // Snapshot of all four lists before the upload, to show the login picture touches none of
    // them.
    const QStringList boxes[] = {itemsOf(admin->ListBox1), itemsOf(admin->ListBox2), itemsOf(admin->ListBox3),
                                 itemsOf(admin->ListBox4)};
    choosePicture(admin);
    admin->Button2->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList{"上传成功!"});
    // The remote name is always login.jpg here, whatever the local picture is called.
    QCOMPARE(m_server->files(QStringLiteral("pic/login")), QStringList{"login.jpg"});
    QCOMPARE(QFileInfo(m_server->path(QStringLiteral("pic/login/login.jpg"))).size(), 20000);
    QCOMPARE(itemsOf(admin->ListBox1), boxes[0]);
    QCOMPARE(itemsOf(admin->ListBox2), boxes[1]);
    QCOMPARE(itemsOf(admin->ListBox3), boxes[2]);
    QCOMPARE(itemsOf(admin->ListBox4), boxes[3]);
}

void TestAdvertAdmin::gbkNamesOnTheServer() {
    TFrmAdvertMain *admin = open();
    // A name that was on the server before lists as it reads and can be deleted.
    selectItem(admin->ListBox1, QStringLiteral("区域一.jpg"));
    admin->Button3->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList());
    QCOMPARE(m_server->files(QStringLiteral("pic/region")), QStringList{"r1.jpg"});
    QCOMPARE(itemsOf(admin->ListBox1), QStringList{"r1.jpg"});

    // A picture with a Chinese name lands under that name, and its index entry too.
    const QString local = m_data.filePath(QStringLiteral("广告图.jpg"));
    QVERIFY(QFile::copy(m_picture, local));
    m_prompter->fileNames.enqueue(local);
    admin->Button1->click();
    // Province only: the empty city keeps the province node current for Button6.
    selectNode(admin, QStringLiteral("广东"), QString());
    admin->Button6->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList());
    // The upload keeps the Chinese name on the server, in the picture folder and in the index
    // entry alike.
    QCOMPARE(m_server->files(QStringLiteral("pic/ppic")), sorted({"p.jpg", "广告图.jpg"}));
    QCOMPARE(m_server->files(QStringLiteral("pic/province")), sorted({"all#p.jpg", "广东#p.jpg", "广东#广告图.jpg"}));
    QCOMPARE(itemsOf(admin->ListBox2), sorted({"all#p.jpg", "广东#p.jpg", "广东#广告图.jpg"}));
    // Removes the copy so later tests see only the files made in initTestCase.
    QVERIFY(QFile::remove(local));
}

void TestAdvertAdmin::addWithoutPictureReportsFailure_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("province"); // tree node selected first, if any
    QTest::addColumn<QString>("city");
    QTest::newRow("login picture") << "Button2"
                                   << ""
                                   << "";
    QTest::newRow("region") << "Button4"
                            << ""
                            << "";
    QTest::newRow("province") << "Button6"
                              << "广东"
                              << "";
    QTest::newRow("all provinces") << "Button12"
                                   << ""
                                   << "";
    QTest::newRow("city") << "Button8"
                          << "广东"
                          << "广州";
    QTest::newRow("all cities") << "Button13"
                                << ""
                                << "";
    QTest::newRow("banner") << "Button10"
                            << ""
                            << "";
}

// Nothing chosen and nothing typed: the upload is tried and its failure reported.
void TestAdvertAdmin::addWithoutPictureReportsFailure() {
    QFETCH(QString, button);
    QFETCH(QString, province);
    QFETCH(QString, city);
    TFrmAdvertMain *admin = open();
    if (!province.isEmpty()) {
        selectNode(admin, province, city);
    }
    admin->findChild<QPushButton *>(button)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    // Exactly one error and no success. Every seeded folder keeps its contents, and pic/login
    // stays empty.
    QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList());
    QCOMPARE(m_server->files(QStringLiteral("pic/login")), QStringList());
    QCOMPARE(m_server->files(QStringLiteral("pic/region")), sorted({"r1.jpg", "区域一.jpg"}));
    QCOMPARE(m_server->files(QStringLiteral("pic/ppic")), QStringList{"p.jpg"});
    QCOMPARE(m_server->files(QStringLiteral("pic/magic")), QStringList{"m.jpg"});
}

// The file sent is the path Edit1 holds, typed or chosen; the remote name is the
// chosen picture's.
void TestAdvertAdmin::typedPathIsSent() {
    TFrmAdvertMain *admin = open();
    const QString typed = m_data.filePath(QStringLiteral("typed.jpg"));
    QFile file(typed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 't'));
    file.close();
    // With no picture chosen, the typed path alone is sent.
    admin->Edit1->setText(typed);
    admin->Button2->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList{"上传成功!"});
    QCOMPARE(QFileInfo(m_server->path(QStringLiteral("pic/login/login.jpg"))).size(), 1234);

    // choosePicture sets PictureName to new.jpg. Retyping Edit1 afterwards changes only which file
    // is read. The banner then lands as new.jpg with the 1234 bytes of typed.jpg.
    choosePicture(admin);
    admin->Edit1->setText(typed);
    admin->Button10->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    QCOMPARE(QFileInfo(m_server->path(QStringLiteral("pic/magic/new.jpg"))).size(), 1234);
    QVERIFY(itemsOf(admin->ListBox4).contains(QStringLiteral("new.jpg")));
    QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList());
}

void TestAdvertAdmin::failureStopsTheOperation() {
    TFrmAdvertMain *admin = open();
    const QStringList shown = itemsOf(admin->ListBox2);
    // The index folder is gone: the picture goes up, the index entry fails.
    QDir(m_server->path(QStringLiteral("pic/province"))).removeRecursively();
    choosePicture(admin);
    selectNode(admin, QStringLiteral("广东"), QString());
    admin->Button6->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    QCOMPARE(m_prompter->texts(QStringLiteral("information")), QStringList{"上传成功!"});
    const QStringList errors = m_prompter->texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    // The error text is the server's reply, starting with its 550 code.
    QVERIFY2(errors.first().startsWith(QLatin1String("550 ")), qPrintable(errors.first()));
    QVERIFY(m_server->files(QStringLiteral("pic/ppic")).contains(QStringLiteral("new.jpg")));
    // The list is not refreshed with an entry that failed.
    QCOMPARE(itemsOf(admin->ListBox2), shown);

    // The window goes on working after the failure.
    admin->Button10->click();
    QTRY_VERIFY_WITH_TIMEOUT(!admin->Busy(), 30000);
    QVERIFY(itemsOf(admin->ListBox4).contains(QStringLiteral("new.jpg")));
}

void TestAdvertAdmin::wrongPasswordShowsServerReply() {
    // A wrong password makes the login during opening fail.
    m_ctx->FtpPassword = QStringLiteral("wrong");
    TFrmAdvertMain *admin = open();
    const QStringList errors = m_prompter->texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1); // the opening stops at its first failure
    // The server's 530 reply reaches the user as the error text.
    QVERIFY2(errors.first().startsWith(QLatin1String("530 ")), qPrintable(errors.first()));
    // No list is filled once the login has failed.
    QCOMPARE(admin->ListBox1->count() + admin->ListBox2->count() + admin->ListBox3->count() + admin->ListBox4->count(),
             0);
}

QTEST_MAIN(TestAdvertAdmin)
#include "test_advert_admin.moc"
