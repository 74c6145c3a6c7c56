#pragma once

#include "widgets/prompter.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Stops the run with a crash report when a property of the code under test fails: the
// fuzzer keeps the input that made it fail.
#define ND_FUZZ_CHECK(condition)                                                                                       \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            FuzzCheckFailed(#condition, __FILE__, __LINE__);                                                           \
        }                                                                                                              \
    } while (false)

[[noreturn]] void FuzzCheckFailed(const char *condition, const char *file, int line);

// The fuzzer's input as bytes (no copy).
QByteArray FuzzBytes(const uint8_t *data, size_t size);

// A path in a private folder that lives as long as the process; `name` is the file name.
QString FuzzTempPath(const QString &name);

// Writes `bytes` to `path`, replacing what was there.
void FuzzWriteFile(const QString &path, const QByteArray &bytes);

// A prompter that answers like a user who closes everything: questions No, file
// dialogs cancelled, our dialogs rejected. It counts what it was asked.
class SilentPrompter : public Prompter {
public:
    int shown = 0;
    void information(QWidget *, const QString &) override { ++shown; }
    bool question(QWidget *, const QString &) override { return ++shown < 0; }
    void message(QWidget *, const QString &) override { ++shown; }
    void error(QWidget *, const QString &) override { ++shown; }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const SaveTarget &) override {
        return {};
    }
    QString directory(QWidget *, const QString &) override { return {}; }
    int execDialog(QDialog *) override { return 0; }
};
