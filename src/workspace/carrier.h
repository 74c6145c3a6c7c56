#pragma once

#include "workspace/group_table.h"
#include "workspace/number_list.h"

#include <QByteArrayView>
#include <QString>

// The carrier prefix table: each carrier's prefixes as one comma-separated text.
namespace Carrier {
inline constexpr char MobileName[] = "移动";
inline constexpr char UnicomName[] = "联通";
inline constexpr char TelecomName[] = "电信";
inline constexpr char UnknownName[] = "未知";
inline constexpr char MobilePrefixes[] = "134,135,136,137,138,139,147,150,151,152,157,158,159,182,187,188";
inline constexpr char UnicomPrefixes[] = "130,131,132,145,155,156,186";
inline constexpr char TelecomPrefixes[] = "133,153,180,189";
// All 27 prefixes, the three texts joined in the order above.
inline constexpr char AllPrefixes[] = "134,135,136,137,138,139,147,150,151,152,157,158,159,182,187,188,"
                                      "130,131,132,145,155,156,186,133,153,180,189";
} // namespace Carrier

// The carrier of an entry: its first three characters (all of it when shorter) are
// searched as a substring of each carrier's prefix text in the order 移动, 联通, 电信.
// So short entries match inside a prefix ("15" is 移动, "30" is 联通) and a comma
// can match across neighbours ("4,1"). Returns an empty text when none matches.
QString CarrierOf(QStringView text);
// The same for a raw entry; 0 none, 1 移动, 2 联通, 3 电信.
int CarrierCodeOf(QByteArrayView entry);
QString CarrierName(int code); // "未知" for 0

// True when every character is one of 0-9 (true for the empty text).
bool IsAllDigits(QStringView text);
bool IsAllDigits(QByteArrayView text);

// Groups every entry by carrier ("未知" when none) into `table`, which is replaced.
void AnalyseCarriers(const NumberList &list, GroupTable &table, const ProgressFn &progress = {});

// Keeps only entries that, trimmed of codes up to 32 at both ends, are 11 digits with
// one of the 27 prefixes; kept entries are stored trimmed. `removed` receives the
// dropped entries, trimmed, last first (the reverse of their list order).
void RemoveNonMobile(NumberList &list, NumberList &removed, const ProgressFn &progress = {});
