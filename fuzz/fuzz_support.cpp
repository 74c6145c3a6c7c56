/*
 * Helpers shared by the fuzz targets: a failed property aborts with a message, input bytes are
 * wrapped without copying, and test files go into one temporary folder kept for the whole process.
 */
#include "fuzz_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

void FuzzCheckFailed(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "property failed: %s (%s:%d)\n", condition, file, line);
    // The abort shows up to the fuzzer as a crash, so it keeps the failing input.
    std::abort();
}

QByteArray FuzzBytes(const uint8_t *data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

QString FuzzTempPath(const QString &name) {
    // Created on the first call, so every path shares one folder.
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        FuzzCheckFailed("temporary folder", __FILE__, __LINE__);
    }
    return dir.filePath(name);
}

void FuzzWriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        FuzzCheckFailed("writing the input file", __FILE__, __LINE__);
    }
}
