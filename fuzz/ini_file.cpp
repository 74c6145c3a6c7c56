// config.ini on arbitrary contents: reads never fail, a write changes only its own key and
// reads back, and a second write of the same value leaves the file as it was. Taken as a
// user's copy from an older package, the file learns every key of a newer shipped file
// that it lacks, keeps every value it has, and a second start writes nothing.
// Input: first byte picks the key to write, the rest is the file.

#include "common/gbk.h"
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

    // The newer package's file has every key above; its values, in the order of `keys`.
    static const QStringList shippedValues{QStringLiteral("新标题"), QStringLiteral("boss"), QStringLiteral("x"),
                                           QStringLiteral("h"),      QStringLiteral("1"),    QStringLiteral("2")};
    static const QString shipped = [] {
        const QString file = FuzzTempPath(QStringLiteral("shipped.ini"));
        FuzzWriteFile(file,
                      Gbk::encode(QStringLiteral("[system]\r\n上边框=新标题\r\n主帐户=boss\r\n[path]\r\n; 链接\r\n"
                                                 "笫三方链接=x\r\n[service]\r\nhost=h\r\nport=1\r\n[a]\r\nb=2\r\n")));
        return file;
    }();
    FuzzWriteFile(path, FuzzBytes(data + 1, size - 1));
    // A value is one line: a line break tells a missing key from any value.
    const QString missing = QStringLiteral("\n");
    QStringList had;
    for (const Key &k : keys) {
        had << ini.ReadString(k.section, k.key, missing);
    }
    ND_FUZZ_CHECK(ini.AddMissingFrom(shipped));
    for (int i = 0; i < int(std::size(keys)); ++i) {
        ND_FUZZ_CHECK(ini.ReadString(keys[i].section, keys[i].key, missing) ==
                      (had[i] == missing ? shippedValues[i] : had[i]));
    }
    const QByteArray merged = ReadAll(path);
    int added = -1;
    ND_FUZZ_CHECK(ini.AddMissingFrom(shipped, &added) && added == 0);
    ND_FUZZ_CHECK(ReadAll(path) == merged);
    return 0;
}
