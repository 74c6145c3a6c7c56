#include "shell/platform.h"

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
};

void TestProgramFolder::portableFolderUsedAsIs() {
    QTemporaryDir dir;
    SetInstallFolderForTesting(dir.path());
    QCOMPARE(ProgramFolder(), dir.path());
    QCOMPARE(ProgramFile(QStringLiteral("param.dat")), dir.path() + QStringLiteral("/param.dat"));
}

namespace {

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

QTEST_MAIN(TestProgramFolder)
#include "test_program_folder.moc"
