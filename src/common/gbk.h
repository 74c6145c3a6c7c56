#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The one text boundary of the program: everything that crosses a file, a socket,
// config.ini or the location database is code page 936 (GBK). Bytes that GBK cannot
// decode become U+FFFD; characters GBK cannot encode become "?".
namespace Gbk {
QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);
} // namespace Gbk
