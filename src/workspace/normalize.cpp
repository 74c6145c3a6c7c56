#include "workspace/normalize.h"

namespace {

constexpr qint64 kProgressStride = 1 << 16;
// The longest digit run that can still reduce to a number: "0086" + 11 digits.
constexpr int kMaxDigits = 15;

// Reads the digits of a hand-written number into `digits` (at least kMaxDigits + 1
// long); returns their count, or -1 when the entry holds something that is not part
// of a written number.
int ReadDigits(QByteArrayView entry, char *digits, bool *plus) {
    int count = 0;
    *plus = false;
    auto digit = [&](char d) {
        if (count > kMaxDigits) {
            return false;
        }
        digits[count++] = d;
        return true;
    };
    auto sign = [&]() {
        if (*plus || count > 0) {
            return false;
        }
        *plus = true;
        return true;
    };
    const qsizetype n = entry.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<uchar>(entry[i]);
        if (c < 0x80) {
            if (c >= '0' && c <= '9') {
                if (!digit(char(c))) {
                    return -1;
                }
            } else if (c == '+') {
                if (!sign()) {
                    return -1;
                }
            } else if (c != ' ' && c != '\t' && c != '-' && c != '.' && c != '(' && c != ')') {
                return -1;
            }
            continue;
        }
        // A double-byte character of code page 936: only the full-width forms of the
        // characters above are part of a written number.
        if (i + 1 >= n) {
            return -1;
        }
        const auto trail = static_cast<uchar>(entry[++i]);
        if (c == 0xA1 && trail == 0xA1) {
            continue; // full-width space
        }
        if (c != 0xA3) {
            return -1;
        }
        if (trail >= 0xB0 && trail <= 0xB9) {
            if (!digit(char('0' + (trail - 0xB0)))) {
                return -1;
            }
        } else if (trail == 0xAB) {
            if (!sign()) {
                return -1;
            }
        } else if (trail != 0xAD && trail != 0xAE && trail != 0xA8 && trail != 0xA9) {
            return -1; // not －, ．, （ or ）
        }
    }
    return count;
}

// Where the 11-digit mobile number starts inside `digits`, or -1.
int MobileStart(const char *digits, int count, bool plus) {
    auto mobileAt = [&](int from) { return count - from == 11 && digits[from] == '1'; };
    if (!plus && mobileAt(0)) {
        return 0;
    }
    if (count == 13 && digits[0] == '8' && digits[1] == '6' && mobileAt(2)) {
        return 2;
    }
    if (count == 15 && digits[0] == '0' && digits[1] == '0' && digits[2] == '8' && digits[3] == '6' && mobileAt(4)) {
        return 4;
    }
    return -1;
}

// The 11 digits of `entry` as a view of `digits`, or an empty view when it stays.
QByteArrayView Normalize(QByteArrayView entry, char *digits) {
    bool plus = false;
    const int count = ReadDigits(entry, digits, &plus);
    if (count < 11) {
        return {};
    }
    const int start = MobileStart(digits, count, plus);
    if (start < 0) {
        return {};
    }
    const QByteArrayView number(digits + start, 11);
    return number == entry ? QByteArrayView() : number;
}

} // namespace

QByteArray NormalizedNumber(QByteArrayView entry) {
    char digits[kMaxDigits + 1];
    return Normalize(entry, digits).toByteArray();
}

qint64 NormalizeNumbers(NumberList &list, const ProgressFn &progress) {
    char digits[kMaxDigits + 1];
    qint64 changed = 0;
    const qint64 n = list.size();
    // The normal form is never longer than the entry, so the list is rewritten in place.
    list.compactMap([&](QByteArrayView entry, qint64 i) -> std::optional<QByteArrayView> {
        if (progress && i % kProgressStride == 0) {
            progress(i, n);
        }
        const QByteArrayView number = Normalize(entry, digits);
        if (number.isEmpty()) {
            return entry;
        }
        ++changed;
        return number;
    });
    if (progress) {
        progress(n, n);
    }
    return changed;
}
