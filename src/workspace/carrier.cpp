#include "workspace/carrier.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view kPrefixTexts[3] = {Carrier::MobilePrefixes, Carrier::UnicomPrefixes,
                                              Carrier::TelecomPrefixes};
constexpr qint64 kProgressStride = 1 << 16;

int SearchCarrier(std::string_view p) {
    if (p.empty()) {
        return 0;
    }
    for (int c = 0; c < 3; ++c) {
        if (kPrefixTexts[c].find(p) != std::string_view::npos) {
            return c + 1;
        }
    }
    return 0;
}

// The answer for every three-digit start, worked out once by the same text search.
const std::array<quint8, 1000> &DigitTable() {
    static const std::array<quint8, 1000> table = [] {
        std::array<quint8, 1000> t{};
        for (int v = 0; v < 1000; ++v) {
            const char p[3] = {char('0' + v / 100), char('0' + v / 10 % 10), char('0' + v % 10)};
            t[static_cast<size_t>(v)] = static_cast<quint8>(SearchCarrier(std::string_view(p, 3)));
        }
        return t;
    }();
    return table;
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline QByteArrayView TrimBytes(QByteArrayView entry) {
    qsizetype from = 0;
    qsizetype to = entry.size();
    while (from < to && static_cast<uchar>(entry[from]) <= 32) {
        ++from;
    }
    while (to > from && static_cast<uchar>(entry[to - 1]) <= 32) {
        --to;
    }
    return entry.sliced(from, to - from);
}

} // namespace

int CarrierCodeOf(QByteArrayView entry) {
    const qsizetype n = qMin<qsizetype>(3, entry.size());
    if (n == 3 && IsDigit(entry[0]) && IsDigit(entry[1]) && IsDigit(entry[2])) {
        return DigitTable()[static_cast<size_t>((entry[0] - '0') * 100 + (entry[1] - '0') * 10 + (entry[2] - '0'))];
    }
    return SearchCarrier(std::string_view(entry.data(), static_cast<size_t>(n)));
}

QString CarrierName(int code) {
    switch (code) {
    case 1:
        return QString::fromUtf8(Carrier::MobileName);
    case 2:
        return QString::fromUtf8(Carrier::UnicomName);
    case 3:
        return QString::fromUtf8(Carrier::TelecomName);
    default:
        return QString::fromUtf8(Carrier::UnknownName);
    }
}

QString CarrierOf(QStringView text) {
    const QStringView p = text.left(3);
    // The prefix texts are plain ASCII: anything else in p cannot occur in them.
    for (const QChar ch : p) {
        if (ch.unicode() > 127) {
            return {};
        }
    }
    const QByteArray bytes = p.toLatin1();
    const int code = SearchCarrier(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return code == 0 ? QString() : CarrierName(code);
}

bool IsAllDigits(QStringView text) {
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool IsAllDigits(QByteArrayView text) {
    for (const char ch : text) {
        if (!IsDigit(ch)) {
            return false;
        }
    }
    return true;
}

void AnalyseCarriers(const NumberList &list, GroupTable &table, const ProgressFn &progress) {
    table.clear();
    // Slots follow the order in which the carriers first occur.
    int slotOfCode[4] = {0, 0, 0, 0};
    const qint64 n = list.size();
    for (qint64 i = 0; i < n; ++i) {
        if (progress && i % kProgressStride == 0) {
            progress(i, n);
        }
        const QByteArrayView entry = list.at(i);
        const int code = CarrierCodeOf(entry);
        if (slotOfCode[code] == 0) {
            slotOfCode[code] = table.ensure(CarrierName(code));
        }
        table.slot(slotOfCode[code]).append(entry);
    }
    if (progress) {
        progress(n, n);
    }
}

void RemoveNonMobile(NumberList &list, NumberList &removed, const ProgressFn &progress) {
    NumberList dropped;
    const qint64 n = list.size();
    list.compactMap([&](QByteArrayView entry, qint64 i) -> std::optional<QByteArrayView> {
        if (progress && i % kProgressStride == 0) {
            progress(i, n);
        }
        const QByteArrayView trimmed = TrimBytes(entry);
        // For three digits, occurring in the text of all 27 prefixes is having a carrier.
        const bool mobile = trimmed.size() == 11 && IsAllDigits(trimmed) && CarrierCodeOf(trimmed) != 0;
        if (mobile) {
            return trimmed;
        }
        dropped.append(trimmed);
        return std::nullopt;
    });
    // The removed entries are reported last first.
    NumberList reversed;
    reversed.reserve(dropped.size(), dropped.byteSize());
    for (qint64 i = dropped.size() - 1; i >= 0; --i) {
        reversed.append(dropped.at(i));
    }
    removed.swap(reversed);
    if (progress) {
        progress(n, n);
    }
}
