/*
 * Maps analysis groups to files below the desktop: a result folder per kind, an optional province
 * subfolder, and a file named after the group and its count. Group names pass through
 * SafeResultName so they stay one path level. SaveAllGroups walks the table's sorted index, makes
 * each folder as it changes, asks before replacing an existing file, and stops at the first write
 * that fails.
 */
#include "workspace/group_files.h"

#include "common/text_utils.h"
#include "workspace/number_list.h"

#include <QDir>
#include <QFileInfo>

QString ResultFolderName(GroupFileKind kind) {
    switch (kind) {
    case GroupFileKind::Location:
        return QStringLiteral("归属地分析");
    case GroupFileKind::Carrier:
        return QStringLiteral("运营商分析");
    case GroupFileKind::Segment:
        break;
    }
    // Segment and any value outside the three enumerators end up here.
    return QStringLiteral("号段分拣");
}

QString SafeResultName(const QString &name) {
    QString safe;
    safe.reserve(name.size());
    for (const QChar ch : name) {
        // For example, "a/b" becomes "a_b", and a tab becomes "_".
        safe.append((ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 32) ? QLatin1Char('_') : ch);
    }
    // "." and ".." as a whole name the folder itself or its parent; dots inside a
    // name ("138..01") are ordinary characters.
    if (safe == QLatin1String(".") || safe == QLatin1String("..")) {
        safe.fill(QLatin1Char('_'));
    }
    return safe;
}

// A location name "广东#深圳" gives subfolder "广东" and stem "深圳". Other kinds keep the whole name, "#"
// included, when saving all, and use only the first part on a double-click save.
GroupFileTarget GroupFileTargetOf(GroupFileKind kind, const QString &name, bool saveAll) {
    const QStringList pieces = SplitText(name, QStringLiteral("#"));
    if (kind == GroupFileKind::Location) {
        const QString province = pieces.value(0);
        const QString city = pieces.value(1);
        const QString cityPart = SafeResultName(city);
        return {SafeResultName(province), cityPart, cityPart,
                QStringLiteral("保存") + province + QStringLiteral("-") + city + QStringLiteral("完成!")};
    }
    const QString first = pieces.value(0);
    const QString stem = SafeResultName(saveAll ? name : first);
    return {QString(), stem, stem, QStringLiteral("保存") + first + QStringLiteral("完成!")};
}

QString GroupFileFolder(const QString &desktop, GroupFileKind kind, const GroupFileTarget &target) {
    QString folder = desktop + QLatin1Char('/') + ResultFolderName(kind);
    if (!target.subfolder.isEmpty()) {
        folder += QLatin1Char('/') + target.subfolder;
    }
    return folder;
}

// For example, a segment target with stem "1380000" and count 250 gives
// ".../号段分拣/1380000_250.txt".
QString GroupFilePath(const QString &desktop, GroupFileKind kind, const GroupFileTarget &target, qint64 count) {
    return GroupFileFolder(desktop, kind, target) + QLatin1Char('/') + target.fileStem +
           QStringLiteral("_%1.txt").arg(count);
}

bool SaveAllGroups(const GroupTable &table, GroupFileKind kind, const QString &desktop,
                   const std::function<bool(const QString &askName)> &replace, QString *error) {
    auto makeFolder = [error](const QString &folder) {
        // mkpath also succeeds when the folder already exists.
        if (QDir().mkpath(folder)) {
            return true;
        }
        if (error) {
            *error = QStringLiteral("无法创建文件夹 \"%1\"。").arg(folder);
        }
        return false;
    };
    if (!makeFolder(desktop + QLatin1Char('/') + ResultFolderName(kind))) {
        return false;
    }
    QString madeFolder; // groups of one province follow each other in the index
    for (int pos = 0; pos < table.groupCount(); ++pos) {
        const NumberList &numbers = table.slot(table.slotAt(pos));
        const GroupFileTarget target = GroupFileTargetOf(kind, table.nameAt(pos), true);
        const QString folder = GroupFileFolder(desktop, kind, target);
        // mkpath runs only when the folder differs from the previous group's, so the cities of one
        // province share one call.
        if (folder != madeFolder) {
            if (!makeFolder(folder)) {
                return false;
            }
            madeFolder = folder;
        }
        const QString file = GroupFilePath(desktop, kind, target, numbers.size());
        // The question comes only for a file that exists; answering no skips this group and goes
        // on with the next.
        if (replace && QFileInfo::exists(file) && !replace(target.askName)) {
            continue;
        }
        if (!WriteNumberFile(file, numbers, error)) {
            return false;
        }
    }
    return true;
}
