#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Appends one field of a CSV line the program writes (code page 936): quoted when it
// holds a comma or a double quote, a quote inside doubled. A GBK trail byte is never
// either, so the bytes are checked as they are.
inline void AppendCsvField(QByteArray &out, QByteArrayView field) {
    if (!field.contains(',') && !field.contains('"')) {
        out.append(field);
        return;
    }
    out.append('"');
    for (const char c : field) {
        if (c == '"') {
            out.append('"');
        }
        out.append(c);
    }
    out.append('"');
}
