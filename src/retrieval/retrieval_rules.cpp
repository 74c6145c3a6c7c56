/*
 * Pure rules behind the retrieval pages; none of them touches a widget. Segment duplicates are
 * compared as decimal texts after an integer round trip. Result addresses are built from the host,
 * the port and percent-encoded account and stamp. Refusal functions return the message to show, or
 * an empty text, so callers can test isEmpty before sending. LineCounter and SplitTextLines share
 * one line rule: CR, LF and CR LF each end a line.
 */
#include "retrieval/retrieval_rules.h"

#include "common/text_utils.h"
#include "service/protocol.h"

bool SegmentKey(const QString &text, QString *key) {
    qint64 value = 0;
    // ParseStrictInt decides what counts as an integer; nothing is written to key when it fails.
    if (!ParseStrictInt(text, &value)) {
        return false;
    }
    if (key) {
        *key = QString::number(value);
    }
    return true;
}

QString NotAnIntegerMessage(const QString &text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// Example: "0139000" becomes "139000", so it matches a listed "139000". Text that is not an
// integer is never reported as a duplicate.
bool SegmentInList(const QStringList &listed, const QString &segment, bool *ok) {
    QString key;
    const bool isInteger = SegmentKey(segment, &key);
    if (ok) {
        *ok = isInteger;
    }
    return isInteger && listed.contains(key);
}

QString JoinSegments(const QStringList &segments) {
    return segments.join(QLatin1Char(';'));
}

QString UrlEncode(QByteArrayView bytes) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    // Letters, digits and the listed marks pass through unchanged; a space becomes "+"; every
    // other byte becomes % with two uppercase hex digits. For example "a b/" gives "a+b%2F", and
    // the byte 0xE4 gives "%E4".
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                           QByteArrayView("!$'()*-.@_").contains(c);
        if (plain) {
            out += QLatin1Char(c);
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

static QString ZuntaBase(const QString &host, int port) {
    return QStringLiteral("http://%1:%2/Zunta/").arg(host).arg(port);
}

QString ResultUrl(const QString &host, int port, const QString &account) {
    return ZuntaBase(host, port) + UrlEncode(account.toUtf8()) + QStringLiteral(".txt");
}

QString HistoryUrl(const QString &host, int port, const QString &account, const QString &stamp) {
    // The stamp comes from the detail grid, that is from the service: encoded like the
    // account, so no text of it can leave the history folder ("/" becomes %2F).
    return ZuntaBase(host, port) + QStringLiteral("history/") + UrlEncode(account.toUtf8()) + QLatin1Char('_') +
           UrlEncode(stamp.toUtf8()) + QStringLiteral(".txt");
}

QString LocalBodyFile(const QString &chosen) {
    // The test looks for ".txt" anywhere in the name: "list.txt.bak" is kept as it is, while
    // "list" becomes "list.txt".
    if (chosen.contains(QStringLiteral(".txt"))) {
        return chosen;
    }
    return chosen + QStringLiteral(".txt");
}

// Only one-character pieces are padded. "2011-1-12 1:20:00" splits into 2011, 1, 12, 1, 20, 00 and
// gives "20110112012000". With no blank, only the date pieces are used.
QString HistoryStamp(const QString &consumptionTime) {
    const qsizetype blank = consumptionTime.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? consumptionTime : consumptionTime.left(blank);
    const QString timePart = blank < 0 ? QString() : consumptionTime.mid(blank + 1);
    QString stamp;
    auto append = [&stamp](const QString &part, QChar separator) {
        for (const QString &piece : part.split(separator)) {
            if (piece.size() == 1) {
                stamp += QLatin1Char('0');
            }
            stamp += piece;
        }
    };
    append(datePart, QLatin1Char('-'));
    if (blank >= 0) {
        append(timePart, QLatin1Char(':'));
    }
    return stamp;
}

bool HistoryStampAllowed(const QString &stamp) {
    // A plain text comparison, which orders stamps by time only because they have equal length. A
    // stamp equal to HistoryFirstStamp is refused.
    return stamp > QLatin1String(HistoryFirstStamp);
}

QString SegmentCheckRefusal(qint64 segments, qint64 balance) {
    // Example: 3 segments need 3 × 10000 = 30000, so a balance of 25000 is refused.
    if (segments * NumbersPerSegment > balance) {
        return QStringLiteral("余额不足，请先充值!");
    }
    return {};
}

QString UploadSizeRefusal(qint64 fileSize) {
    // The limit is 100 × 1024 × 1024 bytes; a file of exactly that size is refused.
    if (fileSize >= UploadSizeLimit) {
        return QStringLiteral("上传文件不能大于100M!");
    }
    return {};
}

QString UploadBalanceRefusal(qint64 lineCount, qint64 balance) {
    // A balance equal to the line count passes.
    if (balance < lineCount) {
        return QStringLiteral("余额不足!");
    }
    return {};
}

void LineCounter::feed(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (c == '\n') {
            // m_lastCr lives across feeds, so "a\r" then "\nb" count 2 lines, the same as "a\r\nb"
            // in one piece.
            if (!m_lastCr) {
                ++m_lines; // a lone LF, or the line it ends
            }
            m_open = false;
            m_lastCr = false;
        } else if (c == '\r') {
            ++m_lines;
            m_open = false;
            m_lastCr = true;
        } else {
            m_open = true;
            m_lastCr = false;
        }
    }
}

QString ExtractionRefusal(const ExtractionInput &in) {
    const QString noPlace = QStringLiteral("请选择所属地!");
    const QString noCarrier = QStringLiteral("请选择运营商!");
    const QString poor = QStringLiteral("余额必须大于300万!");
    // Each way checks in its own order and returns the first message that applies.
    switch (in.way) {
    case ExtractionWay::Carrier: {
        // Length is tested before emptiness and parsing, so "123456789" is reported as too long
        // even though it is a valid integer.
        if (in.quantity.size() > 8) {
            return QStringLiteral("最大数量只支持8位数!");
        }
        if (in.quantity.isEmpty()) {
            return QStringLiteral("请填写数量!");
        }
        qint64 quantity = 0;
        if (!ParseStrictInt(in.quantity, &quantity)) {
            return NotAnIntegerMessage(in.quantity);
        }
        if (quantity > in.balance) {
            return QStringLiteral("余额不足，请先充值!");
        }
        // The label names the place; the request needs the selected node as well.
        if (in.placeLabel.isEmpty() || !in.nodeSelected) {
            return noPlace;
        }
        if (in.carrier.isEmpty()) {
            return noCarrier;
        }
        return {};
    }
    case ExtractionWay::Leading:
        if (in.balance < DigitWayBalance) {
            return poor;
        }
        // Only 3 to 7 characters pass, so "139" passes and "13" does not.
        if (in.leading.size() < 3) {
            return QStringLiteral("首数位数不得小于3,如:\"139\"!");
        }
        if (in.leading.size() > 7) {
            return QStringLiteral("首数位数不得大于7,如:\"139\"!");
        }
        if (!in.nodeSelected) {
            return noPlace;
        }
        return {};
    case ExtractionWay::Trailing:
        if (in.balance < DigitWayBalance) {
            return poor;
        }
        if (!in.nodeSelected) {
            return noPlace;
        }
        if (in.carrier.isEmpty()) {
            return noCarrier;
        }
        return {};
    }
    return {};
}

QString ExtractionRequest(const ExtractionInput &in, const QString &user, const QString &password) {
    // Each request carries the flag that tells whether the selected node is a city, together with
    // the node's own text.
    const QString flag = Cmd::LevelFlag(in.nodeIsCity);
    switch (in.way) {
    case ExtractionWay::Carrier:
        return Cmd::QueryNumber(user, password, flag, in.nodeText, in.carrier, in.quantity);
    case ExtractionWay::Leading:
        return Cmd::QueryFirst(user, password, flag, in.nodeText, in.leading);
    case ExtractionWay::Trailing:
        return Cmd::QueryLast(user, password, flag, in.nodeText, in.carrier, in.trailing);
    }
    return {};
}

// "a\r\n\nb\n" gives "a", "" and "b". A CR followed by LF ends one line, not two.
QStringList SplitTextLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < size) {
        lines << text.mid(start);
    }
    return lines;
}
