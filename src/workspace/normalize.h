#pragma once

#include "workspace/number_list.h"

#include <QByteArray>
#include <QByteArrayView>

// "规范号码": numbers written by hand brought to their 11 digits.
//
// An entry may hold ASCII or full-width digits (code page 936), blanks (space, tab,
// full-width space), dashes, dots and round brackets (ASCII or full-width) as it likes,
// and one "+" (ASCII or full-width) before its first digit. Its digits, read in order,
// must then be a mobile number of 11 digits starting with 1, or one behind the country
// code "86" or "0086"; with a "+" the country code must be there. Such an entry becomes
// those 11 digits. Anything else (a letter, any other character, two numbers, a wrong
// length) leaves the entry exactly as it was.
//
// Returns the normalized form, or an empty array when the entry stays as it is (an
// entry already of 11 plain digits included).
QByteArray NormalizedNumber(QByteArrayView entry);

// Normalizes every entry of `list` in one pass, in place; returns how many changed.
qint64 NormalizeNumbers(NumberList &list, const ProgressFn &progress = {});
