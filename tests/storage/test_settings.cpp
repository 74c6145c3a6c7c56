/*
 * Tests the settings layer over IniFile, which reads and writes GBK-encoded INI files on disk. It
 * covers Windows-like key lookup, single-key writes that keep every other byte, link-kind mapping,
 * writing the external link, service ports with defaults, and merging keys from a shipped file
 * into a user's copy. Each test writes raw bytes to config.ini with put(), runs the code under
 * test, and compares what get() reads back. Expected text is written as Unicode literals, while
 * file contents come from the hand-written GBK byte macros.
 */
#include "common/gbk.h"
#include "storage/ini_file.h"
#include "storage/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Section and key names as GBK bytes, written out by hand so that the file on disk is
// checked independently of the codec under test.
#define GBK_TITLE "\xC9\xCF\xB1\xDF\xBF\xF2"  // 上边框
#define GBK_NOTE "\xCF\xC2\xB1\xDF\xBF\xF2"   // 下边框
#define GBK_PARENT "\xD6\xF7\xD5\xCA\xBB\xA7" // 主帐户
#define GBK_QQ                                                                                                         \
    "\xD4\xDA\xCF\xDF\xBF\xCD\xB7\xFE"                                                                                 \
    "QQ"                                                    // 在线客服QQ
#define GBK_HELP "\xB0\xEF\xD6\xFA"                         // 帮助
#define GBK_KIND "\xC5\xE4\xD6\xC3\xB7\xBD\xCA\xBD"         // 配置方式
#define GBK_LINK "\xF3\xCA\xC8\xFD\xB7\xBD\xC1\xB4\xBD\xD3" // 笫三方链接
#define GBK_HAOMA "\xBA\xC5\xC2\xEB\xB9\xDC\xBC\xD2"        // 号码管家
#define GBK_BEIJING "\xB1\xB1\xBE\xA9"                      // 北京
#define GBK_RUN "/opt/\xC8\xBA\xB7\xA2/run"                 // /opt/群发/run

// Fixture whose slots Qt Test runs in declaration order; each `_data` slot supplies the rows for
// the slot of the same name without the suffix.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readsEveryKey();
    void readsLikeWindows_data();
    void readsLikeWindows();
    void writesGbkBytes_data();
    void writesGbkBytes();
    void linkKind_data();
    void linkKind();
    void setPathWritesBack_data();
    void setPathWritesBack();
    void refusedWriteNamesTheFileAndKeepsIt();
    void serviceSettings_data();
    void serviceSettings();
    void addsWhatTheShippedFileHas_data();
    void addsWhatTheShippedFileHas();

private:
    // Path of config.ini inside the current temporary folder; it is set afresh by init().
    QString m_path;
    // Held by pointer so init() can replace the folder; the replaced QTemporaryDir removes its
    // folder and files when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Truncates first, so every write leaves exactly `bytes` in the file. A failed QVERIFY here
    // returns only from put() and marks the test failed; the caller keeps running.
    void put(const QByteArray &bytes) {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Returns the same "<missing>" marker that writesGbkBytes_data uses for "no file", so a file
    // that failed to appear shows up as a byte mismatch.
    QByteArray get() const {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// Qt Test calls this before every test function and before every data row, so no row sees a file
// left by another.
void TestSettings::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("config.ini"));
}

void TestSettings::readsEveryKey() {
    // CRLF file with both sections. The empty value of the second key must read as an empty
    // string, and the kind "1" must map to Application.
    put("[system]\r\n" GBK_TITLE "=" GBK_HAOMA "\r\n" GBK_NOTE "=\r\n" GBK_PARENT "=boss\r\n" GBK_QQ
        "=10001\r\n" GBK_HELP "=" GBK_BEIJING "\r\n[path]\r\n" GBK_KIND "=1\r\n" GBK_LINK "=" GBK_RUN "\r\n");
    IniFile ini(m_path);
    const StartupSettings s = ReadStartupSettings(ini);
    QCOMPARE(s.title, QStringLiteral("号码管家"));
    QCOMPARE(s.bottomNote, QString());
    QCOMPARE(s.parentAccount, QStringLiteral("boss"));
    QCOMPARE(s.supportMessengerId, QStringLiteral("10001"));
    QCOMPARE(s.linkKind, ExternalLinkKind::Application);
    QCOMPARE(s.linkPath, QStringLiteral("/opt/群发/run"));
    // HelpMessage puts the help value into a fixed sentence; here the value is the GBK place name.
    QCOMPARE(HelpMessage(ini), QStringLiteral("请联系 北京!"));

    // Every read goes to the file: a change by someone else shows at once.
    put("[system]\n" GBK_HELP "=42\n");
    // Same IniFile object after the rewrite, with LF breaks and only one key, so IniFile must not
    // cache contents from the earlier read.
    QCOMPARE(HelpMessage(ini), QStringLiteral("请联系 42!"));

    // A missing file reads as a file with every key missing.
    QVERIFY(QFile::remove(m_path));
    const StartupSettings none = ReadStartupSettings(ini);
    QVERIFY(none.title.isEmpty() && none.bottomNote.isEmpty() && none.parentAccount.isEmpty() &&
            none.supportMessengerId.isEmpty() && none.linkPath.isEmpty());
    // A missing kind maps to None, the same as the "missing" row of linkKind_data.
    QCOMPARE(none.linkKind, ExternalLinkKind::None);
}

// Each row gives raw file bytes, the section and key looked up, and what ReadString must return;
// an empty expected string means not found.
void TestSettings::readsLikeWindows_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Blanks are trimmed around the section name, the key and the value, while the inner blank of
    // "a b" stays.
    QTest::newRow("blanks around names and value") << QByteArray(" [ system ] \r\n  host  =  a b  \r\n") << "system"
                                                   << "host"
                                                   << "a b";
    QTest::newRow("ASCII case of names") << QByteArray("[SYSTEM]\r\nHost=x\r\n") << "system"
                                         << "host"
                                         << "x";
    // With duplicates, only the first key and the first section of a name are read, as the next
    // row also shows.
    QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nk=2\n") << "s"
                                    << "k"
                                    << "1";
    QTest::newRow("first section wins") << QByteArray("[s]\nk=1\n[s]\nk=2\n") << "s"
                                        << "k"
                                        << "1";
    QTest::newRow("key of another section") << QByteArray("[a]\nk=1\n[s]\nj=2\n") << "s"
                                            << "k"
                                            << "";
    QTest::newRow("missing section") << QByteArray("[a]\nk=1\n") << "s"
                                     << "k"
                                     << "";
    QTest::newRow("comment line") << QByteArray("[s]\n;k=1\n") << "s"
                                  << "k"
                                  << "";
    // Surrounding double quotes are removed and the blanks inside them are kept.
    QTest::newRow("quoted value") << QByteArray("[s]\nk=\" x \"\n") << "s"
                                  << "k"
                                  << " x ";
    // Only the first '=' splits key from value.
    QTest::newRow("equals sign in value") << QByteArray("[s]\nk=a=b\n") << "s"
                                          << "k"
                                          << "a=b";
    QTest::newRow("no line break at the end") << QByteArray("[s]\nk=v") << "s"
                                              << "k"
                                              << "v";
    // 0x5D (']') is a legal GBK trail byte: 盷 = 0xB1 0x5D.
    QTest::newRow("bracket byte inside a GBK name") << QByteArray("[\xB1\x5D]\nk=v\n") << "盷"
                                                    << "k"
                                                    << "v";
}

void TestSettings::readsLikeWindows() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    put(file);
    // A fresh IniFile per row, built on the file just written.
    QCOMPARE(IniFile(m_path).ReadString(section, key), expected);
}

// Rows give the file before the write ("<missing>" means none is written), the key to set, and the
// exact bytes expected afterwards.
void TestSettings::writesGbkBytes_data() {
    QTest::addColumn<QByteArray>("before"); // "<missing>": no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // A new file gets CRLF breaks and a new section header.
    QTest::newRow("creates the file") << QByteArray("<missing>") << "path"
                                      << "笫三方链接"
                                      << "/opt/群发/run" << QByteArray("[path]\r\n" GBK_LINK "=" GBK_RUN "\r\n");
    QTest::newRow("appends a section") << QByteArray("[system]\r\n" GBK_TITLE "=" GBK_HAOMA "\r\n") << "path"
                                       << "配置方式"
                                       << "0"
                                       << QByteArray("[system]\r\n" GBK_TITLE "=" GBK_HAOMA "\r\n[path]\r\n" GBK_KIND
                                                     "=0\r\n");
    // The key goes after the section's last key line and before the blank line that separates it
    // from the next section.
    QTest::newRow("adds a key after the section's last line")
        << QByteArray("[path]\r\n" GBK_KIND "=1\r\n\r\n[system]\r\nx=1\r\n") << "path"
        << "笫三方链接"
        << "" << QByteArray("[path]\r\n" GBK_KIND "=1\r\n" GBK_LINK "=\r\n\r\n[system]\r\nx=1\r\n");
    // The replaced line is rewritten as plain key=value without blanks. The upper-case section
    // header and the leading comment with bytes that are not valid GBK stay unchanged.
    QTest::newRow("replaces a key, other lines byte for byte")
        << QByteArray("; \xFF\xFE odd bytes\r\n[PATH]\r\n  " GBK_KIND " = 2 \r\n" GBK_LINK "=old\r\n") << "path"
        << "配置方式"
        << "1" << QByteArray("; \xFF\xFE odd bytes\r\n[PATH]\r\n" GBK_KIND "=1\r\n" GBK_LINK "=old\r\n");
    QTest::newRow("keeps LF line breaks") << QByteArray("[s]\nk=1\n") << "s"
                                          << "k"
                                          << "2" << QByteArray("[s]\nk=2\n");
    // Each untouched line keeps its own break: LF, CRLF, or a lone CR.
    QTest::newRow("mixed line breaks stay as they were")
        << QByteArray("[s]\nk=1\r\nz=\r") << "s"
        << "k"
        << "2" << QByteArray("[s]\nk=2\r\nz=\r");
    // The missing break is added to the last line before the new key. The file's LF style is used
    // for both lines.
    QTest::newRow("last line without a break, key added")
        << QByteArray("[s]\nz=1") << "s"
        << "k"
        << "2" << QByteArray("[s]\nz=1\nk=2\n");
    // A value containing a line break is cut at the first break, so "a\r\n[x]" is written as "a"
    // and no section is injected.
    QTest::newRow("value is one line") << QByteArray("<missing>") << "s"
                                       << "k"
                                       << "a\r\n[x]" << QByteArray("[s]\r\nk=a\r\n");
}

void TestSettings::writesGbkBytes() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (before != "<missing>") {
        put(before);
    }
    IniFile ini(m_path);
    QVERIFY(ini.WriteString(section, key, value));
    QCOMPARE(get(), after);
    // Reads back the value up to its first CR or LF, so "a\r\n[x]" must read as "a" and a value
    // without breaks must read whole.
    QCOMPARE(ini.ReadString(section, key), value.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0));
}

// Only the exact texts "0", "1" and "2" map to a kind; the browse button is shown for Application
// and SubApplication only.
void TestSettings::linkKind_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<ExternalLinkKind>("kind");
    QTest::addColumn<bool>("browse");
    QTest::newRow("0 website") << "0" << ExternalLinkKind::Website << false;
    QTest::newRow("1 application") << "1" << ExternalLinkKind::Application << true;
    QTest::newRow("2 internal program") << "2" << ExternalLinkKind::SubApplication << true;
    QTest::newRow("3") << "3" << ExternalLinkKind::None << false;
    // Matching is on the text, not the number, so a leading zero gives None.
    QTest::newRow("01 is not 1") << "01" << ExternalLinkKind::None << false;
    QTest::newRow("missing") << "" << ExternalLinkKind::None << false;
}

void TestSettings::linkKind() {
    QFETCH(QString, text);
    QFETCH(ExternalLinkKind, kind);
    QFETCH(bool, browse);
    // Kind texts are plain digits, so toLatin1() gives the same bytes GBK would.
    put("[path]\r\n" + QByteArray(GBK_KIND "=") + text.toLatin1() + "\r\n");
    IniFile ini(m_path);
    QCOMPARE(ReadStartupSettings(ini).linkKind, kind);
    QCOMPARE(BrowseButtonVisible(kind), browse);
}

// Every row starts from a file with kind 3 (None) and an old link; `after` is the full file once
// WriteExternalLink has run.
void TestSettings::setPathWritesBack_data() {
    QTest::addColumn<ExternalLinkKind>("selected");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("after");
    const QByteArray before = "[path]\r\n" GBK_KIND "=3\r\n" GBK_LINK "=old\r\n";
    // With None selected the kind line keeps its 3; only the link is replaced.
    QTest::newRow("none selected: only the link")
        << ExternalLinkKind::None << "/opt/群发/run"
        << QByteArray("[path]\r\n" GBK_KIND "=3\r\n" GBK_LINK "=" GBK_RUN "\r\n");
    // The path is written verbatim, quote included, and the kind becomes "0".
    QTest::newRow("website") << ExternalLinkKind::Website << "http://a/'b"
                             << QByteArray("[path]\r\n" GBK_KIND "=0\r\n" GBK_LINK "=http://a/'b\r\n");
    // An empty path is still written, as an empty value.
    QTest::newRow("internal program, empty path")
        << ExternalLinkKind::SubApplication << "" << QByteArray("[path]\r\n" GBK_KIND "=2\r\n" GBK_LINK "=\r\n");
}

void TestSettings::setPathWritesBack() {
    QFETCH(ExternalLinkKind, selected);
    QFETCH(QString, path);
    QFETCH(QByteArray, after);
    put("[path]\r\n" GBK_KIND "=3\r\n" GBK_LINK "=old\r\n");
    IniFile ini(m_path);
    const SetPathResult result = WriteExternalLink(ini, selected, path);
    QVERIFY(result.ok);
    // On success the message is the fixed success text.
    QCOMPARE(result.message, QStringLiteral("设置群发路径信息成功!"));
    QCOMPARE(get(), after);
}

void TestSettings::refusedWriteNamesTheFileAndKeepsIt() {
    const QByteArray before = "[path]\r\n" GBK_KIND "=1\r\n" GBK_LINK "=old\r\n";
    put(before);
    // Read-only for everyone, so the write inside WriteExternalLink is refused.
    QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    IniFile ini(m_path);
    const SetPathResult result = WriteExternalLink(ini, ExternalLinkKind::Website, QStringLiteral("new"));
    QVERIFY(!result.ok);
    // The failure message must name the file and must not contain the success word; the file must
    // stay byte for byte.
    QVERIFY2(result.message.contains(m_path), qPrintable(result.message));
    QVERIFY(!result.message.contains(QStringLiteral("成功")));
    QCOMPARE(get(), before);

    // A folder that takes no new file: nothing is created, the error names the file.
    IniFile nowhere(m_dir->filePath(QStringLiteral("no-such-folder/config.ini")));
    // A write whose parent folder does not exist returns false, and errorString() names the file.
    QVERIFY(!nowhere.WriteString(QStringLiteral("path"), QStringLiteral("x"), QStringLiteral("1")));
    QVERIFY(nowhere.errorString().contains(QStringLiteral("no-such-folder/config.ini")));
}

// Rows give the service section and the host and the four ports expected, in the order port,
// balance, HTTP, FTP.
void TestSettings::serviceSettings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QList<int>>("ports");
    // An empty file gives the default host and ports.
    QTest::newRow("defaults") << QByteArray() << "127.0.0.1" << QList<int>{2009, 2010, 8080, 21};
    // Ports from 1 to 65535 are taken as written.
    QTest::newRow("all set") << QByteArray(
                                    "[service]\nhost=10.0.0.5\nport=1\nbalanceport=2\nhttpport=3\nftpport=65535\n")
                             << "10.0.0.5" << QList<int>{1, 2, 3, 65535};
    // 0, 65536, trailing letters and empty values each fall back to that key's default; an empty
    // host falls back to the default host.
    QTest::newRow("bad ports keep defaults")
        << QByteArray("[service]\nhost=\nport=0\nbalanceport=65536\nhttpport=80x\nftpport=\n") << "127.0.0.1"
        << QList<int>{2009, 2010, 8080, 21};
}

void TestSettings::serviceSettings() {
    QFETCH(QByteArray, file);
    QFETCH(QString, host);
    QFETCH(QList<int>, ports);
    put(file);
    const ServiceSettings s = ReadServiceSettings(IniFile(m_path));
    QCOMPARE(s.host, host);
    // The four ports are compared as one list, so a swapped pair fails too.
    QCOMPARE((QList<int>{s.port, s.balancePort, s.httpPort, s.ftpPort}), ports);
}

// A user's copy of config.ini made from an older package, and the newer package's file.
// Files are written here in UTF-8 and stored in GBK.
void TestSettings::addsWhatTheShippedFileHas_data() {
    // Rows give the user's file, the shipped file, the user's file expected after merging, and the
    // number of keys reported as added.
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("shipped");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("added");

    // Five keys are added: the missing key of [system], the link key of [path], and the keys of
    // the two new sections [number] and [service]. Existing values, the user's own key and the
    // user's comment stay; new sections come with their comment lines.
    QTest::newRow("older file learns new keys and sections, keeps its values, comments and own keys")
        << QByteArray("[system]\r\n上边框=我的标题\r\n; 自己的说明\r\n自定=1\r\n[path]\r\n配置方式=2\r\n")
        << QByteArray("[system]\r\n上边框=号码管家 1.9\r\n下边框=号码整理\r\n[path]\r\n配置方式=0\r\n笫三方链接=\r\n"
                      "[number]\r\n; 最新或经典\r\n号段表=最新\r\n[service]\r\nhost=127.0.0.1\r\nport=2009\r\n")
        << QByteArray(
               "[system]\r\n上边框=我的标题\r\n; 自己的说明\r\n自定=1\r\n下边框=号码整理\r\n[path]\r\n配置方式=2\r\n"
               "笫三方链接=\r\n[number]\r\n; 最新或经典\r\n号段表=最新\r\n[service]\r\nhost=127.0.0.1\r\n"
               "port=2009\r\n")
        << 5;
    // A key with an empty value, or names in another case, counts as present; nothing is added.
    QTest::newRow("empty value and other case of names count as present")
        << QByteArray("[SERVICE]\r\nHOST=\r\n") << QByteArray("[service]\r\nhost=10.0.0.1\r\n")
        << QByteArray("[SERVICE]\r\nHOST=\r\n") << 0;
    // Added lines use the user's LF style, and the user's last line gets its missing LF first; j
    // and m make two.
    QTest::newRow("line breaks of the user's file, last line without one")
        << QByteArray("[a]\nk=1") << QByteArray("[a]\r\nk=2\r\nj=3\r\n[b]\r\nm=4\r\n")
        << QByteArray("[a]\nk=1\nj=3\n[b]\nm=4\n") << 2;
    // The comment above j travels with it into [a] before the blank line. [b] goes to the end of
    // the file with its comment, after [c].
    QTest::newRow("a new key goes after the section's last key, with the comment above it")
        << QByteArray("[a]\r\nk=1\r\n\r\n[c]\r\nq=1\r\n")
        << QByteArray("[a]\r\nk=1\r\n; 新的\r\nj=2\r\n\r\n; 关于 b\r\n[b]\r\nm=2\r\n")
        << QByteArray("[a]\r\nk=1\r\n; 新的\r\nj=2\r\n\r\n[c]\r\nq=1\r\n; 关于 b\r\n[b]\r\nm=2\r\n") << 2;
    // k is missing from the user's first [a], so the shipped file's first k=1 is added even though
    // a second [a] holds k=5. The shipped second k and the later [A] are ignored.
    QTest::newRow("only the first section and the first key of a name are read")
        << QByteArray("[a]\r\nx=1\r\n[a]\r\nk=5\r\n") << QByteArray("[a]\r\nk=1\r\nk=2\r\n[A]\r\nz=9\r\n")
        << QByteArray("[a]\r\nx=1\r\nk=1\r\n[a]\r\nk=5\r\n") << 1;
    // Keys before the shipped file's first section are ignored, so nothing is added.
    QTest::newRow("keys above every section are never read")
        << QByteArray("[a]\r\n") << QByteArray("k=1\r\n[a]\r\n") << QByteArray("[a]\r\n") << 0;
}

void TestSettings::addsWhatTheShippedFileHas() {
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, shipped);
    QFETCH(QByteArray, expected);
    QFETCH(int, added);
    // Turns the readable UTF-8 literals of the rows into the GBK bytes stored on disk.
    const auto gbk = [](const QByteArray &utf8) { return Gbk::encode(QString::fromUtf8(utf8)); };
    put(gbk(user));
    const QString shippedPath = m_dir->filePath(QStringLiteral("shipped.ini"));
    QFile file(shippedPath);
    // Checks for a non-empty write, as well as the open.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(gbk(shipped)) > 0);
    file.close();

    IniFile ini(m_path);
    // Starts at -1 so a call that leaves the count unset fails the comparison below.
    int count = -1;
    QVERIFY2(ini.AddMissingFrom(shippedPath, &count), qPrintable(ini.errorString()));
    QCOMPARE(count, added);
    QCOMPARE(get(), gbk(expected));

    // A second start finds nothing missing and does not write: the file, now read-only,
    // is accepted as it is and stays byte for byte.
    QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The second merge must succeed even though the file cannot be written.
    QVERIFY2(ini.AddMissingFrom(shippedPath, &count), qPrintable(ini.errorString()));
    QCOMPARE(count, 0);
    QCOMPARE(get(), gbk(expected));
}

// Generates main(), which creates the application object and runs the slots; the moc include is
// needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
