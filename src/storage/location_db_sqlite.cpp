// Rows of `mobile` from an SQLite file (the default param.dat, text in UTF-8).
#include "storage/location_db.h"
#include "storage/location_db_text_pool.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// A view into SQLite's own buffer, valid only until the next step or finalize, so it is decoded at
// once. A NULL column gives an empty view, which decodes to an empty string.
QByteArrayView ColumnBytes(sqlite3_stmt *statement, int column) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(statement, column)) : QByteArrayView();
}
} // namespace

// Rows arrive in SQLite's scan order, as the query has no order by. Each call feeds rc, so the
// first failure skips the rest; rows appended before a failure mid-scan stay in *rows while false
// is returned.
bool LocationDatabase::ReadSqliteRows(const QString &path, QList<LocationRow> *rows, QString *error) {
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *statement = nullptr;
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v2(db, "select number, province, city, card from mobile", -1, &statement, nullptr);
    }
    if (rc == SQLITE_OK) {
        LocationTextPool pool;
        auto utf8 = [](QByteArrayView bytes) { return QString::fromUtf8(bytes); };
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            // Only province, city and card go through the pool, so their repeated bytes share one
            // QString; the number is decoded per row.
            rows->append({utf8(ColumnBytes(statement, 0)), pool.intern(ColumnBytes(statement, 1), utf8),
                          pool.intern(ColumnBytes(statement, 2), utf8), pool.intern(ColumnBytes(statement, 3), utf8)});
        }
        // DONE ends a full scan; mapping it to OK makes rc the one success flag for the error text
        // and the result.
        if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) {
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// Builds the whole file under path + ".part" and renames it over path only when every step worked.
// A part file left from an earlier run is removed first so the create starts empty.
bool LocationDatabase::WriteSqliteFile(const QString &path, const QList<LocationRow> &rows, QString *error) {
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
    const QByteArray name = QFile::encodeName(temporary);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Runs SQL only while rc is OK, so after any failure the later statements, the commit
    // included, are skipped.
    auto exec = [&](const char *sql) {
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        }
    };
    // No rollback journal is kept: the part file is thrown away on any failure, so there is
    // nothing to roll back to.
    exec("pragma journal_mode=off");
    exec("create table mobile(number text, province text, city text, card text)");
    exec("begin");
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v2(db, "insert into mobile(number, province, city, card) values (?1, ?2, ?3, ?4)", -1,
                                &insert, nullptr);
    }
    for (qsizetype i = 0; rc == SQLITE_OK && i < rows.size(); ++i) {
        const LocationRow &row = rows[i];
        // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so these arrays may go away
        // when the iteration ends.
        const QByteArray values[4] = {row.number.toUtf8(), row.province.toUtf8(), row.city.toUtf8(), row.card.toUtf8()};
        for (int c = 0; c < 4 && rc == SQLITE_OK; ++c) {
            rc = sqlite3_bind_text(insert, c + 1, values[c].constData(), int(values[c].size()), SQLITE_TRANSIENT);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    exec("commit");
    if (rc != SQLITE_OK && error) {
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    }
    // A close failure becomes the error only when nothing failed earlier, so the first, more
    // specific message is kept.
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_ERROR;
        if (error) {
            *error = QStringLiteral("cannot close %1").arg(temporary);
        }
    }
    // rename replaces path in one step, so readers see either the old file or the complete new
    // one.
    if (rc == SQLITE_OK && ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        rc = SQLITE_CANTOPEN;
        if (error) {
            *error = QString::fromLocal8Bit(strerror(errno));
        }
    }
    if (rc != SQLITE_OK) {
        QFile::remove(temporary);
    }
    return rc == SQLITE_OK;
}
