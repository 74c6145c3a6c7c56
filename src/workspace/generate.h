#pragma once

#include "common/text_utils.h" // DigitPieces: the trailing-digit list

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "workspace/number_list.h"

// How "生成号码" fills the number list from segments: every segment S yields the
// candidates S + "0000" .. S + "9999", taken in ascending order or in the random
// cyclic order of the selection rule, optionally only those whose trailing window
// matches a piece of the trailing-digit list, at most `quantity` per segment.
struct GenerateOptions {
    qint64 quantity = 10000;
    bool random = false;
    bool filterTrailing = false;
    QList<QByteArray> trailing; // pieces of the trailing-digit list (may hold empty pieces)
    quint64 start = 0;          // start value of the random generator; the dialog passes the clock
};

// The quantity box: empty means 10000; anything but a decimal integer is refused.
bool ParseGenerateQuantity(const QString &text, qint64 *quantity);

// Whether the candidate's characters at positions 12 - length(P) to 11 (from 1)
// equal P for some piece P; the window is clipped to the candidate like a substring
// copy, so a candidate too short for the window never matches a non-empty piece
// (and always matches an empty one).
bool TrailingMatches(QByteArrayView candidate, const QList<QByteArray> &pieces);

// Whether the decimal text of `segment` read as an integer occurs anywhere in
// `memoText` (the picker asks before it adds a segment). A segment that is not an
// integer is never found.
bool HasSegment(const QString &memoText, const QString &segment);

// Empties `list` and appends the numbers generated from every non-empty line of
// `lines`, used as typed. A quantity of 0 or less leaves the list empty.
// `progress` (optional) is called after every segment with (segments done, total).
void GenerateNumbers(const QStringList &lines, const GenerateOptions &options, NumberList &list,
                     const ProgressFn &progress = {});
