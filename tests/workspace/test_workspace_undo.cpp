// Undo, redo and "取消" of the workspace's list operations, driven through the page's
// own handlers and dialogs: every operation that changes the list can be taken back
// byte for byte, and every long one can be stopped midway without changing the list.
#include "scripted_prompter.h"

#include "shell/main_context.h"
#include "storage/location_db.h"
#include "widgets/mouse_up_check_box.h"
#include "workspace/frm_addition.h"
#include "workspace/frm_generate.h"
#include "workspace/frm_magic_add.h"
#include "workspace/frm_remain.h"
#include "workspace/location_analysis_action.h"
#include "workspace/workspace_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <new>

namespace {

// A list of today's numbers with what the cleaning tools take away: copies, entries
// that are no mobile numbers, numbers written with a country code and dashes. Long
// enough (300,000 entries) for every operation to report progress midway.
NumberList MixedList() {
    NumberList list;
    static const char *const prefixes[] = {"138", "166", "177", "199", "192", "150", "186", "173"};
    quint32 state = 12345;
    for (int i = 0; i < 300000; ++i) {
        state = state * 1103515245u + 12345u;
        const QByteArray number =
            QByteArray(prefixes[(state >> 8) % 8]) + QByteArray::number(10000000 + (state >> 4) % 90000000);
        if (i % 10 == 9) {
            list.append(list.at(i - 1).toByteArray()); // a copy of the one before
        } else if (i % 13 == 0) {
            list.append(QByteArray("0755-") + QByteArray::number(i)); // a fixed line
        } else if (i % 17 == 0) {
            list.append("+86 " + number.left(3) + "-" + number.mid(3, 4) + "-" + number.mid(7));
        } else {
            list.append(number);
        }
    }
    return list;
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray FileOf(const NumberList &list, qint64 from, qint64 to) {
    QByteArray bytes;
    for (qint64 i = from; i < to; ++i) {
        bytes += list.at(i).toByteArray() + "\r\n";
    }
    return bytes;
}

// A workspace page on a bare panel, as the main window holds it, with a list, a
// number file to import and a phone book.
struct Workspace {
    Workspace() {
        panel.resize(781, 430);
        page = std::make_unique<WorkspacePage>(ctx, &panel);
        page->ShuffleState = [] { return 4711u; };
        const NumberList mixed = MixedList();
        page->Numbers = mixed; // a copy holds no spare capacity
        importFile = dir.filePath(QStringLiteral("more.txt"));
        WriteBytes(importFile, FileOf(page->Numbers, 0, 250000)); // big: read in many blocks
        bookFile = dir.filePath(QStringLiteral("book.txt"));
        WriteBytes(bookFile, FileOf(page->Numbers, 1000, 2000));
    }
    // The status text whole: a long one shows shortened, whole in its tip.
    QString Status() const {
        const QLabel *label = page->LabListViewReadCnt;
        return label->toolTip().isEmpty() ? label->text() : label->toolTip();
    }

    ScriptedPrompter prompter; // unqueued questions answer No: removed entries are not saved
    MainContext ctx;
    QWidget panel;
    std::unique_ptr<WorkspacePage> page;
    QTemporaryDir dir;
    QString importFile;
    QString bookFile;
};

struct Operation {
    const char *name;
    QString undoName; // what the status line names
    std::function<void(Workspace &)> run;
};

void RunAddition(Workspace &ws, MouseUpCheckBox *TFrmAddition::*box, const QString &text) {
    TFrmAddition addition(*ws.page);
    addition.show();
    (addition.*box)->setChecked(true);
    addition.FirstRadio->setChecked(true);
    addition.Edit1->setText(text);
    addition.ComboBox1->setCurrentText(text);
    addition.LabAdditionClick();
}

void RunRemain(Workspace &ws, bool keep) {
    TFrmRemain remain(*ws.page);
    remain.show();
    (keep ? remain.CheckBox1 : remain.CheckBox3)->setChecked(true);
    remain.FirstRadio->setChecked(true);
    remain.Edit1->setText(QStringLiteral("13"));
    remain.LabRemainClick();
}

// Every operation that changes the list.
const QList<Operation> &Operations() {
    static const QList<Operation> operations = {
        {"import", QStringLiteral("导入"),
         [](Workspace &ws) {
             ws.prompter.fileLists.enqueue({ws.importFile});
             ws.page->LabMagicOpenClick();
         }},
        {"add", QStringLiteral("增加号码"),
         [](Workspace &ws) {
             TFrmMagicAdd add(*ws.page);
             add.RadSingle->setChecked(true);
             add.Edit1->setText(QStringLiteral("19912345678"));
             add.LabAddClick();
         }},
        {"delete", QStringLiteral("删除号码"),
         [](Workspace &ws) {
             ws.page->ShowListPage();
             ws.page->ListView1->setCurrentRow(5);
             ws.page->N2Click();
         }},
        {"clear", QStringLiteral("清空"), [](Workspace &ws) { ws.page->LabMagicLastClick(); }},
        {"sort", QStringLiteral("排序"), [](Workspace &ws) { ws.page->LabMagicSortClick(); }},
        {"shuffle", QStringLiteral("乱序"), [](Workspace &ws) { ws.page->LabMagicLuanClick(); }},
        {"dedupe", QStringLiteral("去重复号"), [](Workspace &ws) { ws.page->LabMagicDoubleClick(); }},
        {"phone-book filter", QStringLiteral("号码本过滤"),
         [](Workspace &ws) {
             ws.prompter.fileLists.enqueue({ws.bookFile});
             ws.page->LabMagicFilterClick();
         }},
        {"non-mobile", QStringLiteral("去非手机号"), [](Workspace &ws) { ws.page->LabNotNumberClick(); }},
        {"keep digits", QStringLiteral("保留首数为13"), [](Workspace &ws) { RunRemain(ws, true); }},
        {"drop digits", QStringLiteral("滤除首数为13"), [](Workspace &ws) { RunRemain(ws, false); }},
        {"add prefix", QStringLiteral("添加前缀为86"),
         [](Workspace &ws) { RunAddition(ws, &TFrmAddition::CheckBox1, QStringLiteral("86")); }},
        {"delete prefix", QStringLiteral("删除前缀为1"),
         [](Workspace &ws) { RunAddition(ws, &TFrmAddition::CheckBox3, QStringLiteral("1")); }},
        {"keep first", QStringLiteral("保留前7位"),
         [](Workspace &ws) { RunAddition(ws, &TFrmAddition::CheckBox2, QStringLiteral("7")); }},
        {"generate", QStringLiteral("生成号码"),
         [](Workspace &ws) {
             TFrmGenerate generate(*ws.page);
             generate.show();
             generate.MemNumber->setPlainText(QStringLiteral("1390000\n1660001\n1990002"));
             generate.EdtCnt->setText(QStringLiteral("500"));
             generate.LabGenerateClick();
         }},
        {"clean-up", QStringLiteral("规范号码"), [](Workspace &ws) { ws.page->N3Click(); }},
    };
    return operations;
}

const Operation &OperationNamed(const char *name) {
    for (const Operation &op : Operations()) {
        if (qstrcmp(op.name, name) == 0) {
            return op;
        }
    }
    qFatal("no operation %s", name);
}

void AddOperationRows(bool longOnly) {
    QTest::addColumn<int>("index");
    for (int i = 0; i < Operations().size(); ++i) {
        const QString name = QString::fromLatin1(Operations()[i].name);
        // Adding one number, deleting one and clearing are instant: nothing to stop.
        if (longOnly && (name == QLatin1String("add") || name == QLatin1String("delete") ||
                         name == QLatin1String("clear"))) {
            continue;
        }
        QTest::newRow(Operations()[i].name) << i;
    }
}

// At the work's first progress report midway (not at its start or end) the worker waits
// until "取消" has been clicked on the window's thread; `midway` tells that it happened.
void ClickCancelMidway(Workspace &ws, bool &midway) {
    ws.page->ProgressObserver = [&ws, &midway](qint64 done, qint64 total) {
        if (!midway && done > 0 && done < total) {
            midway = true;
            QMetaObject::invokeMethod(
                ws.page->CancelButton, [&ws] { QTest::mouseClick(ws.page->CancelButton->hit(), Qt::LeftButton); },
                Qt::BlockingQueuedConnection);
        }
    };
}

} // namespace

class TestWorkspaceUndo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoAndRedoEachOperation_data() { AddOperationRows(false); }
    void undoAndRedoEachOperation();
    void threeStepsBackAndNoFurther();
    void shortcutsAndMenu();
    void oldStepsDroppedForMemoryAreSaid();
    void cancelLeavesListAsItWas_data() { AddOperationRows(true); }
    void cancelLeavesListAsItWas();
    void cancelledSaveLeavesNoFile();
    void failureEndsOnlyTheOperation_data();
    void failureEndsOnlyTheOperation();
    void failedImportRecordsNoStep();
};

void TestWorkspaceUndo::undoAndRedoEachOperation() {
    QFETCH(int, index);
    const Operation &op = Operations()[index];
    Workspace ws;
    const NumberList before = ws.page->Numbers;
    ws.page->CurrentPage = 3;
    ws.page->ShowListPage();

    op.run(ws);
    const NumberList after = ws.page->Numbers;
    QVERIFY2(!(after == before), "the operation should change the list");
    QVERIFY(ws.page->NUndo->isEnabled());
    QVERIFY(!ws.page->NRedo->isEnabled());

    ws.page->NUndo->trigger();
    QVERIFY(ws.page->Numbers == before);
    QCOMPARE(ws.Status(), QStringLiteral("已撤销: ") + op.undoName);
    QCOMPARE(ws.page->CurrentPage, qint64(3)); // back at the page in view before
    QCOMPARE(ws.page->ListView1->item(0)->text(), QString::fromLatin1(before.at(2 * WorkspacePage::PageSize).toByteArray()));
    QVERIFY(!ws.page->NUndo->isEnabled());

    ws.page->NRedo->trigger();
    QVERIFY(ws.page->Numbers == after);
    QCOMPARE(ws.Status(), QStringLiteral("已重做: ") + op.undoName);
}

void TestWorkspaceUndo::threeStepsBackAndNoFurther() {
    Workspace ws;
    const NumberList start = ws.page->Numbers;
    ws.page->LabNotNumberClick();
    const NumberList cleaned = ws.page->Numbers;
    ws.page->LabMagicDoubleClick();
    const NumberList unique = ws.page->Numbers;
    // "生成号码" replaces the whole list: the cleaned list must come back.
    OperationNamed("generate").run(ws);
    QCOMPARE(ws.page->Numbers.size(), qint64(1500));

    ws.page->Undo();
    QVERIFY(ws.page->Numbers == unique);
    ws.page->Undo();
    QVERIFY(ws.page->Numbers == cleaned);
    ws.page->Undo();
    QVERIFY(ws.page->Numbers == start);
    const QString status = ws.Status();
    ws.page->Undo(); // nothing older
    QVERIFY(ws.page->Numbers == start);
    QCOMPARE(ws.Status(), status);

    // A new operation after undoing forgets what could have been redone.
    ws.page->Redo();
    QVERIFY(ws.page->Numbers == cleaned);
    ws.page->LabMagicSortClick();
    QVERIFY(!ws.page->History.CanRedo());
    ws.page->Undo();
    QVERIFY(ws.page->Numbers == cleaned);
}

void TestWorkspaceUndo::shortcutsAndMenu() {
    Workspace ws;
    ws.panel.show();
    ws.page->ListView1->show();
    QVERIFY(QTest::qWaitForWindowActive(&ws.panel));
    const NumberList before = ws.page->Numbers;
    ws.page->LabMagicSortClick();
    const NumberList sorted = ws.page->Numbers;
    QVERIFY(ws.page->PopupMenu1->actions().contains(ws.page->NUndo));

    ws.page->ListView1->setFocus();
    QTest::keyClick(ws.page->ListView1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(ws.page->Numbers == before);
    QTest::keyClick(ws.page->ListView1, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(ws.page->Numbers == sorted);

    // In the page box Ctrl+Z belongs to the text typed there.
    ws.page->Edit11->setFocus();
    QTest::keyClicks(ws.page->Edit11, QStringLiteral("12"));
    QTest::keyClick(ws.page->Edit11, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(ws.page->Numbers == sorted);
}

void TestWorkspaceUndo::oldStepsDroppedForMemoryAreSaid() {
    Workspace ws;
    // Room for about two lists of this size.
    ws.page->History = ListHistory(ws.page->Numbers.footprint() * 5 / 2);
    const NumberList start = ws.page->Numbers;
    ws.page->LabMagicSortClick();
    ws.page->LabMagicLuanClick();
    QVERIFY(!ws.Status().contains(QStringLiteral("内存不足")));
    ws.page->LabMagicSortClick();
    QCOMPARE(ws.Status(), QStringLiteral("排序完成! (内存不足, 较早的撤销步骤已丢弃)"));
    QCOMPARE(ws.page->History.UndoSteps(), 2);
    ws.page->Undo();
    ws.page->Undo();
    QVERIFY(!(ws.page->Numbers == start)); // the first step is gone
    QVERIFY(!ws.page->History.CanUndo());

    // A list larger than the whole budget cannot be taken back, and the user is told.
    ws.page->History = ListHistory(1024);
    ws.page->LabMagicLuanClick();
    QCOMPARE(ws.Status(), QStringLiteral("打乱顺序完成! (列表过大, 无法撤销)"));
    QVERIFY(!ws.page->NUndo->isEnabled());
}

void TestWorkspaceUndo::cancelLeavesListAsItWas() {
    QFETCH(int, index);
    const Operation &op = Operations()[index];
    Workspace ws;
    ws.page->LabMagicSortClick(); // something to undo before the cancelled operation
    ws.prompter.shown.clear();
    const NumberList before = ws.page->Numbers;
    ws.page->CurrentPage = 3;
    ws.page->ShowListPage();

    bool midway = false;
    ClickCancelMidway(ws, midway);
    op.run(ws);

    QVERIFY2(midway, "the operation should report progress midway");
    QVERIFY(ws.page->Numbers == before);
    // The view stays on the page the user was on.
    QCOMPARE(ws.page->CurrentPage, qint64(3));
    QCOMPARE(ws.page->ListView1->item(0)->text(), QString::fromLatin1(before.at(2 * 138).toByteArray()));
    QCOMPARE(ws.Status(), QStringLiteral("已取消: ") + op.undoName);
    QVERIFY(ws.prompter.texts(QStringLiteral("information")).isEmpty()); // no "完成!" box
    QVERIFY(!ws.page->Busy());
    QVERIFY(ws.page->CancelButton->hit()->isHidden() && ws.page->ProgressBar->isHidden());
    // The undo history is as it was: one undo takes back the sort.
    QCOMPARE(ws.page->History.UndoName(), QStringLiteral("排序"));
}

void TestWorkspaceUndo::cancelledSaveLeavesNoFile() {
    Workspace ws;
    bool midway = false;
    ClickCancelMidway(ws, midway);
    const QString stem = ws.dir.filePath(QStringLiteral("saved"));
    ws.prompter.fileNames.enqueue(stem);
    ws.page->LabMagicSaveClick();
    QVERIFY(midway);
    QCOMPARE(ws.Status(), QStringLiteral("已取消: 保存"));
    QCOMPARE(QDir(ws.dir.path()).entryList({QStringLiteral("saved*")}, QDir::Files), QStringList());
}

void TestWorkspaceUndo::failureEndsOnlyTheOperation_data() {
    AddOperationRows(true);
    QTest::newRow("location analysis") << -1;
}

// The work runs out of memory midway: the operation ends with an error box that names it,
// the list and the undo history stay as they were, and the page goes on working.
void TestWorkspaceUndo::failureEndsOnlyTheOperation() {
    QFETCH(int, index);
    Workspace ws;
    ws.page->LabMagicSortClick(); // something to undo before the failing operation
    ws.prompter.shown.clear();
    const NumberList before = ws.page->Numbers;

    bool thrown = false;
    ws.page->ProgressObserver = [&thrown](qint64 done, qint64 total) {
        if (!thrown && done > 0 && done < total) {
            thrown = true;
            throw std::bad_alloc();
        }
    };
    QString name;
    if (index >= 0) {
        name = Operations()[index].undoName;
        Operations()[index].run(ws);
    } else {
        name = QStringLiteral("归属地分析");
        QString error;
        const QString path = ws.dir.filePath(QStringLiteral("param.dat"));
        QVERIFY2(LocationDatabase::WriteSqliteFile(path, {{"1380000", "北京", "北京", "中国移动"}}, &error),
                 qPrintable(error));
        const std::unique_ptr<LocationDatabase> database = LocationDatabase::Open(path, &error);
        QVERIFY2(database, qPrintable(error));
        ws.ctx.Database = database.get();
        RunLocationAnalysis(*ws.page);
        ws.ctx.Database = nullptr;
        QCOMPARE(ws.page->LocationGroups.groupCount(), 0);
        QVERIFY(ws.prompter.texts(QStringLiteral("dialog")).isEmpty()); // no result dialog
    }

    QVERIFY2(thrown, "the operation should report progress midway");
    QVERIFY(ws.page->Numbers == before);
    if (name == QLatin1String("乱序")) {
        // The shuffle says it in its own words.
        QCOMPARE(ws.prompter.texts(QStringLiteral("information")), QStringList{QStringLiteral("找到异常!")});
        QVERIFY(ws.prompter.texts(QStringLiteral("error")).isEmpty());
    } else {
        QCOMPARE(ws.prompter.texts(QStringLiteral("error")), QStringList{name + QStringLiteral("失败: 内存不足")});
        QVERIFY(ws.prompter.texts(QStringLiteral("information")).isEmpty()); // no "完成!" box
    }
    QVERIFY(!ws.page->Busy());
    QVERIFY(ws.page->CancelButton->hit()->isHidden() && ws.page->ProgressBar->isHidden());
    QCOMPARE(ws.page->History.UndoName(), QStringLiteral("排序"));

    // The page goes on: the next operation runs and the sort is still taken back.
    ws.page->ProgressObserver = nullptr;
    ws.page->LabMagicDoubleClick();
    QVERIFY(ws.page->Numbers.size() < before.size());
    ws.page->Undo();
    QVERIFY(ws.page->Numbers == before);
}

// An import or a drop that reads nothing leaves the history as it was: the step before is
// still the one undone, and what could be redone still can be. An import that read a file
// before failing on the next one changed the list: that is one step.
void TestWorkspaceUndo::failedImportRecordsNoStep() {
    Workspace ws;
    ws.page->LabMagicSortClick();
    ws.page->LabMagicLuanClick();
    ws.page->Undo(); // the shuffle can be redone
    const NumberList sorted = ws.page->Numbers;
    const QString missing = ws.dir.filePath(QStringLiteral("missing.txt"));
    const QString damaged = ws.dir.filePath(QStringLiteral("damaged.xlsx"));
    WriteBytes(damaged, QByteArray("PK\x03\x04 not a workbook"));

    const std::function<void()> failures[] = {
        [&] {
            ws.prompter.fileLists.enqueue({missing});
            ws.page->LabMagicOpenClick();
        },
        [&] {
            ws.prompter.fileLists.enqueue({damaged});
            ws.page->LabMagicOpenClick();
        },
        [&] { ws.page->LoadDroppedFile({missing}); },
        [&] { ws.page->LoadDroppedFile({damaged}); },
    };
    for (const auto &fail : failures) {
        ws.prompter.shown.clear();
        fail();
        // The reason, once.
        QCOMPARE(ws.prompter.texts(QStringLiteral("error")).size() + ws.prompter.texts(QStringLiteral("message")).size(),
                 qsizetype(1));
        QVERIFY(ws.page->Numbers == sorted);
        QCOMPARE(ws.page->History.UndoName(), QStringLiteral("排序"));
        QVERIFY(ws.page->History.CanRedo());
    }

    ws.prompter.fileLists.enqueue({ws.bookFile, missing});
    ws.page->LabMagicOpenClick();
    QCOMPARE(ws.page->Numbers.size(), sorted.size() + 1000);
    QCOMPARE(ws.page->History.UndoName(), QStringLiteral("导入"));
    ws.page->Undo();
    QVERIFY(ws.page->Numbers == sorted);
}

QTEST_MAIN(TestWorkspaceUndo)
#include "test_workspace_undo.moc"
