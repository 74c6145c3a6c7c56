/*
 * Exercises the number-list core with Qt Test: reading and writing line files, how NumberList
 * stores each entry (packed or as text), carrier lookup under both numbering plans, text-order
 * sorting, seeded shuffling, de-duplication, phone-book filtering, external sorting through
 * temporary runs, and the GroupTable name index. Each test builds a list from plain byte arrays
 * with ListOf, runs one operation, and reads the result back with EntriesOf. The large-list tests
 * check the library against std::sort with TextLess, a linear duplicate pass and std::set look-ups
 * over folded entries. Throughout, the operations hand back removed entries in the reverse of the
 * order in which they were found.
 */
#include "workspace/carrier.h"
#include "workspace/external_sort.h"
#include "workspace/group_table.h"
#include "workspace/list_ops.h"
#include "workspace/number_list.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Appends the entries in order, so the list itself decides whether each one is held packed or as
// text, as it would for entries read from a file.
NumberList ListOf(const QList<QByteArray> &entries) {
    NumberList list;
    for (const QByteArray &e : entries) {
        list.append(e);
    }
    return list;
}

// Copies every entry out as bytes in index order, so comparisons do not depend on how an entry is
// stored.
QList<QByteArray> EntriesOf(const NumberList &list) {
    QList<QByteArray> out;
    for (qint64 i = 0; i < list.size(); ++i) {
        out.append(list.at(i).toByteArray());
    }
    return out;
}

// An unopenable file yields the marker text rather than an empty array, so comparing it against an
// expected empty file still fails.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Mostly eleven-digit numbers (some twelve or seven digits, copies far apart) with
// awkward entries spread through them: blank, padded, lettered in both cases, GBK,
// longer than a packed key. The numbers all begin with 130, or with `spread` with 130
// to 190, as a list of today's numbers does.
QList<QByteArray> MixedEntries(bool spread = false) {
    // These 31 entries are inserted at every 997th step, cycling through the list: i = 0, 997, …,
    // 199397 gives 201 insertions, so each awkward entry appears six or seven times and its copies
    // lie far apart.
    const QList<QByteArray> awkward = {"", "0", "00", "1", "10", "9", "099", "0123456789", "13800138000",
                                       "138001380001", "123456789012345", "1234567890123456",
                                       "12345678901234567890", " 13800138000", "13800138000 ", "+8613800138000",
                                       "tel:138", "ABC", "abc", "aBc", "\xd6\x41", "\xd6\x61", "1380013800a",
                                       "1380013800A", "138-0013-8000", "\t", "999999999999999", "1/", "1:",
                                       "13800138000\x80", "1380013"};
    // The result holds 200000 generated numbers plus the 201 awkward insertions.
    QList<QByteArray> entries;
    // The modulo is taken before the multiply, and 7919 shares no factor with 60000. Without
    // `spread`, i and i + 60000 therefore give the same number. For i = 1: 13000000000 + 7919 ×
    // 1009 = 13007990271. With `spread`, i % 7 adds up to 6000000000, so prefixes run from 130 up
    // to 190.
    for (int i = 0; i < 200000; ++i) {
        if (i % 997 == 0) {
            entries.append(awkward[(i / 997) % awkward.size()]);
        }
        // Eleven digits mostly, some twelve or seven; copies come back far apart.
        const qint64 number =
            13000000000LL + (static_cast<qint64>(i) * 7919) % 60000 * 1009 + (spread ? i % 7 * 1000000000LL : 0);
        // The largest base is 13000000000 + 59999 × 1009 = 13060538991, which is still eleven
        // digits.
        QByteArray digits = QByteArray::number(number);
        // Every 31st number gets its last digit of i appended, making twelve digits; otherwise
        // every 37th is cut to its first seven digits. Many of the cut numbers collide, which adds
        // more copies.
        if (i % 31 == 0) {
            digits += QByteArray::number(i % 10);
        } else if (i % 37 == 0) {
            digits.truncate(7);
        }
        entries.append(digits);
    }
    return entries;
}

} // namespace

// Qt Test runs each private slot as a test; a slot with a matching _data slot runs once for each
// row that slot adds.
class TestWorkspaceCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readLines_data();
    void readLines();
    void writeEndsEveryEntry();
    void compactKeepsSurvivorsInOrder();
    void packedAndTextEntries();
    void carrierOf_data();
    void carrierOf();
    void carrierAnalysisSlotsFollowFirstOccurrence();
    void removeNonMobile();
    void carrierUnderBothPlans_data();
    void carrierUnderBothPlans();
    void carrierAnalysisUnderBothPlans();
    void removeNonMobileUnderBothPlans();
    void sortTextOrder_data();
    void sortTextOrder();
    void textOrderMatchesFoldedComparison();
    void shuffleFollowsGenerator();
    void shuffleSmallLists();
    void removeDuplicates();
    void filterRemovesEveryCopy();
    void largeListsMatchPlainAlgorithms_data();
    void largeListsMatchPlainAlgorithms();
    void externalSortMatchesInMemory();
    void groupIndexSortedAndCaseBlind();
};

// CR, LF and CR LF each end a line. A final line end adds no empty entry, nothing is trimmed, and
// reading stops at the first NUL byte.
void TestWorkspaceCore::readLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("entries");
    using L = QList<QByteArray>;
    QTest::newRow("empty file") << QByteArray() << L{};
    QTest::newRow("CR LF, final end adds nothing") << QByteArray("a\r\nb\r\n") << L{"a", "b"};
    QTest::newRow("last line without end") << QByteArray("a\nb") << L{"a", "b"};
    QTest::newRow("CR alone and LF alone") << QByteArray("a\rb\nc") << L{"a", "b", "c"};
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << L{"a", "", "b"};
    QTest::newRow("blank line kept, no trimming") << QByteArray(" 1 \r\n\r\nx\t") << L{" 1 ", "", "x\t"};
    // The explicit length 7 is needed: the plain char-pointer constructor would stop at the
    // embedded NUL. With it, the reader itself must stop there and drop "c\nd".
    QTest::newRow("stops at first NUL") << QByteArray("a\nb\0c\nd", 7) << L{"a", "b"};
    QTest::newRow("only a line end") << QByteArray("\r\n") << L{""};
}

void TestWorkspaceCore::readLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, entries);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // The list starts non-empty, which shows that reading appends after existing entries instead
    // of replacing them.
    NumberList list = ListOf({"before"});
    QString error;
    QVERIFY(ReadNumberFile(path, list, &error));
    QCOMPARE(EntriesOf(list), QList<QByteArray>{"before"} + entries);
    // A failed read must leave the list as it was (checked by the size comparison below) and fill
    // in the error text.
    QVERIFY(!ReadNumberFile(dir.filePath(QStringLiteral("missing.txt")), list, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(list.size(), entries.size() + 1);
}

// Every entry is followed by CR LF, including the empty entry and the last one. Non-ASCII bytes
// are written exactly as stored.
void TestWorkspaceCore::writeEndsEveryEntry() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    const NumberList list = ListOf({"13800000000", "", "ab\xd6\xd0"});
    QString error;
    QVERIFY(WriteNumberFile(path, list, &error));
    QCOMPARE(ReadAll(path), QByteArray("13800000000\r\n\r\nab\xd6\xd0\r\n"));
    // With three entries, the arguments 1 and 2 write only the empty entry at index 1, so the
    // output is one bare line end.
    QVERIFY(WriteNumberFile(path, list, 1, 2, &error));
    QCOMPARE(ReadAll(path), QByteArray("\r\n"));
    // An empty list writes an empty file, not a lone line end.
    QVERIFY(WriteNumberFile(path, NumberList(), &error));
    QCOMPARE(ReadAll(path), QByteArray());
    // A folder in the way: the write fails and says so.
    QVERIFY(!WriteNumberFile(dir.path(), list, &error));
    QVERIFY(!error.isEmpty());
}

// compactMap passes each entry and its index to the callback. Returning nullopt drops the entry;
// returning a view replaces it; the call returns how many were dropped. Here indices 1, 3 and 5
// ("b", "ccc", "e") go, and "aa", "" and "dd" become "a", "" and "d".
void TestWorkspaceCore::compactKeepsSurvivorsInOrder() {
    NumberList list = ListOf({"aa", "b", "", "ccc", "dd", "e"});
    const qint64 dropped = list.compactMap([](QByteArrayView e, qint64 i) -> std::optional<QByteArrayView> {
        if (i % 2 == 1) {
            return std::nullopt;
        }
        // qMin keeps the empty entry at offset 0, where sliced(1) would be out of range.
        return e.sliced(qMin<qsizetype>(1, e.size())); // keep all but the first character
    });
    QCOMPARE(dropped, 3);
    QCOMPARE(EntriesOf(list), (QList<QByteArray>{"a", "", "d"}));
    // The appended view points into the list's own storage, so the list must copy it correctly
    // even if appending moves that storage.
    list.append(list.at(0)); // appending a view of the list itself
    QCOMPARE(EntriesOf(list), (QList<QByteArray>{"a", "", "d", "a"}));
}

// Entries of up to fifteen digits are held packed, every other entry as text, and an
// entry must be held the one way it can be wherever it comes from (appended, read,
// trimmed by a compaction), or equal entries would not meet. Texts of 8 MB and more
// keep their length apart; they must survive moving, shuffling, sorting and
// de-duplication beside packed entries.
void TestWorkspaceCore::packedAndTextEntries() {
    // 9 << 20 bytes of '5' makes a text over the 8 MB mark. The trailing "x" keeps it from
    // counting as digits.
    const QByteArray longText = QByteArray(9 << 20, '5') + "x";
    // Each entry is paired with whether it must be packed. Up to fifteen digits are packed,
    // including the empty entry and leading zeros. Sixteen digits, spaces, letters and high bytes
    // are held as text.
    const QList<QPair<QByteArray, bool>> cases = {
        {"", true},
        {"0", true},
        {"000000000000000", true},
        {"999999999999999", true},
        {"0000000000000000", false},
        {"1234567890123456", false},
        {"13800138000", true},
        {"13800138000 ", false},
        {" 1", false},
        {"1a", false},
        {"\xb1\xb1", false},
        {longText, false},
    };
    QList<QByteArray> entries;
    for (const auto &[entry, packed] : cases) {
        entries.append(entry);
    }
    const NumberList list = ListOf(entries);
    QTemporaryDir dir;
    QString error;
    QVERIFY(WriteNumberFile(dir.filePath("mixed.txt"), list, &error));
    NumberList read;
    QVERIFY(ReadNumberFile(dir.filePath("mixed.txt"), read, &error));
    // The same checks run on the built list and on the list read back from the file. The cast
    // gives the braced list a single element type.
    for (const NumberList *l : {&list, static_cast<const NumberList *>(&read)}) {
        QCOMPARE(EntriesOf(*l), entries);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            // The failure message shows only the first 20 bytes, so the long text does not flood
            // the output.
            QVERIFY2(NumberList::IsPacked(l->keyAt(i)) == cases[i].second, cases[i].first.left(20).constData());
        }
    }
    QCOMPARE(read, list);

    // Trimmed texts that become digits are packed again, so the list equals one built
    // from the trimmed entries; the long text moves up over the dropped entry before it.
    NumberList trimmed = ListOf({" 13800138000", "drop", longText, "  42  ", "a b"});
    // Index 1 is dropped and the rest are trimmed. " 13800138000" and "  42  " turn into digit
    // strings, so they must be repacked to compare equal to ListOf of the trimmed entries.
    trimmed.compactMap([](QByteArrayView e, qint64 i) -> std::optional<QByteArrayView> {
        if (i == 1) {
            return std::nullopt;
        }
        return e.trimmed();
    });
    QCOMPARE(trimmed, ListOf({"13800138000", longText, "42", "a b"}));
    // "13800138000" and "42" are packed now and add nothing to textBytes; only the long text and
    // the three bytes of "a b" remain as text.
    QCOMPARE(trimmed.textBytes(), longText.size() + 8 + 3);

    // Shuffled: the same exchanges as on a list of positions.
    NumberList shuffled = ListOf(entries + entries);
    // The reference repeats the shuffle with a second generator of the same seed, swapping each
    // position i with same.below(n - 1) on a plain QList. Both must give the same order.
    ShuffleRandom random(86399999);
    ShuffleList(shuffled, random);
    QList<QByteArray> expected = entries + entries;
    ShuffleRandom same(86399999);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        expected.swapItemsAt(i, same.below(static_cast<quint32>(expected.size() - 1)));
    }
    QCOMPARE(EntriesOf(shuffled), expected);
    // Each text appears twice in the doubled list, so its text bytes double.
    QCOMPARE(shuffled.textBytes(), 2 * list.textBytes()); // the texts once each, in list order
    // Removing the first entry after a shuffle must keep the remaining entries, packed and text
    // alike, in their shuffled order.
    shuffled.removeAt(0);
    expected.removeAt(0);
    QCOMPARE(EntriesOf(shuffled), expected);

    // Sorted and de-duplicated: each copy of the long text meets its twin.
    NumberList unique = ListOf(entries + entries);
    NumberList removed;
    RemoveDuplicates(unique, removed);
    QList<QByteArray> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const QByteArray &a, const QByteArray &b) { return TextLess(a, b); });
    QCOMPARE(EntriesOf(unique), sorted);
    std::reverse(sorted.begin(), sorted.end());
    QCOMPARE(EntriesOf(removed), sorted);
}

// CarrierOf returns a carrier name, or an empty string when nothing matches. The default plan also
// matches short texts such as "1", "15" and "30", and "4,1", whose row name says it lies across a
// comma. A wide character never matches.
void TestWorkspaceCore::carrierOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("carrier");
    QTest::newRow("138") << "13812345678"
                         << "移动";
    QTest::newRow("130") << "13012345678"
                         << "联通";
    QTest::newRow("189") << "18912345678"
                         << "电信";
    QTest::newRow("170") << "17012345678"
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("single digit") << "1"
                                  << "移动";
    QTest::newRow("15") << "15"
                        << "移动";
    QTest::newRow("30") << "30"
                        << "联通";
    QTest::newRow("33") << "33"
                        << "电信";
    QTest::newRow("20") << "20"
                        << "";
    QTest::newRow("across a comma") << "4,1"
                                    << "移动";
    QTest::newRow("wide character") << "1中"
                                    << "";
}

void TestWorkspaceCore::carrierOf() {
    QFETCH(QString, text);
    QFETCH(QString, carrier);
    QCOMPARE(CarrierOf(text), carrier);
    // CarrierCodeOf works on the raw UTF-8 bytes and returns 0 for no carrier. Any non-zero code
    // must name the same carrier as the text lookup.
    const int code = CarrierCodeOf(text.toUtf8());
    QCOMPARE(code == 0 ? QString() : CarrierName(code), carrier);
}

// AnalyseCarriers first drops the old "stale" group. It then gives slots in order of first
// occurrence: the 189 number takes slot 1, the 138 number slot 2, and "xyz" together with "" slot
// 3 under "未知". Both 189 numbers share slot 1.
void TestWorkspaceCore::carrierAnalysisSlotsFollowFirstOccurrence() {
    const NumberList list = ListOf({"18900000001", "13800000001", "xyz", "18900000002", ""});
    GroupTable table;
    table.add(QStringLiteral("stale"), "1");
    AnalyseCarriers(list, table);
    QCOMPARE(table.groupCount(), 3);
    QCOMPARE(table.slotOf(QStringLiteral("电信")), 1);
    QCOMPARE(table.slotOf(QStringLiteral("移动")), 2);
    QCOMPARE(EntriesOf(table.slot(1)), (QList<QByteArray>{"18900000001", "18900000002"}));
    QCOMPARE(EntriesOf(table.slot(3)), (QList<QByteArray>{"xyz", ""}));
    // nameIndex lists "name=slot" in name order, not in slot order.
    QCOMPARE(table.nameIndex(), (QStringList{"电信=1", "未知=3", "移动=2"}));
    // Analysing an empty list leaves the table empty, not just the old groups.
    AnalyseCarriers(NumberList(), table);
    QVERIFY(table.isEmpty());
}

// Survivors must be eleven digits after trimming and must have a carrier; they are stored trimmed.
// Removed entries are stored untrimmed, in the reverse of their list order, from "" back to
// "1380000000". 17000000000 has no carrier under the default lookup.
void TestWorkspaceCore::removeNonMobile() {
    NumberList list =
        ListOf({" 13800000000\t", "1380000000", "138000000000", "1380000a000", "17000000000", "18900000000", ""});
    NumberList removed;
    RemoveNonMobile(list, removed);
    QCOMPARE(EntriesOf(list), (QList<QByteArray>{"13800000000", "18900000000"}));
    QCOMPARE(EntriesOf(removed), (QList<QByteArray>{"", "17000000000", "1380000a000", "138000000000", "1380000000"}));
}

// Each row gives a text with its carrier under the Classic and the Current plan. An empty cell
// means no carrier.
void TestWorkspaceCore::carrierUnderBothPlans_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("classic");
    QTest::addColumn<QString>("current");
    struct Row {
        const char *text, *classic, *current;
    };
    const Row rows[] = {
        {"13812345678", "移动", "移动"},
        {"13012345678", "联通", "联通"},
        {"18912345678", "电信", "电信"},
        {"14712345678", "移动", "移动"},
        {"19212345678", "", "广电"},
        {"19912345678", "", "电信"},
        {"16612345678", "", "联通"},
        {"16212345678", "", "电信"},
        {"16512345678", "", "移动"},
        {"16712345678", "", "联通"},
        {"17112345678", "", "联通"},
        {"17212345678", "", "移动"},
        {"17612345678", "", "联通"},
        {"17712345678", "", "电信"},
        {"17812345678", "", "移动"},
        {"18112345678", "", "电信"},
        {"18312345678", "", "移动"},
        {"18512345678", "", "联通"},
        {"19012345678", "", "电信"},
        {"19612345678", "", "联通"},
        {"19812345678", "", "移动"},
        {"17001234567", "", "电信"},
        {"17011234567", "", "电信"},
        {"17021234567", "", "电信"},
        {"17031234567", "", "移动"},
        {"17041234567", "", "联通"},
        {"17051234567", "", "移动"},
        {"17061234567", "", "移动"},
        {"17071234567", "", "联通"},
        {"17081234567", "", "联通"},
        {"17091234567", "", "联通"},
        {"1701", "", "电信"},
        {"170", "", ""}, // 170 needs its fourth digit
        {"170a1234567", "", ""},
        {"13401234567", "移动", "移动"},
        {"13481234567", "移动", "移动"},
        {"13491234567", "移动", ""}, // satellite block: no carrier today
        {"1349", "移动", ""},
        {"134", "移动", ""},     // 134 needs its fourth digit
        {"17412345678", "", ""}, // satellite block
        {"14012345678", "", ""}, // machine-to-machine block
        {"19412345678", "", ""}, // not allocated
        {"12345678901", "", ""},
        {"15", "移动", ""}, // the classic text search finds short entries inside a prefix
        {"1", "移动", ""},
        {"", "", ""},
        {"1中9", "", ""},
    };
    // An empty text gets the row name "empty", because the row needs a name.
    for (const Row &r : rows) {
        QTest::newRow(r.text[0] ? r.text : "empty")
            << QString::fromUtf8(r.text) << QString::fromUtf8(r.classic) << QString::fromUtf8(r.current);
    }
}

void TestWorkspaceCore::carrierUnderBothPlans() {
    QFETCH(QString, text);
    QFETCH(QString, classic);
    QFETCH(QString, current);
    QCOMPARE(CarrierOf(text, NumberingPlan::Classic), classic);
    QCOMPARE(CarrierOf(text, NumberingPlan::Current), current);
    // The raw-entry lookup that the list operations use agrees.
    const int classicCode = CarrierCodeOf(text.toUtf8(), NumberingPlan::Classic);
    const int currentCode = CarrierCodeOf(text.toUtf8(), NumberingPlan::Current);
    QCOMPARE(classicCode == 0 ? QString() : CarrierName(classicCode), classic);
    QCOMPARE(currentCode == 0 ? QString() : CarrierName(currentCode), current);
}

// The same table is analysed twice, and the second run replaces the first. Under Classic only the
// 138 number is known, so the first entry makes "未知" slot 1. Under Current, 192, 138, 1704, 199
// and "xyz" take slots 1 to 5 in order of first occurrence, and 17001234567 joins 199 in slot 4.
void TestWorkspaceCore::carrierAnalysisUnderBothPlans() {
    const NumberList list =
        ListOf({"19212345678", "13800000001", "17041234567", "19912345678", "xyz", "17001234567", "19200000000"});
    GroupTable table;
    AnalyseCarriers(list, table, NumberingPlan::Classic);
    QCOMPARE(table.nameIndex(), (QStringList{"未知=1", "移动=2"}));
    QCOMPARE(EntriesOf(table.slot(1)),
             (QList<QByteArray>{"19212345678", "17041234567", "19912345678", "xyz", "17001234567", "19200000000"}));
    AnalyseCarriers(list, table, NumberingPlan::Current);
    QCOMPARE(table.nameIndex(), (QStringList{"电信=4", "广电=1", "联通=3", "未知=5", "移动=2"}));
    QCOMPARE(EntriesOf(table.slot(1)), (QList<QByteArray>{"19212345678", "19200000000"}));
    QCOMPARE(EntriesOf(table.slot(3)), QList<QByteArray>{"17041234567"});
    QCOMPARE(EntriesOf(table.slot(4)), (QList<QByteArray>{"19912345678", "17001234567"}));
    QCOMPARE(EntriesOf(table.slot(5)), QList<QByteArray>{"xyz"});
}

// Under Classic, every 134 number counts as mobile, so the two 134 numbers stay. Under Current, "
// 17091234567 " is kept trimmed. Reusing `removed` shows that each call replaces its contents: the
// second holds only its own five, newest first.
void TestWorkspaceCore::removeNonMobileUnderBothPlans() {
    const QList<QByteArray> entries{"19212345678", " 17091234567 ", "16612345678", "13800000000", "14012345678",
                                    "1921234567",  "19412345678",   "1701234567a", "13491234567", "13481234567"};
    NumberList list = ListOf(entries);
    NumberList removed;
    RemoveNonMobile(list, removed, NumberingPlan::Classic);
    QCOMPARE(EntriesOf(list), (QList<QByteArray>{"13800000000", "13491234567", "13481234567"}));
    QCOMPARE(removed.size(), 7);
    list = ListOf(entries);
    RemoveNonMobile(list, removed, NumberingPlan::Current);
    QCOMPARE(EntriesOf(list),
             (QList<QByteArray>{"19212345678", "17091234567", "16612345678", "13800000000", "13481234567"}));
    QCOMPARE(EntriesOf(removed),
             (QList<QByteArray>{"13491234567", "1701234567a", "19412345678", "1921234567", "14012345678"}));
}

// Digit strings compare byte by byte, not by value, so "10" < "1389" < "139" < "9", and a prefix
// sorts before longer strings. ASCII letters compare without case, which puts "A" before "a1" and
// "b" before "B2".
void TestWorkspaceCore::sortTextOrder_data() {
    QTest::addColumn<QList<QByteArray>>("input");
    QTest::addColumn<QList<QByteArray>>("sorted");
    using L = QList<QByteArray>;
    QTest::newRow("digits by character, shorter first") << L{"9", "10", "139", "1389"} << L{"10", "1389", "139", "9"};
    QTest::newRow("long digit strings") << L{"12345678901234567", "1234567890123456", "12", ""}
                                        << L{"", "12", "1234567890123456", "12345678901234567"};
    QTest::newRow("letters ignore case") << L{"b", "A", "a1", "B2"} << L{"A", "a1", "b", "B2"};
}

void TestWorkspaceCore::sortTextOrder() {
    QFETCH(QList<QByteArray>, input);
    QFETCH(QList<QByteArray>, sorted);
    NumberList list = ListOf(input);
    SortText(list);
    QCOMPARE(EntriesOf(list), sorted);
}

// The text order decides most pairs on their first differing byte; every pair must
// still compare as the letter-folded entries do (exact bytes breaking ties), also where
// a letter is the trail byte of a double-byte character and must not be folded.
void TestWorkspaceCore::textOrderMatchesFoldedComparison() {
    // The bytes '[', '`' and '@' sit just outside the ASCII letter ranges. The high bytes let
    // letters appear as the second byte of a two-byte character, as the comment above requires.
    const QByteArray alphabet("09AaZz[`@\x81\xd6\xfe\x80\xff -");
    // A fixed seed makes any failing pair repeat from run to run.
    QRandomGenerator random(1212);
    QList<QByteArray> entries{""};
    for (int i = 0; i < 400; ++i) {
        QByteArray e;
        // bounded(7) gives lengths from 0 to 6.
        const int length = random.bounded(7);
        for (int j = 0; j < length; ++j) {
            e += alphabet[random.bounded(int(alphabet.size()))];
        }
        entries.append(e);
        if (i % 4 == 0) {
            // The upper-cased copy makes pairs that are equal once folded common, so the
            // exact-byte tie-break gets exercised.
            entries.append(e.toUpper()); // a case variant next to it
        }
    }
    // std::string compares through char_traits<char>, which orders bytes as unsigned. High bytes
    // therefore sort after ASCII in both the folded and the tie-breaking comparison.
    auto reference = [](const QByteArray &a, const QByteArray &b) {
        std::string fa;
        std::string fb;
        FoldCase(a, fa);
        FoldCase(b, fb);
        if (fa != fb) {
            return fa < fb;
        }
        return std::string(a.constData(), size_t(a.size())) < std::string(b.constData(), size_t(b.size()));
    };
    // 1 + 400 + 100 = 501 entries, so 251001 ordered pairs are checked, each pair in both
    // directions.
    for (const QByteArray &a : entries) {
        for (const QByteArray &b : entries) {
            if (TextLess(a, b) != reference(a, b)) {
                // The entries are printed in hex so high bytes stay readable in the failure.
                QFAIL(qPrintable(QStringLiteral("%1 / %2").arg(QString::fromLatin1(a.toHex()), QString::fromLatin1(b.toHex()))));
            }
        }
    }
}

// A fixed permutation and the generator's final state pin the sequence exactly. A second generator
// with the same seed must reproduce it.
void TestWorkspaceCore::shuffleFollowsGenerator() {
    const NumberList original = ListOf({"a", "b", "c", "d", "e", "f"});
    NumberList list = original;
    ShuffleRandom random(45296789); // 12:34:56.789
    ShuffleList(list, random);
    QCOMPARE(EntriesOf(list), (QList<QByteArray>{"d", "a", "f", "e", "c", "b"}));
    QCOMPARE(random.state(), 1961686399u);
    NumberList again = original;
    ShuffleRandom same(45296789);
    ShuffleList(again, same);
    QCOMPARE(again, list);
    // below(0) and below(1) both return 0.
    QCOMPARE(ShuffleRandom(7).below(0), 0u);
    QCOMPARE(ShuffleRandom(7).below(1), 0u);
}

// For each of these four seeds: a single entry stays put, two entries swap, and the last of seven
// never stays in its place. Sorting afterwards gives back 1 to 7, which shows the shuffle only
// reorders.
void TestWorkspaceCore::shuffleSmallLists() {
    for (quint32 state : {0u, 1u, 86399999u, 4294967295u}) {
        NumberList one = ListOf({"x"});
        ShuffleRandom r1(state);
        ShuffleList(one, r1);
        QCOMPARE(EntriesOf(one), QList<QByteArray>{"x"});
        NumberList two = ListOf({"x", "y"});
        ShuffleRandom r2(state);
        ShuffleList(two, r2);
        QCOMPARE(EntriesOf(two), (QList<QByteArray>{"y", "x"}));
        NumberList many = ListOf({"1", "2", "3", "4", "5", "6", "7"});
        ShuffleRandom r3(state);
        ShuffleList(many, r3);
        QVERIFY(many.at(6) != "7");
        NumberList sorted = many;
        SortText(sorted);
        QCOMPARE(EntriesOf(sorted), (QList<QByteArray>{"1", "2", "3", "4", "5", "6", "7"}));
    }
}

// Duplicates are found after a text-order sort and compared by exact bytes, so "X" and "x" both
// stay and "3 " is distinct from "3". Sorted, the list is 3 3 "3 " 5 5 5 X x x. The copies 3, 5,
// 5, x are returned reversed.
void TestWorkspaceCore::removeDuplicates() {
    NumberList list = ListOf({"5", "3", "5", "x", "X", "x", "3", "5", "3 "});
    NumberList removed;
    RemoveDuplicates(list, removed);
    QCOMPARE(EntriesOf(list), (QList<QByteArray>{"3", "3 ", "5", "X", "x"}));
    QCOMPARE(EntriesOf(removed), (QList<QByteArray>{"x", "5", "5", "3"}));
    // A list with no copies is still sorted, and `removed` is emptied rather than keeping the
    // previous call's copies.
    NumberList clean = ListOf({"2", "1"});
    RemoveDuplicates(clean, removed);
    QCOMPARE(EntriesOf(clean), (QList<QByteArray>{"1", "2"}));
    QVERIFY(removed.isEmpty());
}

// Every entry whose folded form occurs in the folded book is removed. "abc" and "ABC" match "aBc",
// but of the two entries with a high first byte only the exact "\xd6\x61" matches, because the
// byte after the high byte is not folded. " 139" stays because nothing is trimmed. Removed entries
// come back in reverse list order.
void TestWorkspaceCore::filterRemovesEveryCopy() {
    NumberList list = ListOf({"138", "abc", "139", "138", " 139", "ABC", "\xd6\x41", "\xd6\x61"});
    const NumberList book = ListOf({"138", "138", "aBc", "", "\xd6\x61"});
    NumberList removed;
    FilterByPhoneBook(list, book, removed);
    QCOMPARE(EntriesOf(list), (QList<QByteArray>{"139", " 139", "\xd6\x41"}));
    QCOMPARE(EntriesOf(removed), (QList<QByteArray>{"\xd6\x61", "ABC", "138", "abc", "138"}));
}

// Lists long enough to be split over two threads, with awkward entries in both halves
// and copies across them: sort, de-duplication and the phone-book filter must give what
// the plain algorithms give (a comparison sort in text order, dropping each copy of
// the entry before it, a look-up of every folded entry in the folded book).
void TestWorkspaceCore::largeListsMatchPlainAlgorithms_data() {
    QTest::addColumn<bool>("spread");
    QTest::newRow("one prefix") << false;
    QTest::newRow("prefixes 130 to 190") << true;
}

void TestWorkspaceCore::largeListsMatchPlainAlgorithms() {
    QFETCH(bool, spread);
    // About 200201 entries, which makes the list long enough to be split over two threads.
    const QList<QByteArray> entries = MixedEntries(spread);
    const NumberList original = ListOf(entries);

    QList<QByteArray> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const QByteArray &a, const QByteArray &b) { return TextLess(a, b); });
    NumberList list = original;
    SortText(list);
    QCOMPARE(EntriesOf(list), sorted);

    QList<QByteArray> unique;
    QList<QByteArray> copies;
    // Walking the sorted copy, an entry equal to the last kept one is a copy. The copies are then
    // reversed to match the order RemoveDuplicates returns them in.
    for (const QByteArray &e : sorted) {
        (!unique.isEmpty() && unique.last() == e ? copies : unique).append(e);
    }
    std::reverse(copies.begin(), copies.end());
    list = original;
    NumberList removed;
    RemoveDuplicates(list, removed);
    QCOMPARE(EntriesOf(list), unique);
    QCOMPARE(EntriesOf(removed), copies);

    // i runs 0, 3, …, 89997, so the book takes entries[0], entries[6], … up to entries[179994]:
    // 30000 lines plus six awkward ones.
    QList<QByteArray> bookLines = {"abc", "\t", "", "1380013800A", "\xd6\x61", "12345678901234567890"};
    for (int i = 0; i < 90000; i += 3) {
        bookLines.append(entries[i * 2]);
    }
    // The reference keeps each folded book line once in a std::set. Each list entry is then kept
    // or dropped by looking up its own folded form.
    std::set<std::string> book;
    for (const QByteArray &line : bookLines) {
        std::string folded;
        FoldCase(line, folded);
        book.insert(folded);
    }
    QList<QByteArray> kept;
    QList<QByteArray> dropped;
    for (const QByteArray &e : entries) {
        std::string folded;
        FoldCase(e, folded);
        (book.count(folded) ? dropped : kept).append(e);
    }
    std::reverse(dropped.begin(), dropped.end());
    list = original;
    // `removed` is reused; the filter must replace its contents with this call's removals.
    FilterByPhoneBook(list, ListOf(bookLines), removed);
    QCOMPARE(EntriesOf(list), kept);
    QCOMPARE(EntriesOf(removed), dropped);
}

// A list sorted in pieces through temporary runs and merged must give the very files
// the in-memory sort and de-duplication give: copies and case variants spread over
// different runs, an entry longer than a run's read buffer, and a removed list longer
// than the block in which it is read backwards.
void TestWorkspaceCore::externalSortMatchesInMemory() {
    // The two 1500000-digit entries are too long to be packed. They sit at index 1000 and at the
    // end, which puts them in different runs, and each is longer than a run's read buffer.
    QList<QByteArray> entries = MixedEntries();
    const QByteArray huge(1500000, '7');
    entries.insert(1000, huge);
    entries.append(huge);
    const NumberList original = ListOf(entries);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;

    NumberList sorted = original;
    SortText(sorted);
    QVERIFY(WriteNumberFile(dir.filePath("sorted.txt"), sorted, &error));
    NumberList unique = original;
    NumberList removed;
    RemoveDuplicates(unique, removed);
    QVERIFY(WriteNumberFile(dir.filePath("unique.txt"), unique, &error));
    QVERIFY(WriteNumberFile(dir.filePath("removed.txt"), removed, &error));
    // 2 << 20 is 2097152 bytes. The removed file must be larger than that, so it is read backwards
    // over more than one block.
    QVERIFY(QFileInfo(dir.filePath("removed.txt")).size() > (2 << 20));

    // Each mode uses a fresh sorter that writes its runs under the temporary folder.
    for (const bool dedupe : {false, true}) {
        ExternalSort runs(dir.path());
        QVERIFY(runs.isValid(&error));
        // The cuts make five pieces of 1, 70000, 1, 79998 and the remaining entries, including two
        // single-entry runs.
        const qint64 cuts[] = {0, 1, 70001, 70002, 150000, original.size()};
        for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
            NumberList piece;
            for (qint64 i = cuts[k]; i < cuts[k + 1]; ++i) {
                piece.append(original.at(i));
            }
            QVERIFY2(runs.addPiece(piece, &error), qPrintable(error));
            // addPiece takes the piece's entries and leaves it empty.
            QVERIFY(piece.isEmpty());
        }
        QCOMPARE(runs.runCount(), 5);
        const QString output = dir.filePath(dedupe ? "merged-unique.txt" : "merged-sorted.txt");
        const QString removedPath = dir.filePath("merged-removed.txt");
        ExternalSort::Result result;
        // Without de-duplication no removed path is passed and result.removed must be 0.
        QVERIFY2(runs.merge(output, dedupe, dedupe ? removedPath : QString(), &result, &error), qPrintable(error));
        if (dedupe) {
            // The merged files must match the in-memory results byte for byte, line ends included.
            QCOMPARE(ReadAll(output), ReadAll(dir.filePath("unique.txt")));
            QCOMPARE(ReadAll(removedPath), ReadAll(dir.filePath("removed.txt")));
            QCOMPARE(result.written, unique.size());
            QCOMPARE(result.removed, removed.size());
        } else {
            QCOMPARE(ReadAll(output), ReadAll(dir.filePath("sorted.txt")));
            QCOMPARE(result.written, original.size());
            QCOMPARE(result.removed, 0);
        }
    }
    // The runs go with the sorter: only the results are left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// add groups entries by name without regard to case, keeping the first spelling. Slots are
// numbered by first addition: 1390001 → 1, 1380002 → 2, abc → 3, and "ABC" joins slot 3.
void TestWorkspaceCore::groupIndexSortedAndCaseBlind() {
    GroupTable table;
    table.add(QStringLiteral("1390001"), "13900010000");
    table.add(QStringLiteral("1380002"), "13800020000");
    table.add(QStringLiteral("abc"), "1");
    table.add(QStringLiteral("ABC"), "2");
    QCOMPARE(table.groupCount(), 3);
    QCOMPARE(table.nameIndex(), (QStringList{"1380002=2", "1390001=1", "abc=3"}));
    // slotAt and nameAt index into the sorted name index, so position 0 is 1380002 with slot 2.
    QCOMPARE(table.slotAt(0), 2);
    QCOMPARE(table.nameAt(2), QStringLiteral("abc"));
    QCOMPARE(table.slot(3).size(), 2);
    QCOMPARE(table.slotOf(QStringLiteral("Abc")), 3);
    // An unknown name gives slot 0.
    QCOMPARE(table.slotOf(QStringLiteral("none")), 0);
    // ListHasName compares whole names without case; "ab" is a prefix, not a match.
    QVERIFY(ListHasName(table.nameIndex(), QStringLiteral("ABC")));
    QVERIFY(!ListHasName(table.nameIndex(), QStringLiteral("ab")));
}

// The core needs no widgets, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestWorkspaceCore)
#include "test_workspace_core.moc"
