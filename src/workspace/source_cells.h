#pragma once

// The pieces the number-source readers share: the rule that turns one cell into an
// entry, the error a reader throws, and the readers themselves. Not for other callers:
// they use number_source.h.

#include "workspace/number_list.h"
#include "workspace/number_source.h"

#include <QByteArrayView>
#include <QString>

#include <string_view>
#include <vector>

namespace NumberSources {

// Thrown by a reader for a source it cannot read; `reason` is said to the user after
// the file's name.
struct SourceError {
    QString reason;
};

// What one cell holds, once classified.
enum class CellClass { Empty, Number, Other };

// The cell rule. A cell's text, in UTF-8 or in code page 936, is one mobile number
// when NormalizedNumber makes 11 digits starting with 1 of it (or it is such digits).
// A numeric cell is one when it is a whole number of 11 digits starting with 1.
class CellSink {
public:
    explicit CellSink(NumberList &list) : m_list(list) {}

    // Classifies without taking: `key` receives the packed 11 digits of a number.
    static CellClass ClassifyUtf8(QByteArrayView text, quint64 *key);
    static CellClass ClassifyGbk(QByteArrayView text, quint64 *key);
    static CellClass ClassifyValue(double value, quint64 *key);
    // The digits of a numeric cell as written in a file ("13800138000", "1.38001380E10").
    static CellClass ClassifyNumeral(std::string_view text, quint64 *key);

    void take(CellClass cls, quint64 key, qint64 times = 1) {
        if (cls == CellClass::Number) {
            for (qint64 i = 0; i < times; ++i) {
                m_list.appendKey(key);
            }
            m_numbers += times;
        } else if (cls == CellClass::Other) {
            m_skipped += times;
        }
    }
    void utf8(QByteArrayView text) {
        quint64 key = 0;
        const CellClass cls = ClassifyUtf8(text, &key);
        take(cls, key);
    }
    void gbk(QByteArrayView text) {
        quint64 key = 0;
        const CellClass cls = ClassifyGbk(text, &key);
        take(cls, key);
    }
    void value(double v) {
        quint64 key = 0;
        const CellClass cls = ClassifyValue(v, &key);
        take(cls, key);
    }
    void other() { ++m_skipped; }

    qint64 numbers() const { return m_numbers; }
    qint64 skipped() const { return m_skipped; }

private:
    NumberList &m_list;
    qint64 m_numbers = 0;
    qint64 m_skipped = 0;
};

// Calls `progress` at most every `stride` steps.
class ProgressPacer {
public:
    ProgressPacer(const ProgressFn &progress, qint64 stride) : m_progress(progress), m_stride(stride) {}
    void step(qint64 done, qint64 total) {
        if (m_progress && ++m_count >= m_stride) {
            m_count = 0;
            m_progress(done, total);
        }
    }

private:
    const ProgressFn &m_progress;
    qint64 m_stride;
    qint64 m_count = 0;
};

// The readers: each appends to `list` (the caller hands a fresh one), fills the
// counters of `report` that are its own, and throws SourceError for what it cannot read.
void ReadSheetPackage(const QString &path, SourceKind kind, NumberList &list, SourceReport &report,
                      const ProgressFn &progress);
void ReadXlsWorkbook(const QString &path, NumberList &list, SourceReport &report, const ProgressFn &progress);
// Delimited text and vCards are read from bytes in memory; `tabs` says the fields are
// separated by tabs whatever the first line suggests.
void ReadDelimitedText(QByteArrayView bytes, bool tabs, NumberList &list, SourceReport &report,
                       const ProgressFn &progress);
void ReadVCardText(QByteArrayView bytes, NumberList &list, SourceReport &report, const ProgressFn &progress);

} // namespace NumberSources
