/*
 * Unit tests for the workspace's list tools, all run on NumberList entries without any window.
 * Small helpers turn QStringList rows into a NumberList and back, and flatten a GroupTable into
 * "name:entry,…" lines, so every check compares plain string lists. Most tests are data-driven: a
 * _data function adds rows and the paired slot fetches them. Where a tool fills a GroupTable or
 * NumberList, the test seeds it with a stale entry first, so the expected values also show that
 * the tool replaces the contents rather than appending to them.
 */
#include "workspace/affix.h"
#include "workspace/generate.h"
#include "workspace/location_analysis.h"
#include "workspace/normalize.h"
#include "workspace/number_remain.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each string is stored as its UTF-8 bytes, in the given order; Entries reads them back the same
// way, so ASCII and Chinese text survive a round trip.
NumberList ListOf(const QStringList &entries) {
    NumberList list;
    for (const QString &e : entries) {
        list.append(e.toUtf8());
    }
    return list;
}

QStringList Entries(const NumberList &list) {
    QStringList out;
    for (qint64 i = 0; i < list.size(); ++i) {
        out << QString::fromUtf8(list.at(i).toByteArray());
    }
    return out;
}

// "name:entry,entry" per group, in slot order.
QStringList Groups(const GroupTable &table) {
    QStringList out;
    // Slots are numbered from 1 up to groupCount inclusive, so slot 0 is never read, and the
    // output keeps slot order, not name order.
    for (int k = 1; k <= table.groupCount(); ++k) {
        out << table.slotName(k) + QLatin1Char(':') + Entries(table.slot(k)).join(QLatin1Char(','));
    }
    return out;
}

// Written forms of a number and what "规范号码" makes of them (GBK bytes; an empty
// result: the entry stays as it was).
struct WrittenForm {
    const char *name;
    QByteArray entry;
    QByteArray normal;
};
// A function-local static, built once and shared by both normalize tests, so each form is checked
// by NormalizedNumber alone and by the list pass.
const QList<WrittenForm> &WrittenForms() {
    // The rows down to the full-width ones expect a change. Every later row expects an empty
    // result, the empty entry included, so each of them counts as unchanged in the list pass.
    static const QList<WrittenForm> forms = {
        {"plus, country code, dashes", "+86 138-0013-8000", "13800138000"},
        {"0086 and a space", "0086 13800138000", "13800138000"},
        {"86 and a dash", "86-13800138000", "13800138000"},
        {"brackets and spaces", "(138) 0013 8000", "13800138000"},
        {"dots, tabs and blanks around", "\t138.0013.8000 ", "13800138000"},
        {"blanks around", " 13800138000 ", "13800138000"},
        {"plus inside brackets", "(+86) 138 0013 8000", "13800138000"},
        {"0086 run together", "008613800138000", "13800138000"},
        {"full-width digits",
         "\xa3\xb1\xa3\xb3\xa3\xb8\xa3\xb0\xa3\xb0\xa3\xb1\xa3\xb3\xa3\xb8\xa3\xb0\xa3\xb0\xa3\xb0", "13800138000"},
        {"full-width plus, space, brackets, dash, dot",
         "\xa3\xab\xa3\xb8\xa3\xb6\xa1\xa1\xa3\xa8"
         "138\xa3\xa9\xa3\xad"
         "0013\xa3\xae"
         "8000",
         "13800138000"},
        {"already 11 digits", "13800138000", ""},
        {"plus without 86", "+13800138000", ""},
        {"plus after a digit", "86+13800138000", ""},
        {"two plus signs", "++8613800138000", ""},
        {"10 digits", "138-0013-800", ""},
        {"12 digits", "138001380001", ""},
        {"not starting with 1", "238 0013 8000", ""},
        {"86 before a non-mobile", "8623800138000", ""},
        {"two numbers", "13800138000 13900139000", ""},
        {"86 twice", "86 86 13800138000", ""},
        {"a letter", "tel:13800138000", ""},
        {"a hash", "138-0013-8000#", ""},
        {"other double-byte text",
         "\xb1\xb1\xbe\xa9"
         "13800138000",
         ""}, // 北京
        {"a lone lead byte", "13800138000\xa3", ""},
        {"empty", "", ""},
        {"very long digit run", "1380013800013800138000138001380001380013800", ""},
    };
    return forms;
}

} // namespace

class TestWorkspaceToolsCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void locationGrouping_data();
    void locationGrouping();
    void filterByMatch_data();
    void filterByMatch();
    void segmentSplit();
    void batchExport_data();
    void batchExport();
    void batchExportStopsAtUnwritableFile();
    void batchCountsBelowOneRefused_data();
    void batchCountsBelowOneRefused();
    void affixEdits_data();
    void affixEdits();
    void generateAscending_data();
    void generateAscending();
    void generateRandomIsCyclicArrangement();
    void trailingWindow_data();
    void trailingWindow();
    void hasSegment_data();
    void hasSegment();
    void normalizeWrittenForms_data();
    void normalizeWrittenForms();
    void normalizeListInOnePass();
};

void TestWorkspaceToolsCore::locationGrouping_data() {
    QTest::addColumn<QStringList>("rows"); // the fake database: segment=province#city
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("lookups");
    QTest::addColumn<int>("unknown");
    QTest::addColumn<QStringList>("groups");

    // The five-character row 13800 sits beside 1380000 so that a number shorter than seven
    // characters can be looked up whole.
    const QStringList rows{"1380000=北京#北京", "13800=北京#北京", "1390000=广东#广州", "1370000=上海#上海",
                           "1350000=浙江#杭州"};
    // Three numbers cost one lookup: a segment that was found is asked for once and then reused.
    QTest::newRow("three numbers of one known segment")
        << rows << QStringList{"13800001111", "13800002222", "13800003333"} << 1 << 0
        << QStringList{"北京#北京:13800001111,13800002222,13800003333"};
    // Two numbers cost two lookups: a segment that was not found is asked for again each time it
    // comes up.
    QTest::newRow("unknown segment asked for every number, grouped as unknown")
        << rows << QStringList{"19900001111", "19900002222"} << 2 << 2
        << QStringList{"未知#未知:19900001111,19900002222"};
    QTest::newRow("two segments of one city share a group in list order")
        << QStringList{"1380000=广东#广州", "1390000=广东#广州"}
        << QStringList{"13900001111", "13800001111", "13900002222"} << 2 << 0
        << QStringList{"广东#广州:13900001111,13800001111,13900002222"};
    QTest::newRow("short number looked up with all of it")
        << rows << QStringList{"13800", "13800"} << 1 << 0 << QStringList{"北京#北京:13800,13800"};
    // Traced: 1990000 misses (1), 1370000 hits (2), the empty entry misses (3), 1380000 hits (4),
    // 1990000 misses again (5), 1350000 hits (6), and the second 1370000 is reused. That gives 6
    // lookups and 3 unknowns. The known groups follow in name order, and the empty entry stays
    // among the unknowns.
    QTest::newRow("known and unknown mixed, unknown group takes the last slot")
        << rows
        << QStringList{"19900001111", "13700001111", "", "13800001111", "19900001111", "13500001111", "13700002222"}
        << 6 << 3
        << QStringList{"上海#上海:13700001111,13700002222", "北京#北京:13800001111", "浙江#杭州:13500001111",
                       "未知#未知:19900001111,,19900001111"};
    QTest::newRow("empty list") << rows << QStringList{} << 0 << 0 << QStringList{};
    // A database (or a table merged into it) may name the place 未知/未知 itself.
    QTest::newRow("row named 未知/未知 and segments without a row share one group in list order")
        << (QStringList(rows) << "1360000=未知#未知")
        << QStringList{"19900001111", "13600001111", "13800001111", "abc", "13600002222", "19900002222"} << 5 << 3
        << QStringList{"未知#未知:19900001111,13600001111,abc,13600002222,19900002222", "北京#北京:13800001111"};
    // No lookup fails here, so unknown is 0, yet the 未知#未知 group still takes the last slot after
    // 浙江#杭州.
    QTest::newRow("row named 未知/未知 alone still stands last")
        << (QStringList(rows) << "1360000=未知#未知") << QStringList{"13600001111", "13500001111"} << 2 << 0
        << QStringList{"未知#未知:13600001111", "浙江#杭州:13500001111"};
}

void TestWorkspaceToolsCore::locationGrouping() {
    QFETCH(QStringList, rows);
    QFETCH(QStringList, numbers);
    QFETCH(int, lookups);
    QFETCH(int, unknown);
    QFETCH(QStringList, groups);

    QHash<QByteArray, QStringList> database;
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char('='));
        // Each row splits on '=' into segment and place, and the place splits on '#' into province
        // and city.
        database.insert(parts[0].toLatin1(), parts[1].split(QLatin1Char('#')));
    }
    int asked = 0;
    // The callback counts every call, so the test can check that stats.lookups matches the real
    // number of calls.
    const SegmentLookup lookup = [&](QByteArrayView segment, QString *province, QString *city) {
        ++asked;
        const auto it = database.constFind(segment.toByteArray());
        if (it == database.constEnd()) {
            return false;
        }
        *province = it->at(0);
        *city = it->at(1);
        return true;
    };
    GroupTable table;
    // A stale group that must not survive the analysis; Groups(table) would show it otherwise.
    table.add(QStringLiteral("stale"), "1");
    const LocationAnalysisStats stats = AnalyseLocations(ListOf(numbers), lookup, table);
    QCOMPARE(asked, lookups);
    QCOMPARE(stats.lookups, qint64(lookups));
    QCOMPARE(stats.unknown, qint64(unknown));
    QCOMPARE(Groups(table), groups);
    // Nothing is dropped: the groups add up to the list.
    qint64 sum = 0;
    for (int k = 1; k <= table.groupCount(); ++k) {
        sum += table.slot(k).size();
    }
    QCOMPARE(sum, qint64(numbers.size()));
    // The unknown group stands last in the index, after 浙江 that sorts after 未知.
    if (unknown > 0 || table.slotOf(QStringLiteral("未知#未知")) != 0) {
        QVERIFY(table.nameIndex().last().startsWith(QStringLiteral("未知#未知=")));
    }
}

void TestWorkspaceToolsCore::filterByMatch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("trailing");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("expected");

    // The list every row starts from.
    QTest::newRow("keep leading 135;139")
        << "135;139" << false << true << QStringList{"13512345674", "13900000000", "135"};
    // Only 13512345674 ends in 4, so only it is removed; entries shorter than the piece simply do
    // not match.
    QTest::newRow("remove trailing 4") << "4" << true << false
                                       << QStringList{"13900000000", "13812345678", "135", "13"};
    // "135;" yields 135 and an empty piece. The empty piece matches every entry, so keeping keeps
    // all and removing removes all.
    QTest::newRow("trailing semicolon keeps all")
        << "135;" << false << true << QStringList{"13512345674", "13900000000", "13812345678", "135", "13"};
    QTest::newRow("trailing semicolon removes all") << "135;" << false << false << QStringList{};
    // Blank text trims to one empty piece, which matches everything.
    QTest::newRow("spaces only are one empty piece")
        << "   " << true << true << QStringList{"13512345674", "13900000000", "13812345678", "135", "13"};
    // 135 and 13 are shorter than 1351, so only the full number can carry it as a prefix.
    QTest::newRow("piece longer than the number never matches")
        << "1351" << false << true << QStringList{"13512345674"};
    // The text is trimmed only at its ends, so the pieces become 139 and " 135". The leading space
    // keeps the second piece from matching anything.
    QTest::newRow("pieces not trimmed inside") << " 139; 135 " << false << true << QStringList{"13900000000"};
}

void TestWorkspaceToolsCore::filterByMatch() {
    QFETCH(QString, text);
    QFETCH(bool, trailing);
    QFETCH(bool, keep);
    QFETCH(QStringList, expected);

    NumberList list = ListOf({"13512345674", "13900000000", "13812345678", "135", "13"});
    FilterByMatch(list, DigitPieces(text), trailing ? MatchSide::Trailing : MatchSide::Leading, keep);
    QCOMPARE(Entries(list), expected);
}

void TestWorkspaceToolsCore::segmentSplit() {
    GroupTable table;
    table.add(QStringLiteral("stale"), "1");
    const NumberList list = ListOf({"13900001111", "13800001111", "13900002222", "138"});
    SplitBySegment(list, table);
    // Entries are keyed by their first seven characters, or by the whole entry when it is shorter
    // (138), and slots follow the order of first appearance.
    QCOMPARE(Groups(table), (QStringList{"1390000:13900001111,13900002222", "1380000:13800001111", "138:138"}));
    // The name index is sorted by name, each item written as name=slot, so 138 comes first
    // although it has slot 3.
    QCOMPARE(table.nameIndex(), (QStringList{"138=3", "1380000=2", "1390000=1"}));
    QCOMPARE(Entries(list).size(), 4); // the list itself is untouched
}

void TestWorkspaceToolsCore::batchExport_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("sizes");

    // A limit of -1 puts no cap on the number of files; a limit of 2 stops after two full files
    // and drops the last 500 entries.
    QTest::newRow("2500 by 1000, all files") << 2500 << -1 << QList<int>{1000, 1000, 500};
    QTest::newRow("2500 by 1000, two files only") << 2500 << 2 << QList<int>{1000, 1000};
    QTest::newRow("2000 by 1000, exact") << 2000 << -1 << QList<int>{1000, 1000};
    QTest::newRow("empty list") << 0 << -1 << QList<int>{};
}

void TestWorkspaceToolsCore::batchExport() {
    QFETCH(int, count);
    QFETCH(int, limit);
    QFETCH(QList<int>, sizes);

    NumberList list;
    for (int i = 0; i < count; ++i) {
        list.append(QByteArray::number(13800000000LL + i));
    }
    QTemporaryDir desk;
    const QString folder = BatchFolder(desk.path());
    // A stale file of the same name is replaced, one beyond the last is left alone.
    QDir().mkpath(folder);
    // File 1 is written beforehand with other content. Reading it back below, with 1000 entries
    // starting at the list's first, shows it was overwritten.
    QFile stale(BatchFileName(folder, QStringLiteral("demo"), 1));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("old\r\n");
    stale.close();

    qint64 written = -1;
    QString error;
    QVERIFY2(ExportBatches(list, folder, QStringLiteral("demo"), 1000, limit, &written, &error), qPrintable(error));
    QCOMPARE(written, qint64(sizes.size()));
    qint64 first = 0;
    for (int k = 1; k <= sizes.size(); ++k) {
        NumberList back;
        QVERIFY(ReadNumberFile(BatchFileName(folder, QStringLiteral("demo"), k), back, &error));
        QCOMPARE(back.size(), qint64(sizes[k - 1]));
        // first holds the list index where file k begins: 0, 1000 and 2000 for the first row.
        QCOMPARE(back.at(0), list.at(first));
        first += sizes[k - 1];
    }
    // The isEmpty case lets this check pass for the empty list, where the stale file 1 may still
    // be there.
    QVERIFY(!QFile::exists(BatchFileName(folder, QStringLiteral("demo"), sizes.size() + 1)) || sizes.isEmpty());
    QVERIFY(QDir(folder).exists());
}

void TestWorkspaceToolsCore::batchExportStopsAtUnwritableFile() {
    NumberList list = ListOf({"1", "2", "3"});
    QTemporaryDir desk;
    const QString folder = BatchFolder(desk.path());
    // A folder at file 2's path makes that write fail; with an empty name the files are _1.txt,
    // _2.txt and so on.
    QVERIFY(QDir().mkpath(BatchFileName(folder, QString(), 2))); // a folder where file 2 should go
    qint64 written = 0;
    QString error;
    QVERIFY(!ExportBatches(list, folder, QString(), 1, -1, &written, &error));
    // The export stops at the first failure: file 1 is written and counted, and the error names
    // the file that could not be written.
    QCOMPARE(written, qint64(1));
    QVERIFY(QFile::exists(folder + QStringLiteral("/_1.txt")));
    QVERIFY(error.contains(QStringLiteral("_2.txt")));
}

void TestWorkspaceToolsCore::batchCountsBelowOneRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-5") << "-5" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not a number") << "1千" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("1000") << "1000" << true;
}

void TestWorkspaceToolsCore::batchCountsBelowOneRefused() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    // -99 marks an untouched value. It is compared only when parsing succeeds, so what a failed
    // parse leaves behind is not checked.
    qint64 value = -99;
    QCOMPARE(ParseBatchCount(text, &value), ok);
    if (ok) {
        QCOMPARE(value, text.toLongLong());
    }
    // The export itself refuses a count below 1 instead of dividing by it.
    QTemporaryDir desk;
    qint64 written = 0;
    QString error;
    QVERIFY(!ExportBatches(ListOf({"1"}), BatchFolder(desk.path()), QString(), 0, -1, &written, &error));
    QCOMPARE(written, qint64(0));
}

void TestWorkspaceToolsCore::affixEdits_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("add prefix 86") << "add-front"
                                   << "86" << QStringList{"13800001111", ""} << QStringList{"8613800001111", "86"};
    QTest::newRow("add suffix") << "add-end"
                                << "#" << QStringList{"1", "2"} << QStringList{"1#", "2#"};
    // 86 is removed only as a leading prefix: 13886000000 keeps it, the bare 86 becomes empty, and
    // 8, shorter than the prefix, is left.
    QTest::newRow("delete prefix 86 only at the front")
        << "delete-front"
        << "86" << QStringList{"8613800001111", "13886000000", "86", "8"}
        << QStringList{"13800001111", "13886000000", "", "8"};
    QTest::newRow("delete suffix 8 once")
        << "delete-end"
        << "8" << QStringList{"13812345678", "13800000000"} << QStringList{"1381234567", "13800000000"};
    QTest::newRow("delete is case-sensitive") << "delete-front"
                                              << "a" << QStringList{"A1", "a1"} << QStringList{"A1", "1"};
    QTest::newRow("keep first 7") << "keep"
                                  << "7" << QStringList{"13812345678", "1381", ""}
                                  << QStringList{"1381234", "1381", ""};
    // Keeping 11 leaves an 11-digit mobile as it is and cuts a 12-digit entry down to 11
    // characters.
    QTest::newRow("keep first 11 leaves mobiles")
        << "keep"
        << "11" << QStringList{"13812345678", "138123456789"} << QStringList{"13812345678", "13812345678"};
}

void TestWorkspaceToolsCore::affixEdits() {
    QFETCH(QString, op);
    QFETCH(QString, text);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    NumberList list = ListOf(before);
    const QByteArray t = text.toUtf8();
    if (op == QLatin1String("add-front")) {
        AddAffix(list, AffixSide::Front, t);
    } else if (op == QLatin1String("add-end")) {
        AddAffix(list, AffixSide::End, t);
    } else if (op == QLatin1String("delete-front")) {
        DeleteAffix(list, AffixSide::Front, t);
    } else if (op == QLatin1String("delete-end")) {
        DeleteAffix(list, AffixSide::End, t);
    } else {
        // Every op other than the four edits is keep, and its text is read as the length, an int.
        KeepFirst(list, text.toInt());
    }
    QCOMPARE(Entries(list), after);
}

void TestWorkspaceToolsCore::generateAscending_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<QString>("trailing"); // empty: no trailing filter
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QString>("last");

    // A segment line gains every four-digit ending from 0000 to 9999 in ascending order, so one
    // line gives 10000 candidates.
    QTest::newRow("one segment, all 10000") << QStringList{"1380000"} << qint64(10000) << QString() << 10000
                                            << QStringList{"13800000000", "13800000001"} << "13800009999";
    QTest::newRow("quantity 5") << QStringList{"1380000"} << qint64(5) << QString() << 5
                                << QStringList{"13800000000", "13800000001", "13800000002", "13800000003"}
                                << "13800000004";
    // Every candidate ending in 8 matches the piece 8, one in ten, hence 1000; the piece 88 adds
    // none that 8 did not already take.
    QTest::newRow("trailing 8;88 gives the 1000 ending in 8")
        << QStringList{"1380000"} << qint64(10000) << "8;88" << 1000 << QStringList{"13800000008", "13800000018"}
        << "13800009998";
    QTest::newRow("trailing list ending in ; accepts all")
        << QStringList{"1380000"} << qint64(10000) << "8;" << 10000 << QStringList{"13800000000"} << "13800009999";
    // Quantity caps each line, not the whole list: two copies of the line give 2 + 2 = 4 entries,
    // and the empty line adds none.
    QTest::newRow("duplicate segment lines, empty lines skipped")
        << QStringList{"1380000", "", "1380000"} << qint64(2) << QString() << 4
        << QStringList{"13800000000", "13800000001", "13800000000"} << "13800000001";
    QTest::newRow("quantity 0 empties the list")
        << QStringList{"1380000"} << qint64(0) << QString() << 0 << QStringList{} << QString();
    QTest::newRow("short line never matches a trailing piece")
        << QStringList{"138"} << qint64(10000) << "8" << 0 << QStringList{} << QString();
    QTest::newRow("short line, trailing list ending in ; accepts all")
        << QStringList{"138001"} << qint64(5) << ";" << 5 << QStringList{"1380010000", "1380010001"}
        << "1380010004";
    // The candidates here have twelve characters. The window is the four characters after the
    // seventh, so 138000010010 matches on its window 1001, while 138000010001 does not.
    QTest::newRow("long line: window before the last characters")
        << QStringList{"13800001"} << qint64(3) << "1" << 3 << QStringList{"138000010010", "138000010011"}
        << "138000010012";
}

void TestWorkspaceToolsCore::generateAscending() {
    QFETCH(QStringList, lines);
    QFETCH(qint64, quantity);
    QFETCH(QString, trailing);
    QFETCH(int, count);
    QFETCH(QStringList, head);
    QFETCH(QString, last);

    GenerateOptions options;
    options.quantity = quantity;
    options.filterTrailing = !trailing.isEmpty();
    options.trailing = DigitPieces(trailing);
    // A stale entry that the generator must clear; count does not include it.
    NumberList list = ListOf({"stale"});
    GenerateNumbers(lines, options, list);
    QCOMPARE(list.size(), qint64(count));
    const QStringList entries = Entries(list);
    QCOMPARE(entries.mid(0, head.size()), head);
    if (count > 0) {
        QCOMPARE(entries.last(), last);
    }
    // The extra ends-with check runs only for the 8;88 row, where every kept entry must end in 8.
    if (options.filterTrailing && trailing == QLatin1String("8;88")) {
        for (const QString &e : entries) {
            QVERIFY(e.endsWith(QLatin1Char('8')));
        }
    }
}

void TestWorkspaceToolsCore::generateRandomIsCyclicArrangement() {
    // Each start value must give all 10000 candidates of one line exactly once, in an order that
    // is not ascending and that does not begin with the last candidate.
    for (quint64 start : {1ULL, 2ULL, 42ULL, 20261212ULL, 0xFFFFFFFFULL}) {
        GenerateOptions options;
        options.random = true;
        options.start = start;
        NumberList list;
        GenerateNumbers({QStringLiteral("1390000")}, options, list);
        QCOMPARE(list.size(), qint64(10000));
        QVERIFY(list.at(0) != QByteArrayView("13900009999"));
        QSet<QByteArray> seen;
        bool ascending = true;
        for (qint64 i = 0; i < list.size(); ++i) {
            seen.insert(list.at(i).toByteArray());
            ascending = ascending && (i == 0 || list.at(i - 1) < list.at(i));
        }
        QCOMPARE(seen.size(), 10000);
        QVERIFY(!ascending);
    }
    // With a quantity the random draw still never repeats a candidate.
    GenerateOptions few;
    few.random = true;
    few.start = 7;
    few.quantity = 300;
    few.filterTrailing = true;
    few.trailing = DigitPieces(QStringLiteral("8"));
    NumberList list;
    GenerateNumbers({QStringLiteral("1390000")}, few, list);
    QCOMPARE(list.size(), qint64(300));
    QSet<QByteArray> seen;
    for (qint64 i = 0; i < list.size(); ++i) {
        QVERIFY(list.at(i).endsWith('8'));
        seen.insert(list.at(i).toByteArray());
    }
    QCOMPARE(seen.size(), 300);
}

void TestWorkspaceToolsCore::trailingWindow_data() {
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<bool>("match");
    // These rows pin the window to the four characters after the seventh. 1380008 has no window
    // and fails. 138000010001 has the window 1000 and fails, although it ends in 1. An empty piece
    // matches even a short window.
    QTest::newRow("last digit") << "13800000008"
                                << "8" << true;
    QTest::newRow("last two") << "13800000088"
                              << "9;88" << true;
    QTest::newRow("no piece") << "13800000087"
                              << "8;88" << false;
    QTest::newRow("empty piece") << "13800000087"
                                 << "" << true;
    QTest::newRow("empty piece, candidate shorter than the window") << "1380010000"
                                                                    << "" << true;
    QTest::newRow("empty piece after others, short candidate") << "1380010000"
                                                               << "8;" << true;
    QTest::newRow("window past the end") << "1380008"
                                         << "8" << false;
    QTest::newRow("window before the end") << "138000010010"
                                           << "1" << true;
    QTest::newRow("last character outside the window") << "138000010001"
                                                       << "1" << false;
}

void TestWorkspaceToolsCore::trailingWindow() {
    QFETCH(QString, candidate);
    QFETCH(QString, pieces);
    QFETCH(bool, match);
    QCOMPARE(TrailingMatches(candidate.toLatin1(), DigitPieces(pieces)), match);
}

void TestWorkspaceToolsCore::hasSegment_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("segment");
    QTest::addColumn<bool>("found");
    QTest::newRow("listed") << "1380000\n1390000"
                            << "1390000" << true;
    QTest::newRow("not listed") << "1380000"
                                << "1390000" << false;
    QTest::newRow("anywhere in the text") << "x13900001"
                                          << "1390000" << true;
    // The segment is read as an integer, so 0000012 becomes 12 and is found in the memo text 12.
    QTest::newRow("leading zeros read as integer") << "12"
                                                   << "0000012" << true;
    // Text that is not a number is never found, even when the memo holds it.
    QTest::newRow("not a number") << "abc"
                                  << "abc" << false;
}

void TestWorkspaceToolsCore::hasSegment() {
    QFETCH(QString, memo);
    QFETCH(QString, segment);
    QFETCH(bool, found);
    QCOMPARE(HasSegment(memo, segment), found);
}

void TestWorkspaceToolsCore::normalizeWrittenForms_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("normal");
    for (const WrittenForm &form : WrittenForms()) {
        QTest::newRow(form.name) << form.entry << form.normal;
    }
}

void TestWorkspaceToolsCore::normalizeWrittenForms() {
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, normal);
    // An empty expected value means NormalizedNumber gives no normal form for that entry.
    QCOMPARE(NormalizedNumber(entry), normal);
}

void TestWorkspaceToolsCore::normalizeListInOnePass() {
    NumberList list;
    QList<QByteArray> expected;
    qint64 changes = 0;
    for (const WrittenForm &form : WrittenForms()) {
        list.append(form.entry);
        expected.append(form.normal.isEmpty() ? form.entry : form.normal);
        // Only forms with a non-empty normal result count as a change; the rest must stay as
        // written.
        changes += form.normal.isEmpty() ? 0 : 1;
    }
    QCOMPARE(NormalizeNumbers(list), changes);
    QList<QByteArray> entries;
    for (qint64 i = 0; i < list.size(); ++i) {
        entries.append(list.at(i).toByteArray());
    }
    QCOMPARE(entries, expected);
    // After the first pass every changed entry has 11 digits starting with 1. The
    // already-11-digits row shows such entries are left alone, so a second pass counts 0.
    QCOMPARE(NormalizeNumbers(list), qint64(0)); // a second pass finds nothing to do
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestWorkspaceToolsCore)
#include "test_workspace_tools_core.moc"
