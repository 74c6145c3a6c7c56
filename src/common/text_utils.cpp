/*
 * Small text helpers: trimming, splitting on a literal separator, four-digit zero padding, strict
 * integer parsing, splitting on ";" into GBK byte pieces, and cutting a proposed name down to a
 * usable file name. SplitText builds on TrimControl, and DigitPieces on SplitText and Gbk::encode.
 */
#include "common/text_utils.h"

#include "common/gbk.h"

QString TrimControl(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Code points up to 32 cover the space and C0 controls. DEL and the no-break space are kept.
    while (begin < end && text.at(begin).unicode() <= 32) {
        ++begin;
    }
    while (end > begin && text.at(end - 1).unicode() <= 32) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Only the outer ends are trimmed, not each piece. For example, "a;;b" gives ["a", "", "b"], and
// empty text gives one empty piece.
QStringList SplitText(const QString &text, const QString &separator) {
    const QString rest = TrimControl(text);
    QStringList pieces;
    if (separator.isEmpty()) {
        pieces << rest;
        return pieces;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = rest.indexOf(separator, from);
        if (at < 0) {
            break;
        }
        pieces << rest.mid(from, at - from);
        from = at + separator.size();
    }
    pieces << rest.mid(from);
    return pieces;
}

// Pads to at least four digits: 7 gives "0007", while 12345 stays "12345".
QString ZeroPad4(int n) {
    QString text = QString::number(n);
    if (n / 10 == 0) {
        text.prepend(QLatin1Char('0'));
    }
    if (n / 100 == 0) {
        text.prepend(QLatin1Char('0'));
    }
    if (n / 1000 == 0) {
        text.prepend(QLatin1Char('0'));
    }
    return text;
}

bool ParseStrictInt(const QString &text, qint64 *value) {
    // Only a sign and ASCII digits: the conversion below alone would stop at a NUL and
    // accept "8\0abc" as 8.
    const qsizetype first = !text.isEmpty() && (text.at(0) == u'+' || text.at(0) == u'-') ? 1 : 0;
    // A lone sign or empty text is refused here, before the digit loop.
    if (first == text.size()) {
        return false;
    }
    for (qsizetype i = first; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9') {
            return false;
        }
    }
    bool ok = false;
    // toLongLong still fails on overflow, for example "9223372036854775808", so out-of-range
    // numbers are refused.
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok) {
        return false;
    }
    if (value) {
        *value = v;
    }
    return true;
}

QList<QByteArray> DigitPieces(const QString &text) {
    QList<QByteArray> pieces;
    const QStringList split = SplitText(text, QStringLiteral(";"));
    pieces.reserve(split.size());
    for (const QString &piece : split) {
        pieces.append(Gbk::encode(piece));
    }
    return pieces;
}

QString SafeFileName(const QString &proposed) {
    // Whichever slash comes last cuts the name. With no slash, cut is -1 and the whole text is
    // kept.
    const qsizetype cut = qMax(proposed.lastIndexOf(QLatin1Char('/')), proposed.lastIndexOf(QLatin1Char('\\')));
    QString name;
    for (const QChar c : proposed.mid(cut + 1)) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format) {
            continue;
        }
        // For example, "..a" gives "a", and "a..b" gives "a.b".
        if (c == QLatin1Char('.') && (name.isEmpty() || name.endsWith(QLatin1Char('.')))) {
            continue; // no leading dot, no ".."
        }
        if (c.isSpace() && name.isEmpty()) {
            continue;
        }
        name += c;
    }
    while (!name.isEmpty() && name.back().isSpace()) {
        name.chop(1);
    }
    // Cutting to the character count first bounds the loop below. A surrogate pair split by the
    // cut is then dropped, and characters are chopped until the UTF-8 form fits, removing whole
    // pairs at once.
    if (name.size() > SafeFileNameBytes) {
        name.truncate(SafeFileNameBytes); // every character takes one byte at least
    }
    if (!name.isEmpty() && name.back().isHighSurrogate()) {
        name.chop(1);
    }
    while (name.toUtf8().size() > SafeFileNameBytes) {
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    }
    return name;
}
