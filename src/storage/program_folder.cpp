#include "storage/program_folder.h"

#include "storage/ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString g_installFolder;

QString installFolder() {
    return g_installFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_installFolder;
}

// An installed copy's per-user folder (XDG data home).
QString userFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/NumberDesk");
}

// Copies what is missing of `from` into `to`, recursively; existing files are kept.
void copyMissing(const QString &from, const QString &to) {
    QDir source(from);
    if (!source.exists()) {
        return;
    }
    QDir().mkpath(to);
    const QFileInfoList entries = source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            copyMissing(entry.filePath(), target);
        } else if (!QFileInfo::exists(target)) {
            QFile::copy(entry.filePath(), target);
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
}

} // namespace

void SetInstallFolderForTesting(const QString &folder) {
    g_installFolder = folder;
}

void FillUserFolder(const QString &installed, const QString &own) {
    QDir().mkpath(own);
    const QString shipped = installed + QStringLiteral("/config.ini");
    const QString target = own + QStringLiteral("/config.ini");
    if (!QFileInfo::exists(target)) {
        if (QFileInfo::exists(shipped)) {
            QFile::copy(shipped, target);
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    } else {
        // A later package may ship keys this user's file has never seen. A file the user
        // made read-only stays as it is; the program starts all the same.
        IniFile(target).AddMissingFrom(shipped);
    }
    for (const char *folder : {"image", "Icon1", "Icon2"}) {
        copyMissing(installed + QLatin1Char('/') + QLatin1String(folder),
                    own + QLatin1Char('/') + QLatin1String(folder));
    }
}

QString ProgramFolder() {
    // Decided once per install folder: the per-user copy is filled only on first use.
    static QString decidedFor;
    static QString decided;
    const QString installed = installFolder();
    if (decidedFor == installed && !decided.isEmpty()) {
        return decided;
    }
    decidedFor = installed;
    if (QFileInfo(installed).isWritable()) {
        decided = installed;
        return decided;
    }
    const QString own = userFolder();
    FillUserFolder(installed, own);
    decided = own;
    return decided;
}

QString ProgramFile(const QString &name) {
    ProgramFolder(); // an installed copy's user folder is filled before it is read
    return ExistingProgramFile(name);
}

QString ExistingProgramFile(const QString &name) {
    const QString installed = installFolder();
    if (!QFileInfo(installed).isWritable()) {
        const QString own = userFolder() + QLatin1Char('/') + name;
        if (QFileInfo::exists(own)) {
            return own;
        }
    }
    return installed + QLatin1Char('/') + name;
}
