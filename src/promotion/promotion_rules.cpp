/*
 * Rules for the promotion features: they take strings in and give strings or decisions out,
 * without widgets or shared state. The external link resolves into a LinkLaunch, and the path is
 * tried first as one whole existing file, only then as a command line. The advert index helpers
 * agree on the place#picture form, which lets PictureNamedElsewhere tell whether a picture file is
 * still named by another entry.
 */
#include "promotion/promotion_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

LinkLaunch ResolveExternalLink(ExternalLinkKind kind, const QString &path, const QString &programFolder) {
    LinkLaunch launch;
    // A default LinkLaunch means NotConfigured.
    if (path.isEmpty() || kind == ExternalLinkKind::None) {
        return launch;
    }
    if (kind == ExternalLinkKind::Website) {
        launch.kind = LinkLaunch::OpenUrl;
        // A web address typed with its scheme is taken as it is, not given a second one.
        const bool hasScheme = path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                               path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        launch.url = QUrl(hasScheme ? path : QStringLiteral("http://") + path, QUrl::TolerantMode);
        return launch;
    }
    // Settings written on the old platform separate folders with backslashes.
    auto belowProgramFolder = [&programFolder](QString relative) {
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (relative.startsWith(QLatin1Char('/'))) {
            relative.remove(0, 1);
        }
        return QDir(programFolder).filePath(relative);
    };
    const bool below = kind == ExternalLinkKind::SubApplication;
    launch.kind = LinkLaunch::StartProgram;
    // A link that names an existing file as a whole (as the browse button stores it, blanks
    // and all) is the program itself, started without arguments.
    const QString whole = below ? belowProgramFolder(path) : path;
    if (QFileInfo(whole).isFile()) {
        launch.program = whole;
        return launch;
    }
    // Splitting uses the path as typed. Example: "send.exe -q list.txt" gives program send.exe
    // with arguments -q and list.txt. A path that yields no words is treated as not configured.
    QStringList words = QProcess::splitCommand(path);
    if (words.isEmpty()) {
        return LinkLaunch();
    }
    launch.program = words.takeFirst();
    launch.arguments = words;
    // Only the program is placed below the folder; the arguments stay as typed.
    if (below) {
        launch.program = belowProgramFolder(launch.program);
    }
    return launch;
}

// Both paths are cleaned and use forward slashes. The folder gets a trailing slash so /opt/app2/x
// is not taken as lying below /opt/app. The folder itself, with nothing after the slash, is
// refused. Example: /opt/app and /opt/app/bin/a.exe give bin/a.exe. The comparison is
// case-sensitive.
bool RelativeToProgramFolder(const QString &chosen, const QString &programFolder, QString *relative) {
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(programFolder)) + QLatin1Char('/');
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(chosen));
    if (!file.startsWith(folder) || file.size() == folder.size()) {
        return false;
    }
    *relative = file.mid(folder.size());
    return true;
}

QString ChatAddress(const QString &messengerId) {
    return QStringLiteral("http://wpa.qq.com/msgrd?v=3&uin=") + messengerId + QStringLiteral("&site=qq&menu=yes");
}

QString IndexEntryName(const QString &place, const QString &picture) {
    return place + QLatin1Char('#') + picture;
}

// Example: "all#a.jpg" gives a.jpg. Only the first # splits, so "x#y#z" gives "y#z".
QString PictureOfIndexEntry(const QString &entry) {
    const qsizetype hash = entry.indexOf(QLatin1Char('#'));
    return hash < 0 ? entry : entry.mid(hash + 1);
}

// Exactly one entry equal to `removed` is skipped, so a duplicate of it still counts as naming the
// picture elsewhere. Example: {"all#a.jpg", "p1#a.jpg"} with removed "all#a.jpg" gives true.
bool PictureNamedElsewhere(const QStringList &listing, const QString &removed) {
    const QString picture = PictureOfIndexEntry(removed);
    bool skippedRemoved = false;
    for (const QString &entry : listing) {
        if (!skippedRemoved && entry == removed) {
            skippedRemoved = true;
            continue;
        }
        if (PictureOfIndexEntry(entry) == picture) {
            return true;
        }
    }
    return false;
}
