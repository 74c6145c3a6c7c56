#include "storage/ini_file.h"

#include "common/gbk.h"
#include "common/text_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>

#include <utility>

namespace {

struct IniLine {
    QByteArray raw;  // the line as stored, without its line break
    QString section; // set on a section line
    QString key;     // set on a key line
    QString value;   // the value of a key line
    QByteArray end;  // the line break that ended it in the file ("" for a last line without one)
    bool isSection = false;
    bool isKey = false;
    bool isComment = false;
};

struct IniText {
    QList<IniLine> lines;
    QByteArray lineBreak = "\r\n";
};

bool SameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString UnquoteValue(QString value) {
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

IniLine ParseLine(QByteArray raw) {
    IniLine line;
    line.raw = std::move(raw);
    // Decoded before looking for the brackets: GBK trail bytes include '[' and ']'.
    const QString text = TrimControl(Gbk::decode(line.raw));
    if (text.startsWith(u';')) {
        line.isComment = true;
        return line;
    }
    if (text.startsWith(u'[')) {
        qsizetype close = text.indexOf(u']');
        line.isSection = true;
        line.section = TrimControl(text.mid(1, close < 0 ? -1 : close - 1));
        return line;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq > 0) {
        line.isKey = true;
        line.key = TrimControl(text.left(eq));
        line.value = UnquoteValue(TrimControl(text.mid(eq + 1)));
    }
    return line;
}

IniText ParseIni(const QByteArray &bytes) {
    IniText ini;
    if (!bytes.contains("\r\n") && bytes.contains('\n')) {
        ini.lineBreak = "\n";
    }
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        QByteArray lineEnd = "\n";
        if (end < 0) {
            end = bytes.size();
            lineEnd.clear();
        }
        QByteArray raw = bytes.mid(start, end - start);
        if (!lineEnd.isEmpty() && raw.endsWith('\r')) {
            raw.chop(1);
            lineEnd = "\r\n";
        }
        ini.lines.append(ParseLine(std::move(raw)));
        ini.lines.last().end = lineEnd;
        start = end + 1;
    }
    return ini;
}

// The index of the first line of the first section named `section`, or -1.
qsizetype FindSection(const IniText &ini, const QString &section) {
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        if (ini.lines[i].isSection && SameName(ini.lines[i].section, section)) {
            return i;
        }
    }
    return -1;
}

// Why `info` cannot be replaced by a write, or empty when it can (or does not exist yet).
QString WriteRefusal(const QFileInfo &info, const QString &shownPath) {
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (!info.isFile() || !(info.permissions() & anyWrite) || !info.isWritable())) {
        return QStringLiteral("无法写入文件 %1：文件只读或不可写").arg(shownPath);
    }
    return {};
}

// Writes `ini` to `path` through a temporary file that replaces the old one only when
// complete.
bool SaveIni(const QString &path, const IniText &ini, qsizetype sizeHint, QString *error) {
    QByteArray bytes;
    bytes.reserve(sizeHint + 64);
    // Every line keeps its own line break; one that had none gets the file's when more follow.
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        const IniLine &line = ini.lines[i];
        bytes += line.raw;
        bytes += line.end.isEmpty() && i + 1 < ini.lines.size() ? ini.lineBreak : line.end;
    }
    QSaveFile out(path);
    // flush() before commit(): a write the disk refuses can still sit in the buffer, and
    // commit() would then replace the file with a short one.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() || !out.commit()) {
        *error = QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), out.errorString());
        return false;
    }
    return true;
}

// The line after the last non-blank line of the section whose head is at `head`, and,
// through `found`, the line of `key` in it (-1 when the section lacks it).
qsizetype SectionEnd(const IniText &ini, qsizetype head, const QString &key, qsizetype *found) {
    qsizetype lastContent = head;
    *found = -1;
    for (qsizetype i = head + 1; i < ini.lines.size() && !ini.lines[i].isSection; ++i) {
        if (*found < 0 && ini.lines[i].isKey && SameName(ini.lines[i].key, key)) {
            *found = i;
        }
        if (!TrimControl(Gbk::decode(ini.lines[i].raw)).isEmpty()) {
            lastContent = i;
        }
    }
    return lastContent + 1;
}

// The first line of the run of comment lines right above line `at` (`at` itself when
// there is none), not reaching above `floor`.
qsizetype CommentsAbove(const IniText &ini, qsizetype at, qsizetype floor) {
    while (at > floor && ini.lines[at - 1].isComment) {
        --at;
    }
    return at;
}

// Copies of lines [from, to) of `source`, each ended by `lineBreak`.
QList<IniLine> LinesOf(const IniText &source, qsizetype from, qsizetype to, const QByteArray &lineBreak) {
    QList<IniLine> lines = source.lines.mid(from, to - from);
    for (IniLine &line : lines) {
        line.end = lineBreak;
    }
    return lines;
}

// The bytes of the file at `path`, none when there is no such file; false, with `error`
// saying why, when it is there but cannot be read.
bool ReadIfPresent(const QString &path, QByteArray *bytes, QString *error) {
    bytes->clear();
    if (!QFileInfo::exists(path)) {
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    *bytes = file.readAll();
    return true;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return def;
    }
    const IniText ini = ParseIni(file.readAll());
    const qsizetype head = FindSection(ini, TrimControl(section));
    if (head < 0) {
        return def;
    }
    const QString wanted = TrimControl(key);
    for (qsizetype i = head + 1; i < ini.lines.size() && !ini.lines[i].isSection; ++i) {
        if (ini.lines[i].isKey && SameName(ini.lines[i].key, wanted)) {
            return ini.lines[i].value;
        }
    }
    return def;
}

bool IniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    m_error.clear();
    m_error = WriteRefusal(QFileInfo(m_path), QDir::toNativeSeparators(m_path));
    QByteArray old;
    if (!m_error.isEmpty() || !ReadIfPresent(m_path, &old, &m_error)) {
        return false;
    }

    IniText ini = ParseIni(old);
    const QString sectionName = TrimControl(section);
    const QString keyName = TrimControl(key);
    QString oneLine = value;
    const qsizetype lineEnd = oneLine.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineEnd >= 0) {
        oneLine.truncate(lineEnd);
    }
    IniLine keyLine = ParseLine(Gbk::encode(keyName) + '=' + Gbk::encode(oneLine));
    keyLine.end = ini.lineBreak;

    const qsizetype head = FindSection(ini, sectionName);
    if (head < 0) {
        ini.lines.append(ParseLine('[' + Gbk::encode(sectionName) + ']'));
        ini.lines.last().end = ini.lineBreak;
        ini.lines.append(std::move(keyLine));
    } else {
        qsizetype found = -1;
        const qsizetype end = SectionEnd(ini, head, keyName, &found);
        if (found >= 0) {
            keyLine.end = ini.lines[found].end;
            ini.lines[found] = std::move(keyLine);
        } else {
            ini.lines.insert(end, std::move(keyLine));
        }
    }
    return SaveIni(m_path, ini, old.size(), &m_error);
}

bool IniFile::AddMissingFrom(const QString &shippedPath, int *added) {
    m_error.clear();
    if (added) {
        *added = 0;
    }
    QFile shippedFile(shippedPath);
    if (!shippedFile.open(QIODevice::ReadOnly)) {
        return true;
    }
    const IniText shipped = ParseIni(shippedFile.readAll());
    QByteArray old;
    if (!ReadIfPresent(m_path, &old, &m_error)) {
        return false;
    }
    IniText ini = ParseIni(old);

    int count = 0;
    bool changed = false;
    const qsizetype n = shipped.lines.size();
    for (qsizetype head = 0; head < n; ++head) {
        const IniLine &headLine = shipped.lines[head];
        // Only the first section of a name is read; keys above every section are never.
        if (!headLine.isSection || FindSection(shipped, headLine.section) != head) {
            continue;
        }
        qsizetype next = head + 1;
        while (next < n && !shipped.lines[next].isSection) {
            ++next;
        }
        // The shipped section's text: from the comments above its head to its last key or
        // comment, without the blank lines and the comments that lead into the next section.
        qsizetype last = next < n ? CommentsAbove(shipped, next, head + 1) : next;
        while (last > head + 1 && TrimControl(Gbk::decode(shipped.lines[last - 1].raw)).isEmpty()) {
            --last;
        }
        // Keys of the section by their first line, as they are read.
        QList<qsizetype> keys;
        for (qsizetype k = head + 1; k < last; ++k) {
            if (!shipped.lines[k].isKey) {
                continue;
            }
            bool seen = false;
            for (const qsizetype earlier : keys) {
                seen = seen || SameName(shipped.lines[earlier].key, shipped.lines[k].key);
            }
            if (!seen) {
                keys.append(k);
            }
        }

        const qsizetype userHead = FindSection(ini, headLine.section);
        if (userHead < 0) {
            ini.lines.append(LinesOf(shipped, CommentsAbove(shipped, head, 0), last, ini.lineBreak));
            count += static_cast<int>(keys.size());
            changed = true;
            continue;
        }
        for (const qsizetype k : keys) {
            qsizetype found = -1;
            const qsizetype end = SectionEnd(ini, userHead, shipped.lines[k].key, &found);
            if (found >= 0) {
                continue;
            }
            const QList<IniLine> lines = LinesOf(shipped, CommentsAbove(shipped, k, head + 1), k + 1, ini.lineBreak);
            for (qsizetype j = 0; j < lines.size(); ++j) {
                ini.lines.insert(end + j, lines[j]);
            }
            ++count;
            changed = true;
        }
    }
    if (added) {
        *added = count;
    }
    if (!changed) {
        return true;
    }
    m_error = WriteRefusal(QFileInfo(m_path), QDir::toNativeSeparators(m_path));
    return m_error.isEmpty() && SaveIni(m_path, ini, old.size(), &m_error);
}
