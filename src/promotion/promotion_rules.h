#pragma once

#include "storage/settings.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// What a click on the send picture does with the external link of the account page.
struct LinkLaunch {
    enum Kind {
        NotConfigured, // "此处可添加群发软件或公司网站连接!"
        OpenUrl,       // open `url` with the desktop's web browser
        StartProgram,  // start `program` with `arguments`
    };
    Kind kind = NotConfigured;
    QUrl url;
    QString program;
    QStringList arguments;
};

// Website: "http://" + path (a path that already starts with "http://" or "https://" is
// taken as it is). Application: a path that names an existing file as a whole is the
// program, without arguments (a browsed path with blanks); else the path is a command
// line, split as a shell splits it. Sub-application: the same, with its program below
// `programFolder`. An empty path, or no kind, is not configured.
LinkLaunch ResolveExternalLink(ExternalLinkKind kind, const QString &path, const QString &programFolder);

// The "内部软件" browse rule: a file chosen below `programFolder` gives its path relative to
// that folder in *relative; any other file gives false.
bool RelativeToProgramFolder(const QString &chosen, const QString &programFolder, QString *relative);

// The messenger's chat page for the support number, the number inserted as stored.
QString ChatAddress(const QString &messengerId);

// Advert index entries of "/pic/province" and "/pic/city": place + "#" + picture name,
// "all#" + picture name for every place.
QString IndexEntryName(const QString &place, const QString &picture);
// The picture an index entry names: the part after its first "#" (the whole entry when it
// has none).
QString PictureOfIndexEntry(const QString &entry);
// Whether another entry of `listing` than (one occurrence of) `removed` names the picture
// that `removed` names: then the picture file must stay.
bool PictureNamedElsewhere(const QStringList &listing, const QString &removed);
