// The batch tool against the workspace itself: every operation run by
// numberdesk-batch on a small fixture must give the same bytes as the core function
// the window's button calls (and, for the analyses, as the result dialog's save).

#include "file_tree.h"
#include "scripted_prompter.h"

#include "common/gbk.h"
#include "shell/platform.h"
#include "storage/location_db.h"
#include "widgets/skin.h"
#include "workspace/affix.h"
#include "workspace/carrier.h"
#include "workspace/frm_area.h"
#include "workspace/frm_company.h"
#include "workspace/frm_number.h"
#include "workspace/generate.h"
#include "workspace/group_table.h"
#include "workspace/list_ops.h"
#include "workspace/location_analysis.h"
#include "workspace/location_detail.h"
#include "workspace/normalize.h"
#include "workspace/number_list.h"
#include "workspace/number_remain.h"
#include "workspace/number_source.h"
#include "xlsx_dump.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// Entries with every line end, a blank line, padded and short entries, letters in
// both cases, a double-byte text, and repeats.
const QByteArray kFixture = "13800138000\r\n"
                            "13912345674\n"
                            "13500000008\r"
                            "18900001111\r\n"
                            "13800138000\r\n"
                            "\r\n"
                            " 13600000000 \r\n"
                            "1380013800\r\n"
                            "ABC\r\n"
                            "abc\r\n"
                            "\xb1\xb1\xbe\xa9\r\n" // 北京 in code page 936
                            "17012345678\r\n"
                            "13912345674\r\n"
                            "8613800000086\r\n"
                            "13000000004\r\n"
                            "13800138000"; // no line end on the last line

// Numbers of today's plan beside classic ones, and an entry that is no number.
const QByteArray kToday = "19212345678\r\n17051234567\r\n13800000000\r\n16612345678\r\n19912345678\r\n"
                          "17001234567\r\nabc\r\n18100000000\r\n";

// The phone book for the filter case lists one entry twice, while the in-memory book of that case
// lists only the three distinct entries, so the repeat must change nothing in the result.
const QByteArray kBook = "13912345674\r\nabc\r\n10000000000\r\n13912345674\r\n";
// A segment file with a blank line between two segments. The generator case passes the same three
// lines, the empty one included, to GenerateNumbers.
const QByteArray kSegments = "1380013\r\n\r\n1390000\r\n";

// A missing file reads as a marker text that names the path, so a comparison fails with the path
// in its message instead of matching an empty result.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// True only when every byte was written.
bool WriteAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every folder below `root`, by relative path.
QStringList Folders(const QString &root) {
    // Only folders are listed, so two trees with the same files but different empty folders still
    // compare unequal.
    QStringList folders;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        folders << QDir(root).relativeFilePath(it.next());
    }
    // Sorted, so comparisons do not depend on the order in which the iterator visits folders.
    folders.sort();
    return folders;
}

// One run of the tool on the fixture, paired with the core calls that must give the same output.
struct ListCase {
    const char *name;
    QStringList arguments; // after the input file; BOOK, REMOVED and SEGMENTS are replaced by paths
    // The same operations through the core; `removed` only where the tool writes it.
    std::function<void(NumberList &list, NumberList &removed)> expected;
    // When set, the fixture goes in through standard input and the list comes out on standard
    // output, both named "-" on the command line.
    bool throughStandardStreams = false;
};

// Built once and kept, so listOperations_data and listOperations see the same cases at the same
// indexes.
const std::vector<ListCase> &ListCases() {
    static const std::vector<ListCase> cases = {
        {"sort", {"--sort"}, [](NumberList &l, NumberList &) { SortText(l); }},
        {"shuffle with a fixed start",
         {"--shuffle", "--start", "12345"},
         [](NumberList &l, NumberList &) {
             // The same start value as "--start 12345", so the tool's shuffle must produce this
             // very order.
             ShuffleRandom random(12345);
             ShuffleList(l, random);
         }},
        {"dedupe, removed copies saved",
         {"--dedupe", "--save-removed", "REMOVED"},
         [](NumberList &l, NumberList &r) { RemoveDuplicates(l, r); }},
        {"phone-book filter, removed saved",
         {"--filter", "BOOK", "--save-removed", "REMOVED"},
         [](NumberList &l, NumberList &r) {
             NumberList book;
             book.append("13912345674");
             book.append("abc");
             book.append("10000000000");
             // The entries removed here are compared with the tool's --save-removed file.
             FilterByPhoneBook(l, book, r);
         }},
        {"non-mobile removal, removed saved",
         {"--remove-non-mobile", "--save-removed", "REMOVED"},
         [](NumberList &l, NumberList &r) { RemoveNonMobile(l, r); }},
        {"normalize", {"--normalize"}, [](NumberList &l, NumberList &) { NormalizeNumbers(l); }},
        {"keep leading",
         {"--keep-leading", "135;139"},
         [](NumberList &l, NumberList &) { FilterByMatch(l, DigitPieces("135;139"), MatchSide::Leading, true); }},
        {"keep trailing",
         {"--keep-trailing=4;8"},
         [](NumberList &l, NumberList &) { FilterByMatch(l, DigitPieces("4;8"), MatchSide::Trailing, true); }},
        {"drop leading, trailing semicolon drops all",
         {"--drop-leading", "138;"},
         [](NumberList &l, NumberList &) { FilterByMatch(l, DigitPieces("138;"), MatchSide::Leading, false); }},
        {"drop trailing",
         {"--drop-trailing", "4"},
         [](NumberList &l, NumberList &) { FilterByMatch(l, DigitPieces("4"), MatchSide::Trailing, false); }},
        {"add prefix and suffix",
         {"--add-prefix", "86", "--add-suffix", "#"},
         [](NumberList &l, NumberList &) {
             // Prefix first, then suffix, in the order the options are given to the tool.
             AddAffix(l, AffixSide::Front, "86");
             AddAffix(l, AffixSide::End, "#");
         }},
        {"delete prefix and suffix",
         {"--delete-prefix", "86", "--delete-suffix", "8"},
         [](NumberList &l, NumberList &) {
             DeleteAffix(l, AffixSide::Front, "86");
             DeleteAffix(l, AffixSide::End, "8");
         }},
        {"keep first 7", {"--keep-first", "7"}, [](NumberList &l, NumberList &) { KeepFirst(l, 7); }},
        {"generate, random with trailing digits",
         {"--generate", "1380013;1390000", "--quantity", "5", "--random", "--trailing", "8;88", "--start", "7"},
         [](NumberList &l, NumberList &) {
             // Mirrors the command line: --quantity sets quantity, --random sets random, the
             // --trailing list sets filterTrailing and its pieces, and --start sets start.
             GenerateOptions o;
             o.quantity = 5;
             o.random = true;
             o.filterTrailing = true;
             o.trailing = DigitPieces("8;88");
             o.start = 7;
             GenerateNumbers({"1380013", "1390000"}, o, l);
         }},
        {"generate from a segment file",
         {"--generate-file", "SEGMENTS", "--quantity", "3"},
         [](NumberList &l, NumberList &) {
             GenerateOptions o;
             o.quantity = 3;
             // The empty middle line of the segment file is passed as an empty segment, in line
             // with the file's three lines.
             GenerateNumbers({"1380013", "", "1390000"}, o, l);
         }},
        {"operations run in command-line order",
         {"--remove-non-mobile", "--dedupe", "--keep-first", "3", "--dedupe"},
         [](NumberList &l, NumberList &) {
             // The removed entries go to a throw-away list because this case writes no removed
             // file. The second dedupe runs after the cut to three entries, in command-line order.
             NumberList r;
             RemoveNonMobile(l, r);
             RemoveDuplicates(l, r);
             KeepFirst(l, 3);
             RemoveDuplicates(l, r);
         }},
        {"standard input to standard output", {"--sort"}, [](NumberList &l, NumberList &) { SortText(l); }, true},
    };
    return cases;
}

} // namespace

// Runs the built batch tool as a child process and compares what it writes with what the core
// functions, and the window's dialogs, write for the same input.
class TestBatchTool : public QObject {
    Q_OBJECT

private:
    // Holds the copied tool, the fixtures and the outputs of every case.
    QTemporaryDir m_dir;
    QString m_tool;
    // Paths of the number list, phone book, segment file and location database written in
    // initTestCase.
    QString m_list, m_book, m_segments, m_database;

    // Runs the tool; returns its exit code, with its standard output and error.
    int run(const QStringList &arguments, QByteArray *out = nullptr, QByteArray *err = nullptr,
            const QByteArray &input = {}) {
        QProcess p;
        p.start(m_tool, arguments);
        // -1 when the tool cannot be started, a code that no test expects.
        if (!p.waitForStarted()) {
            return -1;
        }
        // The input is written and the channel closed before waiting, so a tool that reads
        // standard input sees its end.
        p.write(input);
        p.closeWriteChannel();
        // Waits at most 60 seconds; the outputs and the code are read afterwards in either case.
        p.waitForFinished(60000);
        if (out) {
            *out = p.readAllStandardOutput();
        }
        if (err) {
            *err = p.readAllStandardError();
        }
        // A crash reports -1 instead of whatever exit code the process object holds.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The fixture as the core reads it, which is where every expected list starts. A read error is
    // ignored here, so an unreadable fixture shows up as mismatched bytes.
    NumberList fixture() {
        NumberList list;
        QString error;
        ReadNumberFile(m_list, list, &error);
        return list;
    }

    // Writes the list with the core writer and reads the bytes back, so the expected output has
    // the writer's line ends and encoding. When the write fails, the error text is returned and
    // the comparison fails showing it.
    QByteArray bytesOf(const NumberList &list, const QString &name) {
        const QString path = m_dir.filePath(name);
        QString error;
        if (!WriteNumberFile(path, list, &error)) {
            return error.toUtf8();
        }
        return ReadAll(path);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The tool runs from a folder of its own, so that the config.ini beside it is the
        // test's (none, unless a test writes one) and not a demo's in the build folder.
        const QString built = QStringLiteral(ND_PROGRAM_DIR "/numberdesk-batch");
        // When the tool has not been built, the failure message shows the path that was looked
        // for.
        QVERIFY2(QFile::exists(built), qPrintable(built));
        QVERIFY(QDir(m_dir.path()).mkpath("bin"));
        m_tool = m_dir.filePath("bin/numberdesk-batch");
        QVERIFY(QFile::copy(built, m_tool));
        m_list = m_dir.filePath("list.txt");
        m_book = m_dir.filePath("book.txt");
        m_segments = m_dir.filePath("segments.txt");
        // The location database is built from the five rows below before any test passes --db.
        m_database = m_dir.filePath("param.dat");
        QVERIFY(WriteAll(m_list, kFixture));
        QVERIFY(WriteAll(m_book, kBook));
        QVERIFY(WriteAll(m_segments, kSegments));
        QString error;
        const QList<LocationRow> rows = {
            {"1380013", "北京", "北京", "移动"}, {"1300000", "北京", "北京", "联通"},
            {"1391234", "广东", "广州", "移动"}, {"1350000", "广东", "深圳/宝安", "移动"},
            {"1890000", "上海", "上海", "电信"},
        };
        QVERIFY2(LocationDatabase::WriteSqliteFile(m_database, rows, &error), qPrintable(error));
        // Skin images for the result dialogs that groupFiles opens.
        SetSkinFolder(QStringLiteral(ND_SKIN_DIR));
    }

    void listOperations_data() {
        // One row per ListCase, named after the case and carrying only its index.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < ListCases().size(); ++i) {
            QTest::newRow(ListCases()[i].name) << int(i);
        }
    }
    void listOperations() {
        QFETCH(int, index);
        const ListCase &c = ListCases()[size_t(index)];
        // Each case writes its own output and removed files, so no case reads another case's
        // files.
        const QString output = m_dir.filePath(QStringLiteral("out%1.txt").arg(index));
        const QString removedPath = m_dir.filePath(QStringLiteral("removed%1.txt").arg(index));
        QStringList arguments;
        // The input comes first, then the case's options, with BOOK, REMOVED and SEGMENTS replaced
        // by this run's paths; -o always comes last.
        arguments << (c.throughStandardStreams ? QStringLiteral("-") : m_list);
        for (const QString &a : c.arguments) {
            arguments << (a == "BOOK" ? m_book : a == "REMOVED" ? removedPath : a == "SEGMENTS" ? m_segments : a);
        }
        arguments << "-o" << (c.throughStandardStreams ? QStringLiteral("-") : output);

        QByteArray out;
        QByteArray err;
        const int code = run(arguments, &out, &err, c.throughStandardStreams ? kFixture : QByteArray());
        // The tool's error output becomes the failure message.
        QVERIFY2(code == 0, err.constData());

        NumberList expected = fixture();
        NumberList removed;
        // Runs the same operations on the fixture inside the test process.
        c.expected(expected, removed);
        const QByteArray written = c.throughStandardStreams ? out : ReadAll(output);
        QCOMPARE(written, bytesOf(expected, "expected.txt"));
        // The removed file is compared only where the case told the tool to write one.
        if (c.arguments.contains("REMOVED")) {
            QCOMPARE(ReadAll(removedPath), bytesOf(removed, "expected-removed.txt"));
        }
    }

    // An empty trailing-digit list is one empty piece, which every candidate matches,
    // also the shorter numbers of a 6-digit line.
    void generateWithEmptyTrailingList() {
        QByteArray out;
        QByteArray err;
        // "--trailing=" gives the option an empty value.
        QCOMPARE(run({"--generate", "138001", "--quantity", "5", "--trailing=", "-o", "-"}, &out, &err), 0);
        // Every expected number is ten digits long: the six-digit segment followed by a count from
        // 0000, in order because --random is not given.
        QCOMPARE(out, QByteArray("1380010000\r\n1380010001\r\n1380010002\r\n1380010003\r\n1380010004\r\n"));
    }

    // The analyses write their group files as the result dialogs' "保   存" does; the
    // batch export as the window's export does.
    // The window's 部分导出 writes no file for a file count of 0 or less, and still makes
    // the folder (remainBatchExport of the workspace's window tests).
    void groupFiles_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("files"); // --files of the batch export
        QTest::newRow("carriers") << "--carriers" << 0;
        QTest::newRow("locations") << "--locations" << 0;
        QTest::newRow("segments") << "--segments" << 0;
        QTest::newRow("batch export") << "--export" << 3;
        // An export of 0 or -2 files must leave no files from the tool, while its folders must
        // still match the window's.
        QTest::newRow("batch export of 0 files") << "--export" << 0;
        QTest::newRow("batch export of -2 files") << "--export" << -2;
    }
    void groupFiles() {
        QFETCH(QString, operation);
        QFETCH(int, files);
        // The tool writes into a fresh folder and the window side into the desktop of a fresh
        // home, so both trees hold only this run's files.
        QTemporaryDir toolFolder;
        QTemporaryDir home;
        QStringList arguments{m_list, operation, toolFolder.path()};
        if (operation == "--locations") {
            arguments << "--db" << m_database;
        }
        if (operation == "--export") {
            arguments << "--per-file"
                      << "4";
            if (files < 0) {
                // A negative count uses the --files=N form, so the value cannot be taken for an
                // option of its own.
                arguments << QStringLiteral("--files=%1").arg(files);
            } else {
                arguments << "--files" << QString::number(files);
            }
            arguments << "--name"
                      << "u";
        }
        QByteArray err;
        QCOMPARE(run(arguments, nullptr, &err), 0);

        // HOME points at the fresh folder before the desktop path is asked for, and
        // XDG_CONFIG_HOME is unset so that it cannot send the path elsewhere.
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        const QString desktop = GetDesktopPath();
        // Confirms the desktop lies inside that home, so the window side writes nowhere else.
        QVERIFY(desktop.startsWith(home.path()));
        const NumberList list = fixture();
        GroupTable table;
        ScriptedPrompter prompter;
        // Stays empty for the batch export, which has no result dialog.
        std::unique_ptr<GroupResultDialog> dialog;
        if (operation == "--carriers") {
            AnalyseCarriers(list, table);
            dialog = std::make_unique<TFrmCompany>(table);
        } else if (operation == "--segments") {
            SplitBySegment(list, table);
            dialog = std::make_unique<TFrmNumber>(table);
        } else if (operation == "--locations") {
            QString error;
            const auto database = LocationDatabase::Open(m_database, &error);
            QVERIFY2(database, qPrintable(error));
            // Each segment is looked up in the test database; province and city are passed back
            // only when a row is found.
            AnalyseLocations(
                list,
                [&database](QByteArrayView segment, QString *province, QString *city) {
                    const LocationRow *row = database->Find(segment);
                    if (row) {
                        *province = row->province;
                        *city = row->city;
                    }
                    return row != nullptr;
                },
                table);
            dialog = std::make_unique<TFrmArea>(table);
        } else {
            QString error;
            // The limit the window's 部分导出 passes for its file count box.
            QVERIFY(ExportBatches(list, BatchFolder(desktop), "u", 4, std::max(0, files), nullptr, &error));
        }
        if (dialog) {
            // At least two groups, so the comparison covers several files.
            QVERIFY(table.groupCount() > 1);
            // Shows the dialog and clicks its save, which must end with the prompter having seen
            // the completion message.
            dialog->FormShow();
            dialog->LabSaveClick();
            QVERIFY(prompter.saw(QStringLiteral("保存完成!")));
        }
        const QMap<QString, QByteArray> fromTool = Tree(toolFolder.path());
        // The tool's tree is empty only for an export of no files.
        QCOMPARE(fromTool.isEmpty(), operation == "--export" && files <= 0);
        QMap<QString, QByteArray> fromWindow = Tree(desktop);
        // The dialog's chart picture is the only extra file. It must be present exactly once and
        // is removed before the trees are compared.
        if (dialog && dialog->Chart) {
            // The window's save adds the chart picture; the group files are the tool's.
            const QString chart = operation == "--carriers" ? QStringLiteral("运营商分析/统计图.png")
                                                            : QStringLiteral("归属地分析/统计图.png");
            QVERIFY2(fromWindow.remove(chart) == 1, qPrintable(chart));
        }
        QCOMPARE(fromTool, fromWindow);
        // Folders are compared on their own as well, so empty folders count.
        QCOMPARE(Folders(toolFolder.path()), Folders(desktop));
        QVERIFY(!Folders(toolFolder.path()).isEmpty());
        if (operation == "--locations") {
            // Nothing is left out: numbers without a known location are in 未知/未知.
            qint64 lines = 0;
            // Each line of a group file ends in CR LF, so counting them across all files must give
            // the list's size, repeats included.
            for (const QByteArray &bytes : fromTool) {
                lines += bytes.count("\r\n");
            }
            QCOMPARE(lines, list.size());
            // The group for numbers without a known location must exist under this name.
            QVERIFY(fromTool.contains(QStringLiteral("归属地分析/未知/未知_7.txt")));
        }
    }

    // --plan chooses the carrier table; without it the config.ini beside the tool does.
    void numberingPlan_data() {
        QTest::addColumn<QByteArray>("config"); // config.ini beside the tool, UTF-8 here; empty: none
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<bool>("current");
        QTest::newRow("no config.ini") << QByteArray() << QStringList{} << false;
        QTest::newRow("config.ini of the older program")
            << QByteArray("[system]\r\n上边框=x\r\n") << QStringList{} << false;
        QTest::newRow("config.ini selects the current plan")
            << QByteArray("[number]\r\n号段表=最新\r\n") << QStringList{} << true;
        QTest::newRow("config.ini selects the classic plan")
            << QByteArray("[number]\r\n号段表=经典\r\n") << QStringList{} << false;
        QTest::newRow("--plan classic over config.ini")
            << QByteArray("[number]\r\n号段表=最新\r\n") << QStringList{"--plan", "classic"} << false;
        QTest::newRow("--plan=current without config.ini") << QByteArray() << QStringList{"--plan=current"} << true;
    }
    void numberingPlan() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, option);
        QFETCH(bool, current);
        // The plan the tool should end up using in this row.
        const NumberingPlan plan = current ? NumberingPlan::Current : NumberingPlan::Classic;
        const QString ini = QFileInfo(m_tool).absolutePath() + "/config.ini";
        // Removed before and after each row, so no row sees another row's config.ini.
        QFile::remove(ini);
        if (!config.isEmpty()) {
            // The file is written in code page 936, while the data rows hold the text in UTF-8.
            QVERIFY(WriteAll(ini, Gbk::encode(QString::fromUtf8(config))));
        }
        QTemporaryDir work;
        const QString input = work.filePath("today.txt");
        QVERIFY(WriteAll(input, kToday));
        NumberList list;
        QString error;
        QVERIFY(ReadNumberFile(input, list, &error));

        // Carrier analysis: the group files are those of the core under the expected plan.
        QByteArray err;
        // Any --plan option sits between the input file and the operation.
        QCOMPARE(run(QStringList{input} << option << "--carriers" << work.filePath("tool"), nullptr, &err), 0);
        GroupTable table;
        AnalyseCarriers(list, table, plan);
        // The core saves the groups under the expected plan, for comparison with the tool's
        // folder.
        QVERIFY(SaveAllGroups(table, GroupFileKind::Carrier, work.filePath("core"), {}, &error));
        const QMap<QString, QByteArray> groups = Tree(work.filePath("tool"));
        QCOMPARE(groups, Tree(work.filePath("core")));
        // Under the classic plan the test expects neither of these group files.
        QCOMPARE(groups.contains(QStringLiteral("运营商分析/广电_1.txt")), current);
        QCOMPARE(groups.contains(QStringLiteral("运营商分析/未知_1.txt")), current); // only "abc"

        // Removal of non-mobile numbers, with what it removed.
        const QString output = work.filePath("out.txt");
        const QString removedPath = work.filePath("removed.txt");
        QCOMPARE(run(QStringList{input} << option << "--remove-non-mobile"
                                        << "--save-removed" << removedPath << "-o" << output,
                     nullptr, &err),
                 0);
        NumberList removed;
        // The test's list is changed in place into what the tool should write.
        RemoveNonMobile(list, removed, plan);
        QCOMPARE(ReadAll(output), bytesOf(list, "expected.txt"));
        QCOMPARE(ReadAll(removedPath), bytesOf(removed, "expected-removed.txt"));
        // Of the eight kToday entries, seven stay under the current plan and one under the classic
        // plan.
        QCOMPARE(list.size(), current ? 7 : 1);
        QFile::remove(ini);
    }

    // An installed tool (a folder the user cannot write) follows the user's own config.ini,
    // the one the window's 号段表 box writes, and the installed one while the user has none;
    // it creates no user folder of its own.
    void installedToolReadsUsersSettings_data() {
        QTest::addColumn<bool>("userFolder");
        QTest::newRow("the user's config.ini selects the current plan") << true;
        QTest::newRow("no user folder: the installed config.ini (classic)") << false;
    }
    void installedToolReadsUsersSettings() {
        QFETCH(bool, userFolder);
        // Root may write anywhere: the tool then runs as an ordinary user.
        const bool asRoot = geteuid() == 0;
        // Leaves read and search allowed for everyone; write permission goes to the owner and
        // others only when `writable` is set.
        const auto open = [](const QString &path, bool writable) {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::ExeOther |
                                            (writable ? QFile::WriteOwner | QFile::WriteOther : QFile::Permissions()));
        };
        QTemporaryDir install;
        QTemporaryDir home;
        const QString tool = install.filePath("numberdesk-batch");
        QVERIFY(QFile::copy(m_tool, tool));
        // The installed config.ini chooses the classic plan and the user's the current one, so the
        // output shows which file the tool followed.
        QVERIFY(WriteAll(install.filePath("config.ini"), Gbk::encode(QStringLiteral("[number]\r\n号段表=经典\r\n"))));
        QVERIFY(WriteAll(install.filePath("list.txt"), "19912345678\r\n13800138000\r\n"));
        const QString own = home.filePath("NumberDesk");
        if (userFolder) {
            QVERIFY(QDir().mkpath(own));
            QVERIFY(WriteAll(own + "/config.ini", Gbk::encode(QStringLiteral("[number]\r\n号段表=最新\r\n"))));
        }
        // The install folder is made read-only so the tool cannot write beside itself; the home
        // folder stays writable.
        open(install.path(), false);
        open(home.path(), true);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The user's folder is expected under XDG_DATA_HOME, which points at the fresh home here.
        env.insert("XDG_DATA_HOME", home.path());
        p.setProcessEnvironment(env);
        if (asRoot) {
            // As root, the child drops to user and group id 65534 before the tool starts, so
            // folder permissions apply to it; exit code 90 marks a failed switch.
            p.setChildProcessModifier([] {
                if (setgid(65534) != 0 || setuid(65534) != 0) {
                    _exit(90);
                }
            });
        }
        p.start(tool, {install.filePath("list.txt"), "--remove-non-mobile", "-q", "-o", "-"});
        QVERIFY(p.waitForFinished(60000));
        // Write permission is restored at once, so the temporary folder can be removed even when a
        // later check fails.
        open(install.path(), true);
        QCOMPARE(p.exitCode(), 0);
        // 199 is a mobile block only under the current plan.
        QCOMPARE(p.readAllStandardOutput(),
                 userFolder ? QByteArray("19912345678\r\n13800138000\r\n") : QByteArray("13800138000\r\n"));
        // The tool must not create a user folder when there is none.
        QCOMPARE(QFileInfo::exists(own), userFolder);
    }

    void badArguments_data() {
        // Each row gives the arguments, the expected exit code (2 for every bad option or value, 1
        // for every file that cannot be read) and a text the error output must contain.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"LIST", "--frobnicate"} << 2 << "--frobnicate";
        QTest::newRow("value missing") << QStringList{"LIST", "--filter"} << 2 << "--filter";
        QTest::newRow("count not a number") << QStringList{"LIST", "--keep-first", "x"} << 2 << "--keep-first";
        // A zero count is refused just like a count that is not a number.
        QTest::newRow("count zero") << QStringList{"LIST", "--keep-first", "0"} << 2 << "--keep-first";
        QTest::newRow("empty digit list") << QStringList{"LIST", "--keep-leading", ""} << 2 << "请输入要保留的字符!";
        QTest::newRow("empty affix") << QStringList{"LIST", "--delete-suffix="} << 2 << "请输入要删除的前/后缀!";
        QTest::newRow("refinement without its operation")
            << QStringList{"LIST", "--sort", "--save-removed", "x.txt"} << 2 << "--save-removed";
        QTest::newRow("per-file below 1")
            << QStringList{"LIST", "--export", "DIR", "--per-file", "0"} << 2 << "--per-file";
        QTest::newRow("files not a number")
            << QStringList{"LIST", "--export", "DIR", "--files", "two"} << 2 << "--files";
        QTest::newRow("value given to a flag") << QStringList{"LIST", "--sort=1"} << 2 << "--sort";
        // No arguments at all: the message must point to --help.
        QTest::newRow("nothing to do") << QStringList{} << 2 << "--help";
        QTest::newRow("missing input file") << QStringList{"NOFILE", "--sort"} << 1 << "no-such.txt";
        QTest::newRow("unreadable phone book") << QStringList{"LIST", "--filter", "NOFILE"} << 1 << "no-such.txt";
        QTest::newRow("unknown plan") << QStringList{"LIST", "--plan", "newest", "--carriers", "DIR"} << 2 << "--plan";
        QTest::newRow("memory too small") << QStringList{"LIST", "--memory", "1M", "--sort"} << 2 << "--memory";
        QTest::newRow("memory not a size") << QStringList{"LIST", "--memory", "lots", "--sort"} << 2 << "--memory";
        QTest::newRow("missing location database")
            << QStringList{"LIST", "--db", "NOFILE", "--locations", "DIR"} << 1 << "no-such.txt";
    }
    void badArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString output = m_dir.filePath("never.txt");
        QFile::remove(output);
        // Placeholders become this test's paths; NOFILE names a file that is never created.
        for (QString &a : arguments) {
            a = a == "LIST" ? m_list : a == "NOFILE" ? m_dir.filePath("no-such.txt") : a == "DIR" ? m_dir.path() : a;
        }
        // -o is added only when there are other arguments, so the empty row runs the tool bare.
        if (!arguments.isEmpty()) {
            arguments << "-o" << output;
        }
        QByteArray err;
        QCOMPARE(run(arguments, nullptr, &err), code);
        QVERIFY2(QString::fromUtf8(err).contains(message), err.constData());
        // A refused run must not leave an output file.
        QVERIFY(!QFile::exists(output));
    }

    // Large-list shortcuts (digit entries handled as packed keys, the rest merged in)
    // must give exactly the order and the copies of the plain text comparison.
    void mixedListAgainstTextOrder() {
        QRandomGenerator random(4242);
        // Entries that are not plain digits, among them an empty line, blanks, mixed case, a
        // double-byte text and a trailing tab.
        const char *junk[] = {"",      " ", "abc", "ABC", "Abc", "tel:1380013", "\xb1\xb1\xbe\xa9", "1380013800\t",
                              "+86138"};
        QList<QByteArray> entries;
        QByteArray file;
        for (int i = 0; i < 3000; ++i) {
            QByteArray e;
            if (random.bounded(10) == 0) {
                e = junk[random.bounded(int(std::size(junk)))];
            } else {
                // From 0 to 16 digits.
                const int length = random.bounded(17); // up to 16 digits: past the packed width
                for (int j = 0; j < length; ++j) {
                    // The first two digits come from 0 to 2, so many entries share their leading
                    // digits.
                    e += char('0' + random.bounded(j < 2 ? 3 : 10));
                }
            }
            // About one entry in five is replaced by an earlier one, so repeats are common.
            if (i > 0 && random.bounded(5) == 0) {
                e = entries[random.bounded(int(entries.size()))]; // a copy
            }
            entries.append(e);
            file += e + "\r\n";
        }
        const QString input = m_dir.filePath("mixed.txt");
        QVERIFY(WriteAll(input, file));

        QList<QByteArray> sorted = entries;
        // stable_sort with TextLess gives the expected order, with equal entries kept in input
        // order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const QByteArray &a, const QByteArray &b) { return TextLess(a, b); });
        QList<QByteArray> unique;
        QList<QByteArray> copies;
        for (const QByteArray &e : sorted) {
            (!unique.isEmpty() && unique.last() == e ? copies : unique).append(e);
        }
        // The removed copies are expected in reverse sorted order.
        std::reverse(copies.begin(), copies.end());
        auto joined = [](const QList<QByteArray> &list) {
            QByteArray bytes;
            for (const QByteArray &e : list) {
                bytes += e + "\r\n";
            }
            return bytes;
        };
        const QString sortedPath = m_dir.filePath("mixed-sorted.txt");
        const QString uniquePath = m_dir.filePath("mixed-unique.txt");
        const QString copiesPath = m_dir.filePath("mixed-copies.txt");
        QCOMPARE(run({input, "--sort", "-o", sortedPath}), 0);
        QCOMPARE(run({input, "--dedupe", "--save-removed", copiesPath, "-o", uniquePath}), 0);
        QCOMPARE(ReadAll(sortedPath), joined(sorted));
        QCOMPARE(ReadAll(uniquePath), joined(unique));
        QCOMPARE(ReadAll(copiesPath), joined(copies));

        // The phone book: every third entry, letters in the other case.
        QList<QByteArray> book;
        for (qsizetype i = 0; i < entries.size(); i += 3) {
            // Upper-cased, so the filter must match regardless of letter case.
            book.append(entries[i].toUpper());
        }
        QList<QByteArray> kept;
        for (const QByteArray &e : entries) {
            bool inBook = false;
            for (const QByteArray &b : book) {
                // An entry is kept when no book entry equals it ignoring case; the kept entries
                // stay in input order, repeats included.
                inBook = inBook || b.compare(e, Qt::CaseInsensitive) == 0;
            }
            if (!inBook) {
                kept.append(e);
            }
        }
        const QString bookPath = m_dir.filePath("mixed-book.txt");
        const QString keptPath = m_dir.filePath("mixed-kept.txt");
        QVERIFY(WriteAll(bookPath, joined(book)));
        QCOMPARE(run({input, "--filter", bookPath, "-o", keptPath}), 0);
        QCOMPARE(ReadAll(keptPath), joined(kept));
    }

    // A lone sort or de-duplication of a list larger than --memory is sorted in pieces
    // through temporary files, and gives the very files the in-memory run gives: the
    // list, the removed copies and the messages' counts; standard output included.
    void sortsLargerThanMemoryInPieces() {
        QRandomGenerator random(99);
        const char *junk[] = {"", "abc", "ABC", "aBc", "\xb1\xb1\xbe\xa9", " 13800138000", "1380013800a"};
        QByteArray file;
        // Room for about 75 MB of lines.
        file.reserve(75 << 20);
        // Five million lines. Numbers step by 1777 from 13000000000 over four million values, so
        // many of them repeat.
        for (int i = 0; i < 5000000; ++i) {
            // One line in 1009 is taken from the junk entries.
            if (i % 1009 == 0) {
                file += junk[random.bounded(int(std::size(junk)))];
            } else {
                // Few enough numbers that copies meet across pieces.
                file += QByteArray::number(13000000000LL + qint64(random.bounded(4000000)) * 1777);
            }
            file += "\r\n";
        }
        const QString input = m_dir.filePath("big.txt");
        QVERIFY(WriteAll(input, file));
        // Read and written back whole, the file comes out as it went in.
        const QString copy = m_dir.filePath("big-copy.txt");
        // A run with no operation only reads and writes the list, and must reproduce the file byte
        // for byte.
        QCOMPARE(run({input, "-o", copy}), 0);
        QVERIFY(ReadAll(copy) == file);
        // Freed before the runs that follow, which need only the file on disk.
        file.clear();
        const QStringList operations[] = {{"--sort"}, {"--dedupe", "--save-removed", "REMOVED"}};
        for (const QStringList &operation : operations) {
            QByteArray expectedMessages;
            // The 2G run is expected to sort in memory and the 64M run in pieces. The in-memory
            // run comes first and sets the messages and files the piece run must match.
            for (const QString memory : {"2G", "64M"}) {
                const QString output = m_dir.filePath("big-" + memory + ".txt");
                const QString removed = m_dir.filePath("big-removed-" + memory + ".txt");
                QStringList arguments = {input, "--memory", memory, "-o", output};
                for (const QString &a : operation) {
                    arguments << (a == "REMOVED" ? removed : a);
                }
                QByteArray out;
                QByteArray err; // the messages: standard output may carry the list
                QCOMPARE(run(arguments, &out, &err), 0);
                // -o names a file, so nothing may appear on standard output.
                QVERIFY2(out.isEmpty(), out.constData());
                QStringList lines = QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts);
                const bool inPieces = memory == "64M";
                // The piece run reports its piece count on one line, with a count from 2 to 9; the
                // in-memory run prints no such line.
                QCOMPARE(lines.filter("分 ").size(), inPieces ? 1 : 0);
                QVERIFY2(!inPieces || lines.filter(QRegularExpression("分 [2-9] 段")).size() == 1, err.constData());
                lines.removeIf([](const QString &l) { return l.contains("分 "); });
                // Lines about pieces are dropped and the memory size in file names is masked, so
                // the remaining messages must be identical.
                const QByteArray messages = lines.join('\n').replace("big-" + memory, "big-N").toUtf8();
                if (!inPieces) {
                    expectedMessages = messages;
                    continue;
                }
                QCOMPARE(messages, expectedMessages);
                QCOMPARE(ReadAll(output), ReadAll(m_dir.filePath("big-2G.txt")));
                if (operation.contains("--dedupe")) {
                    QCOMPARE(ReadAll(removed), ReadAll(m_dir.filePath("big-removed-2G.txt")));
                }
            }
        }
        // Standard output in pieces: the same bytes.
        QByteArray piped;
        // Writing to standard output in pieces must give the bytes of the in-memory run.
        QCOMPARE(run({input, "--memory", "64M", "--dedupe", "-o", "-"}, &piped), 0);
        QCOMPARE(piped, ReadAll(m_dir.filePath("big-2G.txt")));
    }

    // A file of many read blocks with every kind of line end, a CR LF pair and lines
    // falling across block edges, and a NUL far in: the entries are what the file
    // format says, whatever the reader's block size.
    void readsLargeFilesLineByLine() {
        QRandomGenerator random(77);
        QByteArray file;
        while (file.size() < 700000) {
            // Lines of 0 to 39 digits, so empty lines occur.
            const int length = random.bounded(40);
            for (int j = 0; j < length; ++j) {
                file += char('0' + random.bounded(10));
            }
            // CR LF is listed twice, so it is the most common line end.
            const char *ends[] = {"\r\n", "\n", "\r", "\r\n"};
            file += ends[random.bounded(4)];
        }
        file += "13800138000"; // the last line has no end
        // A CR LF pair across every 4 KB edge, wherever a reader's blocks end.
        for (qsizetype edge = 4096; edge < file.size() - 20; edge += 4096) {
            // Overwrites the two bytes at each edge, which may merge or split neighbouring lines;
            // the expected text is built from the final bytes.
            file[edge - 1] = '\r';
            file[edge] = '\n';
        }
        // One run without a NUL (-1) and one with a NUL at 650001.
        for (const qsizetype nul : {qsizetype(-1), qsizetype(650001)}) {
            QByteArray bytes = file;
            if (nul > 0) {
                bytes[nul] = '\0';
            }
            // The format, read the simple way.
            const QByteArray text = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
            QByteArray expected;
            qsizetype from = 0;
            while (from < text.size()) {
                qsizetype to = from;
                // A line ends at CR or LF, a CR directly followed by LF counts as a single end,
                // and a last line without an end still counts.
                while (to < text.size() && text[to] != '\r' && text[to] != '\n') {
                    ++to;
                }
                // Every entry comes out with CR LF.
                expected += text.mid(from, to - from) + "\r\n";
                if (to + 1 < text.size() && text[to] == '\r' && text[to + 1] == '\n') {
                    ++to;
                }
                from = to + 1;
            }
            const QString input = m_dir.filePath("large.txt");
            const QString output = m_dir.filePath("large-out.txt");
            QVERIFY(WriteAll(input, bytes));
            QCOMPARE(run({input, "-o", output}), 0);
            QCOMPARE(ReadAll(output), expected);
            QByteArray piped;
            // The same bytes must come back through standard input and standard output.
            QCOMPARE(run({"-", "-o", "-"}, &piped, nullptr, bytes), 0);
            QCOMPARE(piped, expected);
        }
    }

    // --annotate writes the per-number location table of the list as it stands at that
    // step, with the carrier table that --plan chooses, byte for byte as the window's export.
    void annotate_data() {
        QTest::addColumn<bool>("current");
        QTest::newRow("classic") << false;
        QTest::newRow("current") << true;
    }
    void annotate() {
        QFETCH(bool, current);
        QTemporaryDir work;
        const QString table = work.filePath("明细.csv");
        QByteArray err;
        // --normalize comes before --annotate, so the table shows the normalized list.
        QCOMPARE(run({m_list, "--plan", current ? "current" : "classic", "--normalize", "--annotate", table, "--db",
                      m_database},
                     nullptr, &err),
                 0);

        NumberList list = fixture();
        NormalizeNumbers(list);
        QString error;
        const auto db = LocationDatabase::Open(m_database, &error);
        QVERIFY2(db, qPrintable(error));
        // The lookup passes back province, city and card for segments found in the test database.
        const SegmentDetailLookup lookup = [&db](QByteArrayView segment, SegmentDetail *detail) {
            const LocationRow *row = db->Find(segment);
            if (row) {
                *detail = {row->province, row->city, row->card};
            }
            return row != nullptr;
        };
        const QString expected = work.filePath("expected.csv");
        QVERIFY(WriteLocationDetail(expected, list, lookup, current ? NumberingPlan::Current : NumberingPlan::Classic,
                                    &error));
        const QByteArray written = ReadAll(table);
        QCOMPARE(written, ReadAll(expected));
        const QList<QByteArray> lines = written.split('\n');
        QCOMPARE(lines.size(), fixture().size() + 2); // header, one line per entry, nothing after the last CR LF
        // Splitting on LF leaves each CR at the end of its line.
        QCOMPARE(lines[0], Gbk::encode(u"号码,省份,城市,运营商\r"));
        QCOMPARE(lines[1], Gbk::encode(u"13800138000,北京,北京,移动\r"));
        // Under the classic plan this number gets no carrier text; under the current plan it does.
        QCOMPARE(lines[12], current ? QByteArray("17012345678,,,\xd6\xd0\xb9\xfa\xb5\xe7\xd0\xc5\r") // 中国电信
                                    : QByteArray("17012345678,,,\r"));
    }

    // --annotate with a name ending in .xlsx writes the same table as a spreadsheet: the
    // rows of the CSV table, every cell a text cell (the numbers stay digits).
    void annotateSpreadsheet() {
        QTemporaryDir work;
        const QString sheet = work.filePath("明细.xlsx");
        const QString table = work.filePath("明细.csv");
        // --annotate given twice writes both files in one run.
        QCOMPARE(run({m_list, "--normalize", "--annotate", sheet, "--annotate", table, "--db", m_database}), 0);
        QString error;
        const QList<SheetDump> sheets = ReadXlsxBack(sheet, &error);
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        QList<QStringList> rows;
        for (const QString &line : Gbk::decode(ReadAll(table)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // No field is quoted, so splitting on commas gives the fields.
            QVERIFY(!line.contains(u'"'));
            QStringList fields = line.split(u',');
            // Empty fields at the end are dropped before the rows are compared with the sheet's
            // texts.
            while (!fields.isEmpty() && fields.last().isEmpty()) {
                fields.removeLast();
            }
            rows << fields;
        }
        // The header row plus one row per entry.
        QCOMPARE(rows.size(), fixture().size() + 1);
        QCOMPARE(sheets.at(0).texts(), rows);
        for (const auto &row : sheets.at(0).rows) {
            for (const SheetCell &cell : row) {
                // Every cell that holds a value has type "s".
                QVERIFY(cell.value.isNull() || cell.type == QStringLiteral("s"));
            }
        }
    }

    // A spreadsheet input and a delimited phone book are read as the window reads them;
    // a sort of a spreadsheet alone, and the generator's segment file from a phone book, too.
    void readsSpreadsheetsAndPhoneBooks() {
        const QString sources = m_dir.filePath("sources");
        QVERIFY(QDir().mkpath(sources));
        QProcess python;
        // A script builds the source files; the test waits up to two minutes for it and fails with
        // its error output.
        python.start("/usr/bin/python3", {ND_SOURCE_DIR "/tests/workspace/make_number_sources.py", sources});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
                 python.readAllStandardError().constData());
        const QString sheet = sources + "/sheets.xlsx";
        const QString book = sources + "/crm.csv";

        NumberList expected;
        NumberList phoneBook;
        SourceReport report;
        QString error;
        // The expected list comes from the core reader and filter, and the reader's report is kept
        // for the message check.
        QVERIFY(ReadNumberSource(sheet, expected, &report, &error));
        QVERIFY(ReadNumberSource(book, phoneBook, nullptr, &error));
        NumberList removed;
        FilterByPhoneBook(expected, phoneBook, removed);
        // The phone book must remove something, so that the filter is actually exercised.
        QVERIFY(!removed.isEmpty());

        const QString output = m_dir.filePath("from-sheet.txt");
        QByteArray out;
        QByteArray err;
        QVERIFY2(run({sheet, "--filter", book, "-o", output}, &out, &err) == 0, err.constData());
        QCOMPARE(ReadAll(output), bytesOf(expected, "expected-from-sheet.txt"));
        // The tool's messages must carry the reader's summary.
        QVERIFY2(QString::fromUtf8(err).contains(report.summary()), err.constData());

        NumberList sorted;
        QVERIFY(ReadNumberSource(sources + "/table.ods", sorted, nullptr, &error));
        SortText(sorted);
        QVERIFY2(run({sources + "/table.ods", "--sort", "-o", output}, &out, &err) == 0, err.constData());
        QCOMPARE(ReadAll(output), bytesOf(sorted, "expected-sorted-sheet.txt"));

        const QString damaged = sources + "/damaged.xlsx";
        // A damaged spreadsheet gives exit code 1 and a message that names the file.
        QCOMPARE(run({damaged, "--sort", "-o", output}, &out, &err), 1);
        QVERIFY2(QString::fromUtf8(err).contains(damaged), err.constData());
    }

    void helpInBothLanguages() {
        QByteArray out;
        QCOMPARE(run({"--help"}, &out), 0);
        const QString text = QString::fromUtf8(out);
        // The help text holds both languages; these checks pin the wording of some of its lines.
        QVERIFY(text.contains("用法: numberdesk-batch"));
        QVERIFY(text.contains("Usage: numberdesk-batch"));
        QVERIFY(text.contains("--plan current|classic   去非手机号、运营商分析和归属地明细所用的号段表"));
        QVERIFY(text.contains("--plan current|classic   carrier table of --remove-non-mobile, --carriers and"));
        QVERIFY(text.contains("--annotate 文件          导出归属地明细"));
        QVERIFY(text.contains("--annotate FILE          per-number location table"));
        QVERIFY(text.contains("--normalize              规范号码"));
        QVERIFY(text.contains("--normalize              rewrite hand-written numbers"));
    }
};

// Creates the application object and runs the test slots.
QTEST_MAIN(TestBatchTool)
#include "test_batch_tool.moc"
