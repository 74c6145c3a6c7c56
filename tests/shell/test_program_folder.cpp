#include "file_tree.h"

#include "common/gbk.h"
#include "storage/program_folder.h"
#include "storage/ini_file.h"

#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// An installed, read-only program folder gives each user a folder of their own,
// filled on first start; a writable (portable) folder is used as it is.
class TestProgramFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portableFolderUsedAsIs();
    void readOnlyInstallGetsPerUserCopy();
    void userFolderFollowsNewerPackage();
};

void TestProgramFolder::portableFolderUsedAsIs() {
    QTemporaryDir dir;
    SetInstallFolderForTesting(dir.path());
    QCOMPARE(ProgramFolder(), dir.path());
    QCOMPARE(ProgramFile(QStringLiteral("param.dat")), dir.path() + QStringLiteral("/param.dat"));
}

namespace {

bool Put(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The scenario itself; returns 0 on success or the number of the failed check.
int perUserScenario() {
    QTemporaryDir home;
    QTemporaryDir install;
    if (!home.isValid() || !install.isValid()) {
        return 1;
    }
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QDir(install.path()).mkpath(QStringLiteral("image"));
    QFile ini(install.filePath(QStringLiteral("config.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[a]\r\nb=c\r\n") < 0) {
        return 2;
    }
    ini.close();
    QFile pic(install.filePath(QStringLiteral("image/send.jpg")));
    if (!pic.open(QIODevice::WriteOnly) || pic.write("jpeg") < 0) {
        return 3;
    }
    pic.close();
    QFile(install.path()).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    SetInstallFolderForTesting(install.path());
    const QString own = ProgramFolder();
    int rc = 0;
    if (own != home.path() + QStringLiteral("/NumberDesk")) {
        rc = 4;
    } else if (!QFileInfo(own + QStringLiteral("/config.ini")).isWritable()) {
        rc = 5;
    } else if (!QFile::exists(own + QStringLiteral("/image/send.jpg"))) {
        rc = 6;
    } else if (ProgramFile(QStringLiteral("param.dat")) != install.path() + QStringLiteral("/param.dat")) {
        rc = 7; // param.dat is read where it was installed, not copied
    }
    QFile(install.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (rc != 0) {
        return rc;
    }
    // A later start from a newer package: the user's value stays, the new section arrives.
    QTemporaryDir newer;
    if (!Put(own + QStringLiteral("/config.ini"), "[a]\r\nb=mine\r\n") ||
        !Put(newer.filePath(QStringLiteral("config.ini")), "[a]\r\nb=c\r\n[number]\r\nk=v\r\n")) {
        return 8;
    }
    QFile(newer.path()).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    SetInstallFolderForTesting(newer.path());
    if (ProgramFolder() != own) {
        rc = 9;
    } else if (Tree(own).value(QStringLiteral("config.ini")) != "[a]\r\nb=mine\r\n[number]\r\nk=v\r\n") {
        rc = 10;
    }
    QFile(newer.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return rc;
}

} // namespace

void TestProgramFolder::readOnlyInstallGetsPerUserCopy() {
    if (geteuid() != 0) {
        QCOMPARE(perUserScenario(), 0);
        return;
    }
    // Root may write to any folder, so run the scenario as an ordinary user.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(90);
        }
        _exit(perUserScenario());
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// An installed copy's user folder follows a newer package on every start: keys,
// sections and pictures that are new arrive, and nothing the user has changes.
void TestProgramFolder::userFolderFollowsNewerPackage() {
    QTemporaryDir install;
    QTemporaryDir home;
    const QString own = home.filePath(QStringLiteral("NumberDesk"));
    const auto gbk = [](const char *utf8) { return Gbk::encode(QString::fromUtf8(utf8)); };
    // The user's folder, filled by an older package and changed since.
    const QByteArray userIni = gbk("[system]\r\n上边框=我的号码管家\r\n帮助=\r\n[path]\r\n配置方式=1\r\n"
                                   "笫三方链接=/opt/群发/run\r\n[自己的]\r\nx=1\r\n");
    QVERIFY(Put(own + QStringLiteral("/config.ini"), userIni));
    QVERIFY(Put(own + QStringLiteral("/image/send.jpg"), "the user's own picture"));
    // The newer package.
    QVERIFY(Put(install.filePath(QStringLiteral("config.ini")),
                gbk("[system]\r\n上边框=号码管家 1.9\r\n下边框=号码整理\r\n帮助=客服\r\n[path]\r\n配置方式=0\r\n"
                    "笫三方链接=\r\n[number]\r\n号段表=最新\r\n")));
    QVERIFY(Put(install.filePath(QStringLiteral("image/send.jpg")), "shipped picture"));
    QVERIFY(Put(install.filePath(QStringLiteral("image/new.jpg")), "new picture"));
    QVERIFY(Put(install.filePath(QStringLiteral("Icon1/1.jpg")), "new icon"));

    FillUserFolder(install.path(), own);
    const IniFile ini(own + QStringLiteral("/config.ini"));
    struct Key {
        const char *section, *key, *value;
    };
    const Key keys[] = {
        {"system", "上边框", "我的号码管家"}, // the user's values stay, an empty one too
        {"system", "帮助", ""},
        {"path", "配置方式", "1"},
        {"path", "笫三方链接", "/opt/群发/run"},
        {"自己的", "x", "1"},             // a section only the user has
        {"system", "下边框", "号码整理"}, // new key in a section the user has
        {"number", "号段表", "最新"},     // new section
    };
    for (const Key &k : keys) {
        QCOMPARE(ini.ReadString(QString::fromUtf8(k.section), QString::fromUtf8(k.key), QStringLiteral("<missing>")),
                 QString::fromUtf8(k.value));
    }
    const QMap<QString, QByteArray> first = Tree(own);
    QCOMPARE(first.value(QStringLiteral("image/send.jpg")), QByteArray("the user's own picture"));
    QCOMPARE(first.value(QStringLiteral("image/new.jpg")), QByteArray("new picture"));
    QCOMPARE(first.value(QStringLiteral("Icon1/1.jpg")), QByteArray("new icon"));

    // The next start changes nothing, byte for byte.
    FillUserFolder(install.path(), own);
    QCOMPARE(Tree(own), first);
}

QTEST_MAIN(TestProgramFolder)
#include "test_program_folder.moc"
