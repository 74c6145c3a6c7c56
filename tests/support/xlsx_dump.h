#pragma once

// Reads a written .xlsx back through another program's reader (openpyxl), so a test sees
// the workbook as a spreadsheet user's tools see it, not as our writer meant it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

struct SheetCell {
    QJsonValue value; // null for an empty cell
    QString type;     // openpyxl's data type: "s" text, "n" number
    QString format;   // the number format ("@" text, "0.00%"...)
    // The cell as text: a text as it is, a number as openpyxl gives it, empty as "".
    QString text() const {
        if (value.isString()) {
            return value.toString();
        }
        return value.isDouble() ? QString::number(value.toDouble(), 'g', 17) : QString();
    }
};

struct SheetDump {
    QString title;
    QJsonObject widths; // column letter -> width in characters
    QList<QList<SheetCell>> rows;
    // Every row's cells as text, the trailing empty cells of a row left out.
    QList<QStringList> texts() const {
        QList<QStringList> out;
        for (const auto &row : rows) {
            QStringList cells;
            for (const SheetCell &cell : row) {
                cells << cell.text();
            }
            while (!cells.isEmpty() && cells.last().isEmpty()) {
                cells.removeLast();
            }
            out << cells;
        }
        return out;
    }
};

// The sheets of `path` as openpyxl reads them; empty with `error` set when it cannot.
inline QList<SheetDump> ReadXlsxBack(const QString &path, QString *error) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ND_SOURCE_DIR "/tests/support/xlsx_dump.py"), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    QList<SheetDump> sheets;
    for (const QJsonValue &sheetValue : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonObject sheet = sheetValue.toObject();
        SheetDump dump{
            sheet.value(QStringLiteral("title")).toString(), sheet.value(QStringLiteral("widths")).toObject(), {}};
        for (const QJsonValue &rowValue : sheet.value(QStringLiteral("rows")).toArray()) {
            QList<SheetCell> row;
            for (const QJsonValue &cellValue : rowValue.toArray()) {
                const QJsonArray cell = cellValue.toArray();
                row.append({cell.at(0), cell.at(1).toString(), cell.at(2).toString()});
            }
            dump.rows.append(row);
        }
        sheets.append(dump);
    }
    if (sheets.isEmpty()) {
        *error = QStringLiteral("no sheet in %1").arg(path);
    }
    return sheets;
}
