#include "workspace/carrier.h"

#include <array>
#include <iterator>
#include <string_view>
#include <vector>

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

// The current numbering plan: every three-digit mobile block that the Ministry of
// Industry and Information Technology (工业和信息化部) has allocated to a carrier in
// its public telecommunications numbering plan, as in public use today (2024). The
// blocks of mobile virtual network operators (162, 165, 167, 170, 171) count for the
// carrier whose network carries them. Two blocks are split by their fourth digit:
// 170, shared by the virtual operators, and 134, whose 1340-1348 are 中国移动 while
// 1349 is the satellite telephone block (the public numbering metadata of 2025 lists
// 1340-1348 for 中国移动 and nothing for 1349).
// Left out: the machine-to-machine blocks (140, 141, 144, 146, 148), whose numbers are
// 13 digits long, and the satellite blocks 174 and 1349: no carrier, and no mobile
// number for 去非手机号.
struct PlanCarrier {
    quint8 code; // 1 移动, 2 联通, 3 电信, 4 广电
    std::string_view prefixes;
};
constexpr PlanCarrier kCurrentPlan[] = {
    {1, "135,136,137,138,139,147,150,151,152,157,158,159,165,172,178,182,183,184,187,188,195,197,198"}, // 中国移动
    {2, "130,131,132,145,155,156,166,167,171,175,176,185,186,196"},                                     // 中国联通
    {3, "133,149,153,162,173,177,180,181,189,190,191,193,199"},                                         // 中国电信
    {4, "192"},                                                                                         // 中国广电
};
// The blocks whose carrier depends on the fourth digit (0: none).
struct SplitBlock {
    int prefix;
    quint8 byFourthDigit[10];
};
constexpr SplitBlock kSplitBlocks[] = {
    // 1340-1348 中国移动; 1349 satellite, no carrier.
    {134, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
    // 1700-1702 电信, 1703, 1705 and 1706 移动, 1704 and 1707-1709 联通.
    {170, {3, 3, 3, 1, 2, 1, 1, 2, 2, 2}},
};
// A table cell with this bit set holds the index of its block in kSplitBlocks.
constexpr quint8 kByFourthDigit = 0x80;

const std::array<quint8, 1000> &CurrentTable() {
    static const std::array<quint8, 1000> table = [] {
        std::array<quint8, 1000> t{};
        for (const PlanCarrier &carrier : kCurrentPlan) {
            for (size_t k = 0; k + 3 <= carrier.prefixes.size(); k += 4) {
                const std::string_view p = carrier.prefixes.substr(k, 3);
                t[static_cast<size_t>((p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0'))] = carrier.code;
            }
        }
        for (size_t b = 0; b < std::size(kSplitBlocks); ++b) {
            t[static_cast<size_t>(kSplitBlocks[b].prefix)] = static_cast<quint8>(kByFourthDigit | b);
        }
        return t;
    }();
    return table;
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

int CurrentCodeOf(QByteArrayView entry) {
    if (entry.size() < 3 || !IsDigit(entry[0]) || !IsDigit(entry[1]) || !IsDigit(entry[2])) {
        return 0;
    }
    const quint8 code =
        CurrentTable()[static_cast<size_t>((entry[0] - '0') * 100 + (entry[1] - '0') * 10 + (entry[2] - '0'))];
    if (!(code & kByFourthDigit)) {
        return code;
    }
    const SplitBlock &block = kSplitBlocks[code & ~kByFourthDigit];
    return entry.size() >= 4 && IsDigit(entry[3]) ? block.byFourthDigit[entry[3] - '0'] : 0;
}

} // namespace

int CarrierCodeOf(QByteArrayView entry, NumberingPlan plan) {
    if (plan == NumberingPlan::Current) {
        return CurrentCodeOf(entry);
    }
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
    case 4:
        return QString::fromUtf8(Carrier::BroadcastName);
    default:
        return QString::fromUtf8(Carrier::UnknownName);
    }
}

QString CarrierOf(QStringView text, NumberingPlan plan) {
    // Classic looks at three characters, the current plan at four (170 and its fourth digit).
    const QStringView p = text.left(plan == NumberingPlan::Current ? 4 : 3);
    // The prefixes are plain ASCII digits: anything else in p cannot match them.
    for (const QChar ch : p) {
        if (ch.unicode() > 127) {
            return {};
        }
    }
    const QByteArray bytes = p.toLatin1();
    const int code = plan == NumberingPlan::Current
                         ? CurrentCodeOf(bytes)
                         : SearchCarrier(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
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

void AnalyseCarriers(const NumberList &list, GroupTable &table, NumberingPlan plan, const ProgressFn &progress) {
    table.clear();
    // Slots follow the order in which the carriers first occur.
    int slotOfCode[5] = {0, 0, 0, 0, 0};
    // The carrier depends on an entry's first four characters at most. Of a packed entry
    // they are the key's top sixteen bits (a shorter entry has zero nibbles there), so the
    // carrier of each is worked out once.
    constexpr int kPrefixShift = 4 * (PackedDigits::kMaxDigits - 4);
    std::vector<qint8> codeOfPrefix(size_t(1) << 16, -1);
    const qint64 n = list.size();
    for (qint64 i = 0; i < n; ++i) {
        if (progress && i % kProgressStride == 0) {
            progress(i, n);
        }
        const quint64 key = list.keyAt(i);
        int code;
        if (NumberList::IsPacked(key)) {
            qint8 &known = codeOfPrefix[static_cast<size_t>(key >> kPrefixShift)];
            if (known < 0) {
                const NumberEntry entry(key);
                known = static_cast<qint8>(CarrierCodeOf(entry, plan));
            }
            code = known;
        } else {
            const NumberEntry entry = list.entryOf(key);
            code = CarrierCodeOf(entry, plan);
        }
        if (slotOfCode[code] == 0) {
            slotOfCode[code] = table.ensure(CarrierName(code));
        }
        NumberList &group = table.slot(slotOfCode[code]);
        if (NumberList::IsPacked(key)) {
            group.appendKey(key);
        } else {
            group.append(list.entryOf(key));
        }
    }
    if (progress) {
        progress(n, n);
    }
}

void RemoveNonMobile(NumberList &list, NumberList &removed, NumberingPlan plan, const ProgressFn &progress) {
    NumberList dropped;
    const qint64 n = list.size();
    list.compactMap([&](QByteArrayView entry, qint64 i) -> std::optional<QByteArrayView> {
        if (progress && i % kProgressStride == 0) {
            progress(i, n);
        }
        const QByteArrayView trimmed = TrimBytes(entry);
        // Classic: for three digits, occurring in the text of all 27 prefixes is having a carrier.
        const bool mobile = trimmed.size() == 11 && IsAllDigits(trimmed) && CarrierCodeOf(trimmed, plan) != 0;
        if (mobile) {
            return trimmed;
        }
        dropped.append(trimmed);
        return std::nullopt;
    });
    // The removed entries are reported last first.
    NumberList reversed;
    reversed.reserve(dropped.size(), dropped.textBytes());
    for (qint64 i = dropped.size() - 1; i >= 0; --i) {
        reversed.append(dropped.at(i));
    }
    removed.swap(reversed);
    if (progress) {
        progress(n, n);
    }
}
