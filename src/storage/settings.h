#pragma once

#include <QString>

class IniFile;

// The sections and keys of config.ini, and the pure steps that read and write them.
namespace SettingsKey {
inline const QString System = QStringLiteral("system");
inline const QString Title = QStringLiteral("上边框");         // text of LabTitle
inline const QString BottomNote = QStringLiteral("下边框");    // text of LabMemo
inline const QString ParentAccount = QStringLiteral("主帐户"); // last field of the free sign-up
inline const QString SupportQQ = QStringLiteral("在线客服QQ"); // SupportMessengerId; empty: none
inline const QString Help = QStringLiteral("帮助");            // read on every help click

inline const QString Path = QStringLiteral("path");
inline const QString LinkKind = QStringLiteral("配置方式");   // "0", "1" or "2"
inline const QString LinkPath = QStringLiteral("笫三方链接"); // spelled with 笫, as stored

// Our own section: the numbering plan the workspace classifies by.
inline const QString Number = QStringLiteral("number");
inline const QString PrefixTable = QStringLiteral("号段表"); // PrefixTableCurrent or PrefixTableClassic
inline const QString PrefixTableCurrent = QStringLiteral("最新");
inline const QString PrefixTableClassic = QStringLiteral("经典");

// Our own section: where the service runs.
inline const QString Service = QStringLiteral("service");
inline const QString Host = QStringLiteral("host");
inline const QString Port = QStringLiteral("port");
inline const QString BalancePort = QStringLiteral("balanceport");
inline const QString HttpPort = QStringLiteral("httpport");
inline const QString FtpPort = QStringLiteral("ftpport");
} // namespace SettingsKey

// The kind of external link of the account page: which of its radio buttons is selected.
enum class ExternalLinkKind {
    None = -1,          // no radio button selected
    Website = 0,        // RadWebsite ("网站")
    Application = 1,    // RadApplication ("应用软件")
    SubApplication = 2, // RadSubApplication ("内部软件")
};

// "配置方式" compared as text: "0", "1", "2" give their kind; anything else ("01", "3",
// empty) gives None.
ExternalLinkKind LinkKindFromText(const QString &text);
// Whether the browse button XP_Button1 ("...") is shown for `kind`: only for the two
// program kinds (Application, SubApplication).
bool BrowseButtonVisible(ExternalLinkKind kind);

// The values read once at start-up, in the order the program reads them. Missing keys
// are empty; LabTitle and LabMemo take title and bottomNote even when empty.
struct StartupSettings {
    QString title;                                      // [system] 上边框
    QString bottomNote;                                 // [system] 下边框
    QString parentAccount;                              // [system] 主帐户
    QString supportMessengerId;                         // [system] 在线客服QQ
    ExternalLinkKind linkKind = ExternalLinkKind::None; // [path] 配置方式
    QString linkPath;                                   // [path] 笫三方链接, the text of EdtPath
};
StartupSettings ReadStartupSettings(const IniFile &ini);

// The message of the login window's help label: "请联系 " + [system] 帮助 + "!", read anew
// on every call.
QString HelpMessage(const IniFile &ini);

// What the account page's "设  置" button (LabSetPathClick) does with config.ini, minus the
// widgets. The caller passes the selected radio button (None when none is) and the text of
// EdtPath, then shows `message`: on success through Popup::Info ("信息"), otherwise
// through Popup::Error.
//
// 1. A selected kind is written to [path] 配置方式 as "0", "1" or "2"; with None the stored
//    value is kept as it is.
// 2. [path] 笫三方链接 = path, unchanged (also when empty).
// 3. ok, message "设置群发路径信息成功!".
// When the file system refuses a write, the steps stop there: ok is false and message
// names config.ini and the reason; the success message is not given.
struct SetPathResult {
    bool ok = false;
    QString message;
};
SetPathResult WriteExternalLink(IniFile &ini, ExternalLinkKind selected, const QString &path);

// [number] 号段表: true only when it reads "最新" (the current numbering plan). A missing
// key, as in a config.ini of the older program, "经典" or any other value mean the
// classic 27-prefix table.
bool ReadUseCurrentPlan(const IniFile &ini);
// Writes [number] 号段表 = "最新" or "经典". False when the file cannot be written, with
// ini.errorString() saying why.
bool WriteUseCurrentPlan(IniFile &ini, bool current);

// Where the service runs: [service] host, port, balanceport, httpport, ftpport. A missing
// key, or a port that is not a decimal number from 1 to 65535, keeps the default.
struct ServiceSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 2009;
    int balancePort = 2010;
    int httpPort = 8080;
    int ftpPort = 21;
};
ServiceSettings ReadServiceSettings(const IniFile &ini);
