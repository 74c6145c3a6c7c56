#pragma once

#include <QByteArrayView>

#include "workspace/number_list.h"

// Rewrites of every entry of the number list in place: the list keeps its length
// and order. Comparisons are exact and byte-wise (numbers are plain digit text).
// `progress` (optional) hears (done, total) every few thousand entries.
enum class AffixSide { Front, End };

// Puts `text` in front of (Front) or after (End) every entry.
void AddAffix(NumberList &list, AffixSide side, QByteArrayView text, const ProgressFn &progress = {});
// Drops `text` from the front (or end) of every entry that begins (ends) with it;
// an entry equal to `text` becomes empty. Returns how many entries changed.
qint64 DeleteAffix(NumberList &list, AffixSide side, QByteArrayView text, const ProgressFn &progress = {});
// Cuts every entry to its first `n` characters (shorter entries stay as they are).
void KeepFirst(NumberList &list, qint64 n, const ProgressFn &progress = {});
