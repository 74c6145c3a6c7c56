// numberdesk-location-merge: merges a segment table into the location database param.dat.
#include "storage/location_merge.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Printed to stdout with status 0 as soon as -h or --help is met in the argument loop. An unknown
// argument before it has already ended the run with status 2.
QString Usage() {
    return QStringLiteral(
        "用法: numberdesk-location-merge 号段表 [--db param.dat] [--dry-run]\n"
        "\n"
        "把号段表并入归属地数据库（默认为程序旁的 param.dat）。号段表每行一个号段：7 位号段、省份、\n"
        "城市、运营商，以逗号、制表符或 \"|\" 分隔；GBK 或 UTF-8 均可（自动识别）；第一行可为标题行。\n"
        "数据库中已有的号段被替换，没有的被添加。新数据库先写到同一文件夹的 param.dat.part，写完整后\n"
        "才替换原文件；出错时原文件不变。程序运行时数据库被占用，请先关闭程序。\n"
        "  --db 文件     要更新的归属地数据库\n"
        "  --dry-run     只检查并报告，不写入\n"
        "退出状态：0 成功（被拒绝的行不写入，报告中列出），1 读写失败，2 参数错误。\n"
        "\n"
        "Usage: numberdesk-location-merge TABLE [--db param.dat] [--dry-run]\n"
        "\n"
        "Merges a segment table into the location database (default: param.dat beside the program).\n"
        "One segment a line: 7-digit segment, province, city, carrier, separated by commas, tabs or\n"
        "\"|\"; GBK or UTF-8 (detected); the first line may be a header. Segments the database has\n"
        "are replaced, others added. The new database is written to param.dat.part in the same\n"
        "folder and replaces the old file only when complete; on an error the old file is unchanged.\n"
        "The running program holds the database: close it first.\n"
        "  --db FILE     the location database to update\n"
        "  --dry-run     check and report only, write nothing\n"
        "Exit status: 0 done (refused lines are left out and reported), 1 read or write failure,\n"
        "2 bad arguments.\n");
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString table;
    // This default applies unless --db or --db= is given; when several are given, the last one
    // wins.
    QString database = QCoreApplication::applicationDirPath() + QStringLiteral("/param.dat");
    bool dryRun = false;
    // Drops element 0, the program's own name, so the loop sees only the user's arguments.
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            out << Usage();
            return 0;
        }
        if (arg == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (arg == QLatin1String("--db") && i + 1 < arguments.size()) {
            database = arguments[++i];
        } else if (arg.startsWith(QLatin1String("--db="))) {
            database = arg.mid(5);
        } else if (table.isEmpty() && !arg.startsWith(QLatin1Char('-'))) {
            table = arg;
        } else {
            err << "numberdesk-location-merge: 无法识别的参数 (unknown argument) " << arg << Qt::endl;
            return 2;
        }
    }
    if (table.isEmpty()) {
        err << "numberdesk-location-merge: 缺少号段表 (no segment table given); --help" << Qt::endl;
        return 2;
    }

    LocationMergeReport report;
    QString error;
    // The table summary below is printed whether or not the merge succeeded. It shows whatever the
    // report holds after the call.
    const bool ok = MergeSegmentTableFile(database, table, dryRun, &report, &error);
    out << QStringLiteral("号段表 %1 (%2): %3 行可用 (usable lines)")
               .arg(table, report.table.utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK"))
               .arg(report.table.rows.size())
        << Qt::endl;
    // Refused lines alone do not fail the run. Only their count and the first one's line number
    // and reason are printed.
    if (report.table.refused > 0) {
        out << QStringLiteral("拒绝 %1 行 (refused lines); 第一处 (first): 第 %2 行 (line %2): %3")
                   .arg(report.table.refused)
                   .arg(report.table.firstBadLine)
                   .arg(report.table.firstBadReason)
            << Qt::endl;
    }
    // Only a false result from the merge gives status 1; the message goes to stderr after the
    // table summary.
    if (!ok) {
        err << "numberdesk-location-merge: " << error << Qt::endl;
        return 1;
    }
    out << QStringLiteral("添加 %1 个号段 (added), 替换 %2 个 (replaced), 未变 %3 个 (unchanged), 拒绝 %4 行 (refused)")
               .arg(report.counts.added)
               .arg(report.counts.replaced)
               .arg(report.counts.unchanged)
               .arg(report.table.refused)
        << Qt::endl;
    // When nothing was written, the wording is chosen by dryRun alone. Without --dry-run the
    // database is reported as having nothing to change.
    if (report.written) {
        out << QStringLiteral("已写入 (written): %1").arg(database) << Qt::endl;
    } else {
        out << QStringLiteral("数据库未改动 (database left as it was): %1")
                   .arg(dryRun ? QStringLiteral("--dry-run") : QStringLiteral("没有变化 (nothing changed)"))
            << Qt::endl;
    }
    // Status 0 also covers runs with refused lines and dry runs.
    return 0;
}
