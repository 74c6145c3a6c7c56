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

// The current numbering plan: every three-digit mobile block that the Ministry of
// Industry and Information Technology (工业和信息化部) has allocated to a carrier in
// its public telecommunications numbering plan, as in public use today (2024). The
// blocks of mobile virtual network operators (162, 165, 167, 170, 171) count for the
// carrier whose network carries them; 170 is shared, so its fourth digit decides.
// Left out: the machine-to-machine blocks (140, 141, 144, 146, 148), whose numbers are
// 13 digits long, and the satellite block 174.
constexpr quint8 kByFourthDigit = 0xff;
struct PlanBlock {
    int prefix;
    quint8 code; // 1 移动, 2 联通, 3 电信, 4 广电
};
constexpr PlanBlock kCurrentBlocks[] = {
    // 中国移动
    {134, 1}, {135, 1}, {136, 1}, {137, 1}, {138, 1}, {139, 1}, {147, 1}, {150, 1}, {151, 1}, {152, 1}, {157, 1},
    {158, 1}, {159, 1}, {165, 1}, {172, 1}, {178, 1}, {182, 1}, {183, 1}, {184, 1}, {187, 1}, {188, 1}, {195, 1},
    {197, 1}, {198, 1},
    // 中国联通
    {130, 2}, {131, 2}, {132, 2}, {145, 2}, {155, 2}, {156, 2}, {166, 2}, {167, 2}, {171, 2}, {175, 2}, {176, 2},
    {185, 2}, {186, 2}, {196, 2},
    // 中国电信
    {133, 3}, {149, 3}, {153, 3}, {162, 3}, {173, 3}, {177, 3}, {180, 3}, {181, 3}, {189, 3}, {190, 3}, {191, 3},
    {193, 3}, {199, 3},
    // 中国广电
    {192, 4},
    // shared by the virtual operators of all three
    {170, kByFourthDigit},
};
// 170 by its fourth digit: 1700-1702 电信, 1703, 1705, 1706 移动, 1704, 1707-1709 联通.
constexpr quint8 k170ByFourthDigit[10] = {3, 3, 3, 1, 2, 1, 1, 2, 2, 2};

const std::array<quint8, 1000> &CurrentTable() {
    static const std::array<quint8, 1000> table = [] {
        std::array<quint8, 1000> t{};
        for (const PlanBlock &block : kCurrentBlocks) {
            t[static_cast<size_t>(block.prefix)] = block.code;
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
    if (code != kByFourthDigit) {
        return code;
    }
    return entry.size() >= 4 && IsDigit(entry[3]) ? k170ByFourthDigit[entry[3] - '0'] : 0;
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
    const qint64 n = list.size();
    for (qint64 i = 0; i < n; ++i) {
        if (progress && i % kProgressStride == 0) {
            progress(i, n);
        }
        const QByteArrayView entry = list.at(i);
        const int code = CarrierCodeOf(entry, plan);
        if (slotOfCode[code] == 0) {
            slotOfCode[code] = table.ensure(CarrierName(code));
        }
        table.slot(slotOfCode[code]).append(entry);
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
    reversed.reserve(dropped.size(), dropped.byteSize());
    for (qint64 i = dropped.size() - 1; i >= 0; --i) {
        reversed.append(dropped.at(i));
    }
    removed.swap(reversed);
    if (progress) {
        progress(n, n);
    }
}
