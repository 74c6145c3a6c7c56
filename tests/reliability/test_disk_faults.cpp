/*
 * Each test writes an old file into a FullDisk folder, fills the disk, then saves over that file
 * through the number list writer, the ini file or a result download. It checks that the save fails
 * with the path in its message, that the old bytes are unchanged and that others() finds nothing
 * new. Fill() must come after the old file is written, since afterwards nothing can grow.
 */
#include "full_disk.h"
#include "retrieval_rig.h"
#include "storage/ini_file.h"
#include "workspace/number_list.h"

// Saves onto a full disk: every save that cannot finish says so and leaves the file that
// was there as it was, with no half-written file beside it.

namespace {

// True only when the file opens and every byte is written; used only before Fill().
bool WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestDiskFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numberFileKeepsTheOldOne_data();
    void numberFileKeepsTheOldOne();
    void settingsKeepTheOldFile();
    void resultDownloadKeepsTheOldFile_data();
    void resultDownloadKeepsTheOldFile();
};

// Small saves fail only when the last buffered bytes go out; large ones on the way.
void TestDiskFaults::numberFileKeepsTheOldOne_data() {
    QTest::addColumn<int>("entries");
    QTest::newRow("small list") << 10;
    QTest::newRow("large list") << 200000;
}

void TestDiskFaults::numberFileKeepsTheOldOne() {
    QFETCH(int, entries);
    FullDisk disk;
    qInfo("full disk: %s", disk.isTmpfs() ? "tmpfs" : "file size limit");
    const QString target = disk.path(QStringLiteral("old.txt"));
    QVERIFY(WriteBytes(target, "13800138000\r\n"));
    NumberList list;
    for (int i = 0; i < entries; ++i) {
        list.append(QByteArray::number(13900000000LL + i));
    }
    // Under the file size limit any growing write now fails, so the list is built in memory first.
    QVERIFY(disk.Fill());
    QString error;
    QVERIFY(!WriteNumberFile(target, list, &error));
    QVERIFY2(error.contains(target), qPrintable(error));
    QCOMPARE(RetrievalRig::read(target), QByteArray("13800138000\r\n"));
    // A temporary file left by the failed save would show up here; others() already drops the
    // filler.
    QCOMPARE(disk.others({QStringLiteral("old.txt")}), QStringList());
}

void TestDiskFaults::settingsKeepTheOldFile() {
    FullDisk disk;
    const QString path = disk.path(QStringLiteral("config.ini"));
    const QByteArray old = Gbk::encode(QStringLiteral("[system]\r\n上边框=号码\r\n"));
    QVERIFY(WriteBytes(path, old));
    QVERIFY(disk.Fill());
    IniFile ini(path);
    // The 3000-character value makes the new file far larger than the old one, so it cannot fit in
    // what the filler left.
    QVERIFY(!ini.WriteString(QStringLiteral("path"), QStringLiteral("笫三方链接"), QString(3000, QLatin1Char('a'))));
    QVERIFY2(ini.errorString().contains(path), qPrintable(ini.errorString()));
    QCOMPARE(RetrievalRig::read(path), old);
    // After the failed write, IniFile still returns the value from the old file.
    QCOMPARE(ini.ReadString(QStringLiteral("system"), QStringLiteral("上边框")), QStringLiteral("号码"));
    QCOMPARE(disk.others({QStringLiteral("config.ini")}), QStringList());
}

void TestDiskFaults::resultDownloadKeepsTheOldFile_data() {
    QTest::addColumn<int>("numbers");
    QTest::newRow("small result") << 3;
    QTest::newRow("large result") << 100000;
}

void TestDiskFaults::resultDownloadKeepsTheOldFile() {
    QFETCH(int, numbers);
    FullDisk disk;
    RetrievalRig rig;
    QVERIFY(rig.connected());
    // Each copy of the line is 13 bytes, so the large case sends 1.3 MB.
    rig.http.routes.insert("/Zunta/bob.txt", {200, QByteArray("13901000001\r\n").repeated(numbers)});
    const QString chosen = disk.path(QStringLiteral("mine.txt"));
    QVERIFY(WriteBytes(chosen, "kept"));
    QVERIFY(disk.Fill());

    rig.prompter.fileNames.enqueue(chosen);
    rig.prompter.answers.enqueue(true); // replace the existing file: Yes
    rig.ctx->SetBusy(true);
    rig.reply(QStringLiteral("filename;mine.txt;%1;0").arg(numbers));
    QVERIFY(QTest::qWaitFor(
        [&] { return rig.check->Label44->text() == QStringLiteral("服务器繁忙,请重新下载此文件!"); }, 20000));
    // No "end," means the service was never told the download finished.
    QVERIFY(!rig.service.got(QStringLiteral("end,")));
    QCOMPARE(RetrievalRig::read(chosen), QByteArray("kept"));
    QCOMPARE(disk.others({QStringLiteral("mine.txt")}), QStringList());
    // The main panel is enabled again after the failure.
    QVERIFY(rig.frame->PanMain->isEnabled());
}

QTEST_MAIN(TestDiskFaults)
#include "test_disk_faults.moc"
