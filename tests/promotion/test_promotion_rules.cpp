/*
 * Table tests for two helpers from promotion_rules. RelativeToProgramFolder must accept a chosen
 * path only when it lies strictly below the program folder once ".." is resolved. Then it returns
 * true and writes the relative path; otherwise it returns false and leaves the output untouched.
 * PictureNamedElsewhere takes a folder listing of "place#picture" names and one removed entry, and
 * tells whether another entry still names the same picture.
 */
#include "promotion/promotion_rules.h"

#include <QtTest>

class TestPromotionRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void relativeToProgramFolder_data();
    void relativeToProgramFolder();
    void pictureNamedElsewhere_data();
    void pictureNamedElsewhere();
};

void TestPromotionRules::relativeToProgramFolder_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QString>("relative");
    // The relative part is what follows the folder and its slash.
    QTest::newRow("below") << "/opt/nd/bin/a.sh"
                           << "/opt/nd" << true << "bin/a.sh";
    QTest::newRow("folder with final slash") << "/opt/nd/a.sh"
                                             << "/opt/nd/" << true << "a.sh";
    // A bare string prefix is not enough: /opt/nd2 starts with /opt/nd but is a different folder.
    QTest::newRow("beside, same prefix") << "/opt/nd2/a.sh"
                                         << "/opt/nd" << false << "";
    QTest::newRow("folder contained later in path") << "/home/x/opt/nd/a.sh"
                                                    << "/opt/nd" << false << "";
    QTest::newRow("the folder itself") << "/opt/nd"
                                       << "/opt/nd" << false << "";
    // The path resolves to /opt/etc/a.sh, which is outside the folder.
    QTest::newRow("dot-dot out of it") << "/opt/nd/../etc/a.sh"
                                       << "/opt/nd" << false << "";
}

void TestPromotionRules::relativeToProgramFolder() {
    QFETCH(QString, chosen);
    QFETCH(QString, folder);
    QFETCH(bool, inside);
    QFETCH(QString, relative);
    // The sentinel shows that the output is left alone when the answer is false.
    QString got = QStringLiteral("unchanged");
    QCOMPARE(RelativeToProgramFolder(chosen, folder, &got), inside);
    QCOMPARE(got, inside ? relative : QStringLiteral("unchanged"));
}

void TestPromotionRules::pictureNamedElsewhere_data() {
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("named");
    // Only the part after the place and its "#" is compared, and in full: "a.jpg" and "xa.jpg"
    // differ, while "a#1.jpg" keeps its own "#".
    QTest::newRow("shared with all#") << QStringList({"广东#a.jpg", "all#a.jpg"}) << "广东#a.jpg" << true;
    QTest::newRow("shared with another place") << QStringList({"all#a.jpg", "北京#a.jpg"}) << "all#a.jpg" << true;
    QTest::newRow("last entry") << QStringList({"广东#a.jpg", "北京#b.jpg"}) << "广东#a.jpg" << false;
    QTest::newRow("same name as part of another")
        << QStringList({"广东#a.jpg", "北京#xa.jpg"}) << "广东#a.jpg" << false;
    QTest::newRow("picture name with #") << QStringList({"广东#a#1.jpg", "all#a#1.jpg"}) << "广东#a#1.jpg" << true;
    // A duplicate of the removed entry counts as another entry naming the picture.
    QTest::newRow("listed twice") << QStringList({"广东#a.jpg", "广东#a.jpg"}) << "广东#a.jpg" << true;
    // The removed entry need not appear in the listing for another entry to match.
    QTest::newRow("removed entry not listed") << QStringList({"北京#a.jpg"}) << "广东#a.jpg" << true;
}

void TestPromotionRules::pictureNamedElsewhere() {
    QFETCH(QStringList, listing);
    QFETCH(QString, removed);
    QFETCH(bool, named);
    QCOMPARE(PictureNamedElsewhere(listing, removed), named);
}

QTEST_MAIN(TestPromotionRules)
#include "test_promotion_rules.moc"
