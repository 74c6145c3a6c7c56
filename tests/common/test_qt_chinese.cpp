// Qt's own dialogs speak Chinese on a machine whose locale is not Chinese: CTest runs this
// under LC_ALL=C. The file dialog and the boxes are the ones the program's prompter opens,
// caught while they are open.
#include "widgets/chinese_qt.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

// Every slot runs after initTestCase has switched Qt to Chinese, and the dialogs checked are the
// ones the program's Popup functions open.
class TestQtChinese : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fileDialogListsInChinese();
    void messageBoxButtonsReadChinese_data();
    void messageBoxButtonsReadChinese();
    void datePickerNamesMonthsInChinese();
    void webViewMenusReadChinese();

private:
    // Runs `inspect` on the modal window of class T once `open` has opened it; `inspect`
    // closes it.
    template <typename T> void whileOpen(const std::function<void()> &open, const std::function<void(T *)> &inspect);
};

void TestQtChinese::initTestCase() {
    // On a Chinese system locale Qt would produce Chinese text anyway, which would prove nothing,
    // so the suite stops there.
    QVERIFY2(QLocale::system().language() != QLocale::Chinese, "run this under a non-Chinese locale (LC_ALL=C)");
    UseChineseForQt();
}

// The poll timer has to start before open(), because open() blocks in the modal dialog's loop,
// where the timer keeps firing. seen makes inspect run once even if a later tick finds another T,
// and the QVERIFY after open() fails if no dialog ever appeared.
template <typename T>
void TestQtChinese::whileOpen(const std::function<void()> &open, const std::function<void(T *)> &inspect) {
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget()); window && !seen) {
            seen = true;
            inspect(window);
        }
    });
    poll.start(20);
    open();
    QVERIFY(seen);
}

void TestQtChinese::fileDialogListsInChinese() {
    QTemporaryDir dir;
    // One folder and one .txt file give exactly two rows, which the loop tells apart by name.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("客户")));
    QFile list(dir.filePath(QStringLiteral("号码.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("13800000000\r\n");
    list.close();
    const QDateTime december(QDate(2024, 12, 12), QTime(9, 30));
    // setFileTime needs an open file; the fixed modification time lets the date column be compared
    // with an exact string.
    QVERIFY(list.open(QIODevice::ReadWrite));
    QVERIFY(list.setFileTime(december, QFileDevice::FileModificationTime));
    list.close();

    QString folderType, fileType, date, openText, cancelText;
    whileOpen<QFileDialog>([&] { Popup::OpenFile(nullptr, dir.path(), QStringLiteral("文本文件 (*.txt)")); },
                           [&](QFileDialog *dialog) {
                               // Only the detail view shows the type column (2) and the date
                               // column (3) read below.
                               dialog->setViewMode(QFileDialog::Detail);
                               auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
                               QVERIFY(view);
                               QAbstractItemModel *model = view->model();
                               const QModelIndex root = view->rootIndex();
                               // QTRY_COMPARE retries because the dialog's file system model fills
                               // its rows asynchronously.
                               QTRY_COMPARE(model->rowCount(root), 2);
                               for (int row = 0; row < 2; ++row) {
                                   const QString name = model->index(row, 0, root).data().toString();
                                   const QString type = model->index(row, 2, root).data().toString();
                                   if (name == QStringLiteral("客户")) {
                                       folderType = type;
                                   } else {
                                       fileType = type;
                                       date = model->index(row, 3, root).data().toString();
                                   }
                               }
                               auto *buttons = dialog->findChild<QDialogButtonBox *>();
                               QVERIFY(buttons);
                               openText = buttons->button(QDialogButtonBox::Open)->text();
                               cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
                               dialog->reject();
                           });
    QCOMPARE(folderType, QStringLiteral("文件夹"));
    // The MIME type's Chinese name ("纯文本文档") or "txt 文件": Chinese, no English word.
    static const QRegularExpression chinese(QStringLiteral("^[^A-Za-z]*\\p{Han}[^A-Za-z]*$"));
    // Removing "txt" first lets a name like "txt 文件" pass; the pattern then needs at least one Han
    // character and no Latin letter.
    QVERIFY2(QString(fileType).remove(QStringLiteral("txt")).contains(chinese), qPrintable(fileType));
    // The Chinese short form of the date, not the machine's "12 Dec 2024 09:30".
    QCOMPARE(date, QStringLiteral("2024/12/12 09:30"));
    QCOMPARE(openText, QStringLiteral("打开(&O)"));
    QCOMPARE(cancelText, QStringLiteral("取消"));
}

void TestQtChinese::messageBoxButtonsReadChinese_data() {
    // The buttons are compared after sorting, so the order in which the style lays them out does
    // not matter.
    QTest::addColumn<int>("kind"); // 0 question, 1 information, 2 error
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("询问") << 0 << QStringList{"是(&Y)", "否(&N)"};
    QTest::newRow("信息") << 1 << QStringList{"确定"};
    QTest::newRow("error") << 2 << QStringList{"确定"};
}

void TestQtChinese::messageBoxButtonsReadChinese() {
    QFETCH(int, kind);
    QFETCH(QStringList, buttons);
    QStringList shown;
    whileOpen<QMessageBox>(
        [&] {
            const QString text = QStringLiteral("确定要清零吗？");
            if (kind == 0) {
                Popup::Ask(nullptr, text);
            } else if (kind == 1) {
                Popup::Info(nullptr, text);
            } else {
                Popup::Error(nullptr, text);
            }
        },
        [&](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons()) {
                shown << button->text();
            }
            // reject() closes the box whatever buttons it shows; the answer is not used.
            box->reject();
        });
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void TestQtChinese::webViewMenusReadChinese() {
    // Only the translation lookup for this context is checked; no web view is created.
    QCOMPARE(QCoreApplication::translate("RenderViewContextMenuQt", "Back"), QStringLiteral("后退"));
}

void TestQtChinese::datePickerNamesMonthsInChinese() {
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2024, 12, 12));
    // The month button is found by the object name QCalendarWidget gives it; its text comes from
    // the calendar's locale, which follows the default set by UseChineseForQt.
    calendar.show();
    auto *month = calendar.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("十二月"));
    // In QLocale's numbering day 4 is Thursday, since Monday is 1.
    QCOMPARE(calendar.locale().dayName(4, QLocale::ShortFormat), QStringLiteral("周四"));
}

QTEST_MAIN(TestQtChinese)
#include "test_qt_chinese.moc"
