/*
 * Builds the HTML of the small pages shown inside the client, chosen by page name, from inline
 * markup plus any picture files found in folders under the FTP root's pic directory. RenderPage
 * picks the page and lists its pictures with picturesIn or indexedPictures. images turns those
 * pictures into img tags. page wraps the body in the shared head and base style and encodes it as
 * UTF-8. The web path that picUrl produces must expose the same pic folders that are read from
 * disk here.
 */
#include "sim_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Only the file name is percent-encoded (as UTF-8); the folder is inserted as is. For example, "a
// b.jpg" in folder "login" ends in /pic/login/a%20b.jpg.
QString picUrl(const QString &folder, const QString &name) {
    return QStringLiteral("/Zunta/pic/") + folder + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// Lists only regular files, sorted by name, so pictures appear in file-name order; a missing
// folder gives an empty list.
QStringList picturesIn(const QString &ftpRoot, const QString &folder) {
    return QDir(ftpRoot + QStringLiteral("/pic/") + folder).entryList(QDir::Files, QDir::Name);
}

// Pictures whose index entry in `indexFolder` names `place` or "all".
QStringList indexedPictures(const QString &ftpRoot, const QString &indexFolder, const QString &place) {
    // Index entries are named "place#picture". Without '#', indexOf gives -1 and left(-1) returns
    // the whole name, so the hash > 0 test is what skips such entries, and also entries starting
    // with '#'. The returned names point into a different picture folder, chosen by RenderPage.
    QStringList names;
    for (const QString &entry : picturesIn(ftpRoot, indexFolder)) {
        const qsizetype hash = entry.indexOf(QLatin1Char('#'));
        const QString owner = entry.left(hash);
        if (hash > 0 && (owner == place || owner == QLatin1String("all"))) {
            names << entry.mid(hash + 1);
        }
    }
    return names;
}

// The style goes into the attribute unescaped. The name is HTML-escaped for alt and
// percent-encoded for src.
QString images(const QString &folder, const QStringList &names, const QString &style) {
    QString html;
    for (const QString &n : names) {
        html +=
            QStringLiteral("<img src=\"%1\" alt=\"%2\" style=\"%3\">").arg(picUrl(folder, n), n.toHtmlEscaped(), style);
    }
    return html;
}

// Only the title is escaped here; style and body are inserted raw, so callers must escape any
// request text they put into them.
QByteArray page(const QString &title, const QString &style, const QString &body) {
    const QString html =
        QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%1</title>"
                       "<style>html,body{margin:0;padding:0;overflow:hidden;}"
                       "body{font:12px/1.5 \"WenQuanYi Zen Hei\",\"Microsoft YaHei\",sans-serif;color:#1d3b5c;}"
                       "%2</style></head><body>%3</body></html>")
            .arg(title.toHtmlEscaped(), style, body);
    return html.toUtf8();
}

} // namespace

QByteArray RenderPage(const QString &name, const QUrlQuery &query, const QString &ftpRoot) {
    if (name == QLatin1String("login.jsp")) {
        // Only the exact file login.jpg turns the banner background into a picture; otherwise a
        // fixed gradient is used.
        const bool picture = QFileInfo::exists(ftpRoot + QStringLiteral("/pic/login/login.jpg"));
        const QString background =
            picture ? QStringLiteral("background:url('%1') center/cover;").arg(picUrl("login", "login.jpg"))
                    : QStringLiteral("background:linear-gradient(#2f6fb0,#1d4f86);");
        return page(
            QStringLiteral("登录公告"),
            QStringLiteral(".n{%1color:#fff;height:57px;padding:6px 10px;box-sizing:border-box;}"
                           ".n b{color:#ffe066;}")
                .arg(background),
            QStringLiteral("<div class=\"n\"><b>号码管家</b> 本地服务已就绪<br>新用户注册即送100条测试额度</div>"));
    }
    if (name == QLatin1String("region.jsp")) {
        // Any file in the region folder replaces the default help text entirely.
        const QStringList pics = picturesIn(ftpRoot, QStringLiteral("region"));
        const QString body = pics.isEmpty()
                                 ? QStringLiteral("<div class=\"r\"><h3>全国号段检测</h3><p>在左侧选择省份或城市，"
                                                  "双击号段加入检测列表。</p><p>每个号段按10000个号码计费。</p></div>")
                                 : images(QStringLiteral("region"), pics, QStringLiteral("display:block;width:100%;"));
        return page(QStringLiteral("区域"), QStringLiteral(".r{padding:10px 14px;}h3{margin:0 0 6px;color:#2f6fb0;}"),
                    body);
    }
    if (name == QLatin1String("province.jsp") || name == QLatin1String("city.jsp")) {
        const bool city = name == QLatin1String("city.jsp");
        // The place comes from the "city" or "province" query item, fully decoded. It is escaped
        // for the heading, and page escapes the title on its own. Index entries are read from
        // city/province, but the pictures are linked from cpic/ppic, so a picture shows only when
        // both exist.
        const QString place =
            query.queryItemValue(city ? QStringLiteral("city") : QStringLiteral("province"), QUrl::FullyDecoded);
        const QStringList pics =
            indexedPictures(ftpRoot, city ? QStringLiteral("city") : QStringLiteral("province"), place);
        const QString body = QStringLiteral("<div class=\"p\"><h3>%1</h3><p>%2号段资源丰富，欢迎检测。</p>%3</div>")
                                 .arg(place.toHtmlEscaped(), city ? QStringLiteral("本市") : QStringLiteral("本省"),
                                      images(city ? QStringLiteral("cpic") : QStringLiteral("ppic"), pics,
                                             QStringLiteral("display:block;max-width:100%;margin-top:4px;")));
        return page(place, QStringLiteral(".p{padding:8px 12px;}h3{margin:0 0 4px;color:#c0392b;}"), body);
    }
    if (name == QLatin1String("magic.jsp")) {
        // With pictures, they form a single non-wrapping row, each 56px high like the text banner.
        const QStringList pics = picturesIn(ftpRoot, QStringLiteral("magic"));
        const QString body =
            pics.isEmpty()
                ? QStringLiteral("<div class=\"m\">号码管家 · 号段检测 · 号码提取 · 号码整理 —— 本地演示服务</div>")
                : QStringLiteral("<div class=\"s\">%1</div>")
                      .arg(images(QStringLiteral("magic"), pics, QStringLiteral("height:56px;margin-right:4px;")));
        return page(QStringLiteral("广告"),
                    QStringLiteral(".m{height:56px;line-height:56px;text-align:center;font-size:16px;color:#fff;"
                                   "background:linear-gradient(90deg,#1d4f86,#2f8f6f);}.s{white-space:nowrap;}"),
                    body);
    }
    if (name == QLatin1String("memo.jsp")) {
        return page(QStringLiteral("公告"),
                    QStringLiteral(".b{padding:12px 16px;}h3{margin:0 0 8px;color:#2f6fb0;border-bottom:1px solid "
                                   "#c8d6e5;padding-bottom:4px;}li{margin:3px 0;}"),
                    QStringLiteral("<div class=\"b\"><h3>服务公告</h3><ul>"
                                   "<li>号段检测：选择号段后点击“开始下载”，结果文件自动下载。</li>"
                                   "<li>文件检测：上传号码文件，检测完成后下载可用号码。</li>"
                                   "<li>号码提取：按运营商、首数或尾数提取指定地区的号码。</li>"
                                   "<li>消费明细中的结果三天内可免费重新下载。</li>"
                                   "<li>本服务为本地演示服务，数据仅供测试。</li></ul></div>"));
    }
    // An unknown page name gives an empty byte array.
    return {};
}
