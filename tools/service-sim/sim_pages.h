#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

// The small web pages the client shows inside itself ("login.jsp", "region.jsp",
// "province.jsp", "city.jsp", "magic.jsp", "memo.jsp"). The advert pictures that an
// administrator uploads by FTP below /pic/ appear on them. Empty for an unknown page.
QByteArray RenderPage(const QString &page, const QUrlQuery &query, const QString &ftpRoot);
