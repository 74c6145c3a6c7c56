// Rows of `mobile` from a Jet (Access) file through libmdb. libmdb reads files with a
// database password or encoded pages without being given the password, and converts
// the text (UCS-2 in Jet 4, the file's code page in Jet 3) into its target character
// set, which we decode by name.
#include "storage/location_db_jet.h"

#include "storage/location_db.h"
#include "storage/location_db_text_pool.h"

#include <QFile>
#include <QStringDecoder>

#include <glib.h>
// glib first: mdbtools.h pulls in glib headers inside extern "C".
#include <mdbtools.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using MdbPtr = std::unique_ptr<MdbHandle, void (*)(MdbHandle *)>;

// Whether the system table that holds the catalog (always at page 2) has a page map.
// libmdb follows that map blindly while it reads the catalog, so a damaged file without
// one would crash it.
bool CatalogHasPageMap(MdbHandle *mdb) {
    MdbCatalogEntry catalog = {};
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;
    std::snprintf(catalog.object_name, sizeof catalog.object_name, "%s", "MSysObjects");
    MdbTableDef *def = mdb_read_table(&catalog);
    if (!def) {
        return false;
    }
    const bool mapped = def->usage_map && def->map_sz > 0;
    mdb_free_tabledef(def);
    return mapped;
}

// Opens the file and reads its table catalog; null with *error on failure.
MdbPtr OpenCatalog(const QString &path, QString *error) {
    const QByteArray name = QFile::encodeName(path);
    MdbPtr mdb(mdb_open(name.constData(), MDB_NOFLAGS), mdb_close);
    if (!mdb) {
        *error = QStringLiteral("不是可读的 Jet 数据库文件");
    } else if (!CatalogHasPageMap(mdb.get()) || !mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        *error = QStringLiteral("Jet 数据库的目录无法读取");
        mdb.reset();
    }
    return mdb;
}

QStringDecoder TextDecoder(MdbHandle *mdb) {
    QStringDecoder decoder(mdb_target_charset(mdb));
    return decoder.isValid() ? std::move(decoder) : QStringDecoder(QStringDecoder::Utf8);
}

} // namespace

bool JetFile::TableNames(const QString &path, QStringList *names, QString *error) {
    MdbPtr mdb = OpenCatalog(path, error);
    if (!mdb) {
        return false;
    }
    QStringDecoder decoder = TextDecoder(mdb.get());
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(entry)) {
            names->append(decoder.decode(QByteArrayView(entry->object_name)));
        }
    }
    return true;
}

bool JetFile::ReadTable(const QString &path, const QString &table, const QStringList &columns, QList<QStringList> *rows,
                        QString *error) {
    MdbPtr mdb = OpenCatalog(path, error);
    if (!mdb) {
        return false;
    }
    QByteArray tableName = table.toUtf8();
    MdbTableDef *def = mdb_read_table_by_name(mdb.get(), tableName.data(), MDB_TABLE);
    if (!def) {
        *error = QStringLiteral("找不到表 %1").arg(table);
        return false;
    }
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> freer(def, mdb_free_tabledef);
    // A damaged file can leave the table without its page map, which libmdb follows
    // without a check when fetching rows.
    if (!def->usage_map || def->map_sz == 0) {
        *error = QStringLiteral("表 %1 的页面映射无法读取").arg(table);
        return false;
    }
    mdb_read_columns(def);
    mdb_rewind_table(def);

    const qsizetype count = columns.size();
    std::vector<std::vector<char>> buffers(count, std::vector<char>(mdb->bind_size + 1));
    std::vector<int> lengths(count);
    for (qsizetype c = 0; c < count; ++c) {
        QByteArray columnName = columns[c].toUtf8();
        if (mdb_bind_column_by_name(def, columnName.data(), buffers[c].data(), &lengths[c]) < 0) {
            *error = QStringLiteral("表 %1 缺少列 %2").arg(table, columns[c]);
            return false;
        }
    }
    QStringDecoder decoder = TextDecoder(mdb.get());
    auto decode = [&decoder](QByteArrayView bytes) { return QString(decoder.decode(bytes)); };
    LocationTextPool pool;
    while (mdb_fetch_row(def)) {
        QStringList row;
        row.reserve(count);
        for (qsizetype c = 0; c < count; ++c) {
            row.append(pool.intern(QByteArrayView(buffers[c].data(), lengths[c]), decode));
        }
        rows->append(std::move(row));
    }
    return true;
}

bool LocationDatabase::ReadJetRows(const QString &path, QList<LocationRow> *rows, QString *error) {
    QList<QStringList> table;
    const QStringList columns = {QStringLiteral("number"), QStringLiteral("province"), QStringLiteral("city"),
                                 QStringLiteral("card")};
    if (!JetFile::ReadTable(path, QStringLiteral("mobile"), columns, &table, error)) {
        return false;
    }
    rows->reserve(table.size());
    for (const QStringList &row : std::as_const(table)) {
        rows->append({row[0], row[1], row[2], row[3]});
    }
    return true;
}
