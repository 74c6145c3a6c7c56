// config.ini on arbitrary contents: reads never fail, a write changes only its own key and
// reads back, and a second write of the same value leaves the file as it was.
// Input: first byte picks the key to write, the rest is the file.

#include "fuzz_support.h"
#include "storage/ini_file.h"

#include <QFile>

namespace {

struct Key {
    QString section, key;
};

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const QString path = FuzzTempPath(QStringLiteral("config.ini"));
    static const Key keys[] = {{QStringLiteral("system"), QStringLiteral("上边框")},
                               {QStringLiteral("SYSTEM"), QStringLiteral("主帐户")},
                               {QStringLiteral("path"), QStringLiteral("笫三方链接")},
                               {QStringLiteral("service"), QStringLiteral("host")},
                               {QStringLiteral("Service"), QStringLiteral("PORT")},
                               {QStringLiteral("a"), QStringLiteral("b")}};
    FuzzWriteFile(path, FuzzBytes(data + 1, size - 1));
    IniFile ini(path);
    QStringList before;
    for (const Key &k : keys) {
        before << ini.ReadString(k.section, k.key, QStringLiteral("\x01missing"));
    }

    const int chosen = data[0] % std::size(keys);
    const QString value = QStringLiteral("值%1 x").arg(size);
    ND_FUZZ_CHECK(ini.WriteString(keys[chosen].section, keys[chosen].key, value));
    const QByteArray once = ReadAll(path);
    for (int i = 0; i < int(std::size(keys)); ++i) {
        const QString now = ini.ReadString(keys[i].section, keys[i].key, QStringLiteral("\x01missing"));
        const bool sameKey = keys[i].section.compare(keys[chosen].section, Qt::CaseInsensitive) == 0 &&
                             keys[i].key.compare(keys[chosen].key, Qt::CaseInsensitive) == 0;
        ND_FUZZ_CHECK(now == (sameKey ? value : before[i]));
    }
    ND_FUZZ_CHECK(ini.WriteString(keys[chosen].section, keys[chosen].key, value));
    ND_FUZZ_CHECK(ReadAll(path) == once);
    return 0;
}
