// make-location-db DATA PARAM_DAT
//
// Builds the location database param.dat (SQLite, table mobile) from the segment data of
// the query-mobile-phone-area package: a gzip text of blocks separated by "----------"
// lines. Each block starts with its name:
//   "type"        lines "id,carrier text"
//   "area"        lines "id,province city"
//   "number-NNN"  line k (k = 0..9999) is "area-id,type-id" for the segment NNN + k
//                 (four digits), or empty when that segment is unknown; trailing empty
//                 lines may be left out.
// Prints how many segments, provinces and cities it wrote.
#include "storage/location_db.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdio>
#include <zlib.h>

namespace {

bool ReadGzip(const char *path, QByteArray *out) {
    gzFile in = gzopen(path, "rb");
    if (!in) {
        return false;
    }
    char buffer[1 << 16];
    int n = 0;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) {
        out->append(buffer, n);
    }
    const bool ok = n == 0;
    gzclose(in);
    return ok;
}

struct Area {
    QString province, city;
};

int Fail(const QString &message) {
    std::fprintf(stderr, "make-location-db: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-location-db DATA PARAM_DAT\n");
        return 2;
    }
    QByteArray data;
    if (!ReadGzip(argv[1], &data)) {
        return Fail(QStringLiteral("cannot read %1").arg(QString::fromLocal8Bit(argv[1])));
    }

    QHash<QByteArray, QString> types;
    QHash<QByteArray, Area> areas;
    QList<LocationRow> rows;
    QByteArray block;
    int lineInBlock = 0;
    QString prefix;
    int lineNo = 0;
    for (QByteArray line : data.split('\n')) {
        ++lineNo;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.startsWith("----------")) {
            block.clear();
            continue;
        }
        if (block.isEmpty()) {
            block = line;
            lineInBlock = 0;
            if (block.startsWith("number-")) {
                prefix = QString::fromLatin1(block.mid(7));
                if (prefix.size() != 3) {
                    return Fail(QStringLiteral("line %1: bad block name").arg(lineNo));
                }
            } else if (block != "type" && block != "area") {
                return Fail(QStringLiteral("line %1: unknown block %2").arg(lineNo).arg(QString::fromUtf8(block)));
            }
            continue;
        }
        const int k = lineInBlock++;
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype comma = line.indexOf(',');
        if (comma <= 0) {
            return Fail(QStringLiteral("line %1: no comma").arg(lineNo));
        }
        const QByteArray id = line.left(comma);
        const QString rest = QString::fromUtf8(line.mid(comma + 1));
        if (block == "type") {
            types.insert(id, rest);
        } else if (block == "area") {
            const qsizetype space = rest.indexOf(u' ');
            areas.insert(id, space < 0 ? Area{rest, rest} : Area{rest.left(space), rest.mid(space + 1)});
        } else {
            const auto area = areas.constFind(id);
            const auto type = types.constFind(rest.toUtf8());
            if (area == areas.cend() || type == types.cend() || k > 9999) {
                return Fail(QStringLiteral("line %1: unknown area or type, or too many lines").arg(lineNo));
            }
            rows.append(
                {prefix + QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0')), area->province, area->city, *type});
        }
    }

    QString error;
    if (!LocationDatabase::WriteSqliteFile(QString::fromLocal8Bit(argv[2]), rows, &error)) {
        return Fail(error);
    }
    QSet<QString> provinces;
    QSet<QString> cities;
    for (const LocationRow &row : std::as_const(rows)) {
        provinces.insert(row.province);
        cities.insert(row.province + u' ' + row.city);
    }
    std::printf("make-location-db: %lld segments, %lld provinces, %lld cities\n", static_cast<long long>(rows.size()),
                static_cast<long long>(provinces.size()), static_cast<long long>(cities.size()));
    return 0;
}
