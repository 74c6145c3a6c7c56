#pragma once

#include <QString>
#include <QStringList>

// Trims characters with codes up to 32 at both ends (the program's notion of
// "trimmed": blanks and control characters, nothing else).
QString TrimControl(const QString &text);

// Splits `text` at every occurrence of `separator` after trimming the whole text
// (codes up to 32 at both ends). Pieces are not trimmed; the piece after the last
// separator is always added, so "a#b#" gives a, b and an empty piece and "" gives
// one empty piece.
QStringList SplitText(const QString &text, const QString &separator);

// The digit lists users type as "a;b;c" (digits to keep or remove, trailing digits of the
// generator): SplitText at ";" with every piece in GBK. Pieces may be empty.
QList<QByteArray> DigitPieces(const QString &text);

// Decimal text of n with leading zeros up to four digits; larger values are not cut.
QString ZeroPad4(int n);

// True when `text` is a decimal integer in the strict sense the program uses for
// balances, amounts and quantities: optional sign, at least one digit, nothing else.
bool ParseStrictInt(const QString &text, qint64 *value);

// A bare file name made from a name the service proposes: what follows the last "/" or
// "\", without control or format characters (a right-to-left override could disguise
// the extension), every run of dots reduced to one, no dot or blank at the start (no
// hidden file, no ".."), no blank at the end, at most SafeFileNameBytes bytes of UTF-8.
// Nothing is appended; the result may be empty.
constexpr int SafeFileNameBytes = 240;
QString SafeFileName(const QString &proposed);
