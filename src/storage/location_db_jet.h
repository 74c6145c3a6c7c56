#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reading Jet (Access 97 to 2003) files through libmdb: the location database's Jet
// backend, kept general so that it can be checked on any Access file.
namespace JetFile {

// The user tables of the file, in catalog order. False with *error when the file
// cannot be read as a Jet database.
bool TableNames(const QString &path, QStringList *names, QString *error);

// Every row of `table` in table order, with the named columns as text (NULL reads as
// empty). Table and column names match without regard to ASCII case, as in Jet.
bool ReadTable(const QString &path, const QString &table, const QStringList &columns, QList<QStringList> *rows,
               QString *error);

} // namespace JetFile
