/*
 * Turns config.ini entries into typed values and back, always through an IniFile the caller has
 * opened. Reads take each key's text from ReadString and either keep it as it is, match it against
 * fixed texts, or parse it as a number and fall back to a default. Writes go through WriteString,
 * and a refused write is reported with the file's errorString().
 */
#include "storage/settings.h"

#include "common/text_utils.h"
#include "storage/ini_file.h"

// The stored text must equal one of the three exactly, so a hand-edited value like " 1" selects no
// radio button.
ExternalLinkKind LinkKindFromText(const QString &text) {
    if (text == QLatin1String("0")) {
        return ExternalLinkKind::Website;
    }
    if (text == QLatin1String("1")) {
        return ExternalLinkKind::Application;
    }
    if (text == QLatin1String("2")) {
        return ExternalLinkKind::SubApplication;
    }
    return ExternalLinkKind::None;
}

bool BrowseButtonVisible(ExternalLinkKind kind) {
    return kind == ExternalLinkKind::Application || kind == ExternalLinkKind::SubApplication;
}

// The link kind passes through LinkKindFromText, so an unrecognised stored value arrives as None
// rather than failing the read.
StartupSettings ReadStartupSettings(const IniFile &ini) {
    using namespace SettingsKey;
    StartupSettings s;
    s.title = ini.ReadString(System, Title);
    s.bottomNote = ini.ReadString(System, BottomNote);
    s.parentAccount = ini.ReadString(System, ParentAccount);
    s.supportMessengerId = ini.ReadString(System, SupportQQ);
    s.linkKind = LinkKindFromText(ini.ReadString(Path, LinkKind));
    s.linkPath = ini.ReadString(Path, LinkPath);
    return s;
}

QString HelpMessage(const IniFile &ini) {
    // A missing 帮助 key reads as empty, giving "请联系 !".
    return QStringLiteral("请联系 ") + ini.ReadString(SettingsKey::System, SettingsKey::Help) + QStringLiteral("!");
}

SetPathResult WriteExternalLink(IniFile &ini, ExternalLinkKind selected, const QString &path) {
    // int(selected) is the enumerator's value, so SubApplication is stored as "2". If this write
    // fails, the path is not written either.
    if (selected != ExternalLinkKind::None &&
        !ini.WriteString(SettingsKey::Path, SettingsKey::LinkKind, QString::number(int(selected)))) {
        return {false, ini.errorString()};
    }
    if (!ini.WriteString(SettingsKey::Path, SettingsKey::LinkPath, path)) {
        return {false, ini.errorString()};
    }
    return {true, QStringLiteral("设置群发路径信息成功!")};
}

bool ReadUseCurrentPlan(const IniFile &ini) {
    // An exact comparison: any text other than "最新" counts as the classic plan.
    return ini.ReadString(SettingsKey::Number, SettingsKey::PrefixTable) == SettingsKey::PrefixTableCurrent;
}

bool WriteUseCurrentPlan(IniFile &ini, bool current) {
    return ini.WriteString(SettingsKey::Number, SettingsKey::PrefixTable,
                           current ? SettingsKey::PrefixTableCurrent : SettingsKey::PrefixTableClassic);
}

namespace {
int ReadPort(const IniFile &ini, const QString &key, int def) {
    qint64 value = 0;
    // Example: "8080" gives 8080; "0", "65536", empty or unparsable text gives def.
    if (ParseStrictInt(ini.ReadString(SettingsKey::Service, key), &value) && value >= 1 && value <= 65535) {
        return int(value);
    }
    return def;
}
} // namespace

ServiceSettings ReadServiceSettings(const IniFile &ini) {
    ServiceSettings s;
    const QString host = ini.ReadString(SettingsKey::Service, SettingsKey::Host);
    // An empty or missing host keeps the default 127.0.0.1.
    if (!host.isEmpty()) {
        s.host = host;
    }
    // Each port's fallback is the struct's own initial value, so an invalid port key leaves that
    // default in place.
    s.port = ReadPort(ini, SettingsKey::Port, s.port);
    s.balancePort = ReadPort(ini, SettingsKey::BalancePort, s.balancePort);
    s.httpPort = ReadPort(ini, SettingsKey::HttpPort, s.httpPort);
    s.ftpPort = ReadPort(ini, SettingsKey::FtpPort, s.ftpPort);
    return s;
}
