#pragma once

#include "workspace/group_table.h"
#include "workspace/number_list.h"

#include <QByteArrayView>
#include <QString>

// Which carrier table the workspace classifies by. The choice is kept in config.ini
// ([number] 号段表); a file without it means Classic, so results stay as they always were.
enum class NumberingPlan {
    Classic, // the 27 prefixes of 移动, 联通 and 电信 below, searched as text
    Current, // every mobile prefix in public use today, 广电 included, satellite blocks left out (carrier.cpp)
};

// The classic carrier prefix table: each carrier's prefixes as one comma-separated text.
namespace Carrier {
inline constexpr char MobileName[] = "移动";
inline constexpr char UnicomName[] = "联通";
inline constexpr char TelecomName[] = "电信";
inline constexpr char BroadcastName[] = "广电"; // only in the current plan
inline constexpr char UnknownName[] = "未知";
inline constexpr char MobilePrefixes[] = "134,135,136,137,138,139,147,150,151,152,157,158,159,182,187,188";
inline constexpr char UnicomPrefixes[] = "130,131,132,145,155,156,186";
inline constexpr char TelecomPrefixes[] = "133,153,180,189";
// All 27 prefixes, the three texts joined in the order above.
inline constexpr char AllPrefixes[] = "134,135,136,137,138,139,147,150,151,152,157,158,159,182,187,188,"
                                      "130,131,132,145,155,156,186,133,153,180,189";
} // namespace Carrier

// The carrier of an entry, or an empty text when it has none.
// Classic: its first three characters (all of it when shorter) are searched as a
// substring of each carrier's prefix text in the order 移动, 联通, 电信. So short
// entries match inside a prefix ("15" is 移动, "30" is 联通) and a comma can match
// across neighbours ("4,1").
// Current: the entry must begin with a three-digit prefix of the current table (for
// 134 and 170, with its fourth digit too); shorter entries and anything else have
// none, nor have the satellite blocks 174 and 1349.
QString CarrierOf(QStringView text, NumberingPlan plan = NumberingPlan::Classic);
// The same for a raw entry; 0 none, 1 移动, 2 联通, 3 电信, 4 广电.
int CarrierCodeOf(QByteArrayView entry, NumberingPlan plan = NumberingPlan::Classic);
QString CarrierName(int code); // "未知" for 0

// True when every character is one of 0-9 (true for the empty text).
bool IsAllDigits(QStringView text);
bool IsAllDigits(QByteArrayView text);

// Groups every entry by carrier ("未知" when none) into `table`, which is replaced.
void AnalyseCarriers(const NumberList &list, GroupTable &table, NumberingPlan plan = NumberingPlan::Classic,
                     const ProgressFn &progress = {});

// Keeps only entries that, trimmed of codes up to 32 at both ends, are 11 digits with
// a prefix of the plan's table (classic: one of the 27); kept entries are stored
// trimmed. `removed` receives the dropped entries, trimmed, last first (the reverse of
// their list order).
void RemoveNonMobile(NumberList &list, NumberList &removed, NumberingPlan plan = NumberingPlan::Classic,
                     const ProgressFn &progress = {});
