/*
 * Drives the region picker, the manual entry dialog and the segment grid of a RetrievalRig with
 * simulated clicks, keys and events, then checks the resulting segment list, prompts and labels.
 * The rig gives each test a loopback HTTP server with settable routes and a record of requested
 * paths. It also gives a scripted prompter that records dialogs and messages and answers them from
 * queues, and the check page whose List and StringGrid1 hold the segments. The static helpers
 * click tree and list items at their on-screen centres so the views' own handlers run, while fill
 * loads the list directly. Each _data slot feeds its paired slot through QFETCH.
 */
#include "retrieval_rig.h"

#include "common/web_panel.h"
#include "storage/program_folder.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

// Collecting segments: the region picker, the manual entry dialog, segment files, and
// deleting from the list.
class TestSegmentSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pickerListsCityAndAddsOnDoubleClick();
    void pickerStopsAtTheLimit();
    void pickerHandsSegmentsToGenerator();
    void manualEntry_data();
    void manualEntry();
    void manualRangeStopsAtTheLimit();
    void segmentFile();
    void deleting();
    void hoverPictures_data();
    void hoverPictures();
    void dragControls_data();
    void dragControls();
    void onlyTheCityPageIsFlattened();

private:
    static void click(QTreeWidget *tree, const QString &province, const QString &city = {});
    static void doubleClick(QListWidget *list, const QString &segment);
    static void fill(RetrievalRig &rig, int count, int first = 1500000);
};

// When the city is not found among the children, the province item itself is clicked. Expanding
// first gives the child rows a rect to click.
void TestSegmentSelection::click(QTreeWidget *tree, const QString &province, const QString &city) {
    QTreeWidgetItem *item = tree->findItems(province, Qt::MatchExactly).value(0);
    if (item && !city.isEmpty()) {
        item->setExpanded(true);
        for (int k = 0; k < item->childCount(); ++k) {
            if (item->child(k)->text(0) == city) {
                item = item->child(k);
            }
        }
    }
    // A failing QVERIFY returns from this helper only, so the calling test goes on after recording
    // the failure.
    QVERIFY(item);
    // Scrolling first makes the visual rect valid as a click point.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

void TestSegmentSelection::doubleClick(QListWidget *list, const QString &segment) {
    // Entries carry a caption after the segment, such as 1390200(广东移动), so a prefix match finds
    // them by segment alone.
    QListWidgetItem *item = list->findItems(segment, Qt::MatchStartsWith).value(0);
    QVERIFY(item);
    const QPoint at = list->visualItemRect(item).center();
    // The single click makes the item current before the double-click arrives.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Appends count consecutive numbers from first straight to the list, skipping the dialogs. The
// default of 1500000 keeps them apart from the 139 segments the tests add.
void TestSegmentSelection::fill(RetrievalRig &rig, int count, int first) {
    for (int i = 0; i < count; ++i) {
        rig.check->List.AppendSegmentRow(QString::number(first + i));
    }
}

void TestSegmentSelection::pickerListsCityAndAddsOnDoubleClick() {
    RetrievalRig rig;
    rig.http.routes.insert("/Zunta/region.jsp", {200, "<html><body>region</body></html>"});
    TFrmSection *s = rig.section;
    rig.check->List.AppendSegmentRow(QStringLiteral("1390201"));
    // The scripted answer only shows the picker and reports it accepted, so the test keeps driving
    // the open picker after the click returns.
    rig.prompter.dialogs.enqueue([s](QDialog *) {
        s->show();
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(rig.check->FuncBtn1->hit(), Qt::LeftButton);
    QCOMPARE(rig.prompter.texts(QStringLiteral("dialog")), QStringList{"FrmSection"});
    QCOMPARE(s->PickMode, 0);
    // The count line starts at one because 1390201 is listed beforehand.
    QCOMPARE(s->LabCnt->text(), QStringLiteral("已选择1个号段"));
    QVERIFY(!s->LabCnt->isHidden());
    // Waits up to 20 seconds for the loopback server to see the region page request.
    QVERIFY(QTest::qWaitFor([&] { return rig.http.requested.contains("/Zunta/region.jsp"); }, 20000));

    click(s->TreeView1, QStringLiteral("广东"), QStringLiteral("广州"));
    QStringList captions;
    for (int i = 0; i < s->ListView1->count(); ++i) {
        captions << s->ListView1->item(i)->text();
    }
    // A listed segment such as 1390201 still appears among the city's captions; only the
    // double-click decides whether it is added.
    QCOMPARE(captions, (QStringList{"1390200(广东移动)", "1390201(广东移动)"}));
    // A city click moves the region page off-screen rather than hiding it, and the city page then
    // loads with the city in its query.
    QCOMPARE(s->RegionWeb->pos(), QPoint(10000, 10000));
    QVERIFY(QTest::qWaitFor([&] { return s->CityWeb->view()->url().path() == QStringLiteral("/Zunta/city.jsp"); }, 20000));
    QCOMPARE(s->CityWeb->view()->url().query(QUrl::FullyDecoded), QStringLiteral("city=广州"));

    doubleClick(s->ListView1, QStringLiteral("1390200"));
    QCOMPARE(rig.segments(), (QStringList{"1390201", "1390200"}));
    QCOMPARE(s->LabResult->text(), QStringLiteral("成功添加号码段：1390200(广东移动)"));
    QCOMPARE(s->LabCnt->text(), QStringLiteral("已选择2个号段"));
    // A segment already listed changes nothing, not even the result line.
    doubleClick(s->ListView1, QStringLiteral("1390201"));
    QCOMPARE(rig.segments(), (QStringList{"1390201", "1390200"}));
    QCOMPARE(s->LabResult->text(), QStringLiteral("成功添加号码段：1390200(广东移动)"));

    // The province page covers the list again.
    click(s->TreeView1, QStringLiteral("广东"));
    // Clicking the province alone puts the region page back at 178,44 and loads the province page
    // in it.
    QCOMPARE(s->RegionWeb->pos(), QPoint(178, 44));
    QVERIFY(
        QTest::qWaitFor([&] { return s->RegionWeb->view()->url().path() == QStringLiteral("/Zunta/province.jsp"); }));
}

// With one free place, 1390200 fills the list to the limit of 100 that the count line shows.
// 1390201 is then refused with a note in the result line and no information box. The grid keeps
// the limit in data rows plus two.
void TestSegmentSelection::pickerStopsAtTheLimit() {
    RetrievalRig rig;
    TFrmSection *s = rig.section;
    fill(rig, SegmentLimit - 1);
    s->show();
    click(s->TreeView1, QStringLiteral("广东"), QStringLiteral("广州"));
    doubleClick(s->ListView1, QStringLiteral("1390200"));
    QCOMPARE(rig.check->List.Count(), SegmentLimit);
    QCOMPARE(s->LabCnt->text(), QStringLiteral("已选择100个号段"));
    doubleClick(s->ListView1, QStringLiteral("1390201"));
    QCOMPARE(rig.check->List.Count(), SegmentLimit);
    QCOMPARE(rig.check->StringGrid1->rowCount(), SegmentLimit + 2);
    QCOMPARE(s->LabResult->text(), QStringLiteral("号码段数量已超出限制数100"));
    QVERIFY(rig.prompter.texts(QStringLiteral("information")).isEmpty());
}

// In PickMode 1 the count line is hidden and the generator callbacks replace the check list. A
// segment they already hold is skipped without touching the result line, and a new one is handed
// over, leaving the check list empty.
void TestSegmentSelection::pickerHandsSegmentsToGenerator() {
    RetrievalRig rig;
    TFrmSection *s = rig.section;
    QStringList memo{QStringLiteral("1390201")};
    // memo is captured by reference, so the callbacks and the assertions share one list.
    s->GeneratorHasSegment = [&memo](const QString &segment) { return memo.contains(segment); };
    s->GeneratorAddSegment = [&memo](QString segment) { memo << segment; };
    s->PickMode = 1;
    s->show();
    QVERIFY(s->LabCnt->isHidden());
    click(s->TreeView1, QStringLiteral("广东"), QStringLiteral("广州"));
    doubleClick(s->ListView1, QStringLiteral("1390201"));
    QCOMPARE(s->LabResult->text(), QString());
    doubleClick(s->ListView1, QStringLiteral("1390200"));
    QCOMPARE(memo, (QStringList{"1390201", "1390200"}));
    QCOMPARE(s->LabResult->text(), QStringLiteral("成功添加号码段：1390200(广东移动)"));
    QVERIFY(rig.segments().isEmpty());
}

// A range adds each missing segment in order after those already listed. A downward range adds
// nothing and says nothing, and a six-character first or last value brings the 7-digit message
// instead.
void TestSegmentSelection::manualEntry_data() {
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("range");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("message");
    QTest::newRow("single") << QStringList{} << false << "1390000"
                            << "" << QStringList{"1390000"} << "";
    QTest::newRow("single already listed") << QStringList{"1390000"} << false << "1390000"
                                           << "" << QStringList{"1390000"} << "";
    QTest::newRow("leading zero stored as typed") << QStringList{} << false << "0139000"
                                                  << "" << QStringList{"0139000"} << "";
    QTest::newRow("six characters") << QStringList{} << false << "139000"
                                    << "" << QStringList{} << "号段必须为7位数!";
    QTest::newRow("range end of six characters") << QStringList{} << true << "1390000"
                                                 << "139001" << QStringList{} << "号段必须为7位数!";
    QTest::newRow("range of ten with one listed")
        << QStringList{"1390004"} << true << "1390000"
        << "1390009" << QStringList{"1390004", "1390000", "1390001", "1390002", "1390003",
                                    "1390005", "1390006", "1390007", "1390008", "1390009"}
        << "";
    QTest::newRow("range downwards") << QStringList{} << true << "1390009"
                                     << "1390000" << QStringList{} << "";
}

void TestSegmentSelection::manualEntry() {
    QFETCH(QStringList, listed);
    QFETCH(bool, range);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, after);
    QFETCH(QString, message);
    RetrievalRig rig;
    for (const QString &segment : listed) {
        rig.check->List.AppendSegmentRow(segment);
    }
    TFrmManual *m = rig.manual;
    m->show();
    // Clicking rather than setting the radio button checks that range mode enables the second edit
    // and single mode disables it.
    QTest::mouseClick(range ? m->XP_RadioBox2 : m->XP_RadioBox1, Qt::LeftButton);
    QCOMPARE(m->Edit2->isEnabled(), range);
    QTest::keyClicks(m->Edit1, first + QStringLiteral("x-"));
    QTest::keyClicks(m->Edit2, last);
    QCOMPARE(m->Edit1->text(), first); // only digits get in
    QTest::mouseClick(m->AddButton->hit(), Qt::LeftButton);
    QCOMPARE(rig.segments(), after);
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")),
             message.isEmpty() ? QStringList{} : QStringList{message});
    // Row 0 is the header, so data rows start at 1 and the first column numbers them from 1.
    for (int row = 1; row <= after.size(); ++row) {
        QCOMPARE(rig.check->StringGrid1->item(row, 0)->text(), QString::number(row));
    }
    // Two rows beyond the data: the header and the trailing empty row.
    QCOMPARE(rig.check->StringGrid1->rowCount(), after.size() + 2);
}

// Two free places take only 1390000 and 1390001 of the ten-segment range, and one information
// message covers all the rest.
void TestSegmentSelection::manualRangeStopsAtTheLimit() {
    RetrievalRig rig;
    fill(rig, SegmentLimit - 2);
    TFrmManual *m = rig.manual;
    m->XP_RadioBox2->setChecked(true);
    m->Edit1->setText(QStringLiteral("1390000"));
    m->Edit2->setText(QStringLiteral("1390009"));
    // LabAddClick is called directly, so mode and edits are set without events.
    m->LabAddClick();
    QCOMPARE(rig.check->List.Count(), SegmentLimit);
    QCOMPARE(rig.segments().mid(SegmentLimit - 2), (QStringList{"1390000", "1390001"}));
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")), QStringList{"号段数量已超过限制!"});
    // The single way refuses the 101st as well.
    m->XP_RadioBox1->setChecked(true);
    m->Edit1->setText(QStringLiteral("1390005"));
    m->LabAddClick();
    QCOMPARE(rig.check->List.Count(), SegmentLimit);
    QCOMPARE(rig.prompter.texts(QStringLiteral("information")).size(), 2);
}

void TestSegmentSelection::segmentFile() {
    RetrievalRig rig;
    const QString name = rig.path(QStringLiteral("segments.txt"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Worked through the rules below: 139000 is short, ' 1390001' is eight characters with its
    // space, and the second 1390000 repeats. 1390003 comes after the bad line, leaving 1390000 and
    // 1390002.
    file.write("1390000\r\n139000\r\n 1390001\n1390002\r1390000\r\n13a0000\r\n1390003\r\n");
    file.close();
    rig.prompter.fileNames.enqueue(name);
    // The dialog starts in the program folder as the program resolves it, not where the
    // program file lies.
    QTemporaryDir installed;
    // The folder override is cleared right after the click so it cannot leak into later rigs.
    SetInstallFolderForTesting(installed.path());
    rig.manual->LabMemoClick();
    SetInstallFolderForTesting(QString());
    QCOMPARE(rig.prompter.texts(QStringLiteral("open")), QStringList{installed.path()});
    QCOMPARE(rig.prompter.titles(QStringLiteral("open")), QStringList{"打开号段文件"});
    // Only 7-character lines count; a repeated one is skipped; a line that is not a
    // number stops the import and keeps what came before it.
    QCOMPARE(rig.segments(), (QStringList{"1390000", "1390002"}));
    // The failing line is reported through the error prompt in the integer conversion's wording.
    QCOMPARE(rig.prompter.texts(QStringLiteral("error")), QStringList{"'13a0000' is not a valid integer value"});

    // A full list shows the message for every further new line, repeats included.
    RetrievalRig full;
    // Three lines pass the length check before the bad one: 1390000, 1390002 and the repeated
    // 1390000. That gives three messages.
    fill(full, SegmentLimit);
    full.prompter.fileNames.enqueue(name);
    full.manual->LabMemoClick();
    QCOMPARE(full.prompter.texts(QStringLiteral("information")),
             (QStringList{"号段数量已超过限制!", "号段数量已超过限制!", "号段数量已超过限制!"}));
    QCOMPARE(full.check->List.Count(), SegmentLimit);

    // A phone book gives the segments of its numbers, each once.
    const QString book = rig.path(QStringLiteral("contacts.vcf"));
    QFile cards(book);
    QVERIFY(cards.open(QIODevice::WriteOnly));
    // Dashes are dropped and the first seven digits taken: 139-0000-1234 and 13900001111 both give
    // 1390000, added once, and 13900045678 gives 1390004.
    cards.write("BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=CELL:139-0000-1234\r\nTEL:13900045678\r\n"
                "TEL:13900001111\r\nEND:VCARD\r\n");
    cards.close();
    RetrievalRig fromBook;
    fromBook.prompter.fileNames.enqueue(book);
    fromBook.manual->LabMemoClick();
    QCOMPARE(fromBook.segments(), (QStringList{"1390000", "1390004"}));
}

void TestSegmentSelection::deleting() {
    RetrievalRig rig;
    SegmentList &list = rig.check->List;
    QTableWidget *grid = rig.check->StringGrid1;
    // A string grid always has a selected row: the first one when the list is first
    // filled, drawn yellow, and "删除所选" takes it without any click on the grid.
    fill(rig, 2, 1390001);
    QCOMPARE(grid->currentRow(), 1);
    // visualRect is in viewport coordinates, so the sample point three pixels inside the cell is
    // mapped onto the grid's grab.
    const QImage shot = grid->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    QCOMPARE(shot.pixelColor(grid->viewport()->mapTo(grid, cell.topLeft() + QPoint(3, 3))), QColor(Qt::yellow));
    QTest::mouseClick(rig.check->DeleteButton->hit(), Qt::LeftButton);
    QCOMPARE(rig.segments(), QStringList{"1390002"});
    list.LabDeleteAllClick();
    fill(rig, 2, 1390001);
    // Called without any click after refilling: the refill selected row 1 again, so 1390001 goes.
    list.LabDeleteClick();
    QCOMPARE(rig.segments(), QStringList{"1390002"});

    list.LabDeleteAllClick();
    QCOMPARE(grid->rowCount(), 2);
    fill(rig, 3, 1390001);
    // Deleting the middle segment renumbers the rows after it, so row 2 now reads 2.
    grid->setCurrentCell(2, 1);
    QTest::mouseClick(rig.check->DeleteButton->hit(), Qt::LeftButton);
    QCOMPARE(rig.segments(), (QStringList{"1390001", "1390003"}));
    QCOMPARE(grid->item(2, 0)->text(), QStringLiteral("2"));
    QCOMPARE(grid->rowCount(), 4);
    // With the trailing empty row selected the last segment goes.
    grid->setCurrentCell(3, 1);
    list.LabDeleteClick();
    QCOMPARE(rig.segments(), QStringList{"1390001"});
    QTest::mouseClick(rig.check->DeleteAllButton->hit(), Qt::LeftButton);
    // Clearing leaves only the header and the trailing empty row.
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY(rig.segments().isEmpty());
}

void TestSegmentSelection::hoverPictures_data() {
    QTest::addColumn<QString>("target"); // the label the mouse moves over
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<bool>("latched");
    QTest::newRow("function button 1, hit label") << "LabFuncBtn1"
                                                  << "ImgFuncBtn1"
                                                  << "btn1" << true;
    QTest::newRow("function button 2, caption") << "CapFuncBtn2"
                                                << "ImgFuncBtn2"
                                                << "btn2" << true;
    QTest::newRow("function button 3, second caption") << "SubFuncBtn3"
                                                       << "ImgFuncBtn3"
                                                       << "btn3" << true;
    QTest::newRow("extraction start, hit label") << "Label23"
                                                 << "Image10"
                                                 << "btn1" << false;
    QTest::newRow("extraction start, caption") << "Label20"
                                               << "Image10"
                                               << "btn1" << false;
}

// The shown picture is read from the skinPicture property rather than compared as an image.
void TestSegmentSelection::hoverPictures() {
    QFETCH(QString, target);
    QFETCH(QString, image);
    QFETCH(QString, stem);
    QFETCH(bool, latched);
    RetrievalRig rig;
    auto *label = rig.frame->findChild<QLabel *>(target);
    auto *picture = rig.frame->findChild<QLabel *>(image);
    QVERIFY(label && picture);
    auto shown = [picture] { return picture->property("skinPicture").toString(); };
    // Events go straight to the label, so the pointer never moves and no window has to be shown.
    auto send = [label](QEvent::Type type) {
        if (type == QEvent::MouseMove) {
            QMouseEvent move(type, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(label, &move);
        } else {
            QEvent event(type);
            QCoreApplication::sendEvent(label, &event);
        }
    };
    QCOMPARE(shown(), stem + QStringLiteral("_normal.jpg"));
    send(QEvent::Enter);
    send(QEvent::MouseMove);
    QCOMPARE(shown(), stem + QStringLiteral("_over.jpg"));
    // A latched button loads its picture once per entry, the start button on every move.
    picture->setProperty("skinPicture", QStringLiteral("marker"));
    send(QEvent::MouseMove);
    QCOMPARE(shown(), latched ? QStringLiteral("marker") : stem + QStringLiteral("_over.jpg"));
    // Leaving restores the normal picture and clears the latch, so a fresh entry shows the hover
    // picture again.
    send(QEvent::Leave);
    QCOMPARE(shown(), stem + QStringLiteral("_normal.jpg"));
    send(QEvent::Enter);
    send(QEvent::MouseMove);
    QCOMPARE(shown(), stem + QStringLiteral("_over.jpg"));
}

// Rows pair a dialog with one of its labels and whether dragging that label moves the dialog.
void TestSegmentSelection::dragControls_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("moves");
    QTest::newRow("picker background") << "FrmSection"
                                       << "ImgForm" << true;
    QTest::newRow("picker title") << "FrmSection"
                                  << "Label1" << false;
    QTest::newRow("picker hint") << "FrmSection"
                                 << "Label2" << false;
    QTest::newRow("manual entry background") << "FrmManual"
                                             << "ImgForm" << false;
}

// Of the two segment dialogs only the region picker moves, and only by its background.
void TestSegmentSelection::dragControls() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(bool, moves);
    RetrievalRig rig;
    QWidget *dialog = window == QLatin1String("FrmSection") ? static_cast<QWidget *>(rig.section)
                                                            : static_cast<QWidget *>(rig.manual);
    auto *target = dialog->findChild<QLabel *>(control);
    QVERIFY(target);
    dialog->show();
    // Moving first gives a known start, since the window system can place a shown window anywhere.
    dialog->move(50, 50);
    const QPoint start = dialog->pos();
    // A press at 10,10 and a move to 40,25 with the left button held give the 30,15 offset that a
    // moving dialog must follow.
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 25), target->mapToGlobal(QPointF(40, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(40, 25));
    QCOMPARE(dialog->pos(), moves ? start + QPoint(30, 15) : start);
    dialog->hide();
}

// The city view is flattened; the region and province pages keep their own scroll bars.
void TestSegmentSelection::onlyTheCityPageIsFlattened() {
    RetrievalRig rig;
    // A 3000-pixel page overflows both views, and both panels report flattened with true. So the
    // difference shows only in the page styles read back: the city page gets overflow hidden and a
    // 0px body margin, while the region page keeps its own 8px margin.
    const QByteArray tall = "<html><body style='margin:8px'><div style='height:3000px'>x</div></body></html>";
    LoopbackHttp::Route page{200, tall};
    page.contentType = "text/html; charset=utf-8";
    rig.http.routes.insert("/Zunta/region.jsp", page);
    // The city route key carries the query with the city percent-encoded as UTF-8.
    rig.http.routes.insert("/Zunta/city.jsp?city=" + QUrl::toPercentEncoding(QStringLiteral("广州")), page);
    TFrmSection *s = rig.section;
    // Spies are attached before the picker opens so no early flattened signal is missed.
    QSignalSpy region(s->RegionWeb, &WebPanel::flattened);
    QSignalSpy city(s->CityWeb, &WebPanel::flattened);
    rig.prompter.dialogs.enqueue([s](QDialog *) {
        s->show();
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(rig.check->FuncBtn1->hit(), Qt::LeftButton);
    click(s->TreeView1, QStringLiteral("广东"), QStringLiteral("广州"));
    QVERIFY(QTest::qWaitFor([&] { return !region.isEmpty() && !city.isEmpty(); }, 30000));
    QCOMPARE(region.first().first().toBool(), true);
    QCOMPARE(city.first().first().toBool(), true);
    // runJavaScript answers asynchronously, so look waits up to 10 seconds for the callback and
    // returns 'no answer' when none comes.
    auto look = [](WebPanel *panel) {
        QString result;
        bool done = false;
        panel->view()->page()->runJavaScript(
            QStringLiteral("document.documentElement.style.overflow + '|' + document.body.style.margin"),
            [&](const QVariant &v) {
                result = v.toString();
                done = true;
            });
        return QTest::qWaitFor([&] { return done; }, 10000) ? result : QStringLiteral("no answer");
    };
    QCOMPARE(look(s->RegionWeb), QStringLiteral("|8px"));
    QCOMPARE(look(s->CityWeb), QStringLiteral("hidden|0px"));
}

// QTEST_MAIN makes the QApplication that the widgets and web views need.
QTEST_MAIN(TestSegmentSelection)
#include "test_segment_selection.moc"
