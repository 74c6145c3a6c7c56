#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Rules of number retrieval that need no window: the segment list's duplicate test,
// the addresses of result files, the names of local result files, the checks that
// refuse a request before anything is sent, and the text of the requests themselves.

// The segment list holds at most this many segments.
constexpr int SegmentLimit = 100;
// Numbers in one segment: the balance a segment check needs per segment.
constexpr qint64 NumbersPerSegment = 10000;
// Files of this size or larger are not uploaded for checking.
constexpr qint64 UploadSizeLimit = 104857600;
// Balance the two digit ways of extraction need at least.
constexpr qint64 DigitWayBalance = 3000000;
// History files before this moment cannot be fetched again.
inline constexpr char HistoryFirstStamp[] = "20110112012000";

// The segment text as an integer, back in decimal ("0139000" gives "139000").
// False when the text is not a decimal integer.
bool SegmentKey(const QString &text, QString *key);

// The message of the toolkit's conversion error for `text`.
QString NotAnIntegerMessage(const QString &text);

// Whether `segment` is already among `listed` (column 1 of the segment list's rows,
// the trailing empty row included), comparing decimal texts after the integer round
// trip. `*ok` is false (and the result false) when `segment` is not an integer.
bool SegmentInList(const QStringList &listed, const QString &segment, bool *ok = nullptr);

// The segments joined with ";" between them and none after the last.
QString JoinSegments(const QStringList &segments);

// Percent-encoding of the texts placed in result addresses, byte by byte.
QString UrlEncode(QByteArrayView bytes);

// "http://host:port/Zunta/" + encoded account + ".txt".
QString ResultUrl(const QString &host, int port, const QString &account);
// "http://host:port/Zunta/history/" + encoded account + "_" + encoded stamp + ".txt".
QString HistoryUrl(const QString &host, int port, const QString &account, const QString &stamp);

// The file the body goes to: the chosen name when it contains ".txt" anywhere, else
// the chosen name + ".txt".
QString LocalBodyFile(const QString &chosen);

// Why a paid request is not sent while a result is being saved or downloaded: its result
// could not be taken.
inline constexpr char DownloadRunningText[] = "正在下载文件,请等待下载完成后再提交!";

// The 14-digit stamp of a consumption time such as "2011-1-12 1:20:00": every date
// and time piece in order, single characters padded with one leading "0".
QString HistoryStamp(const QString &consumptionTime);
// Whether a history file with this stamp can still be fetched.
bool HistoryStampAllowed(const QString &stamp);

// Refusals before a request; an empty text means the request may go ahead.
QString SegmentCheckRefusal(qint64 segments, qint64 balance);
QString UploadSizeRefusal(qint64 fileSize);
QString UploadBalanceRefusal(qint64 lineCount, qint64 balance);

// Counts text lines the way a line list reads them: a line ends at CR, LF or CR LF,
// a last line without an ending counts, an empty file has no lines. Fed in pieces.
class LineCounter {
public:
    void feed(QByteArrayView bytes);
    qint64 lines() const { return m_lines + (m_open ? 1 : 0); }

private:
    qint64 m_lines = 0;
    bool m_open = false;   // characters after the last line ending
    bool m_lastCr = false; // the previous piece ended with CR
};

// The extraction page's three ways.
enum class ExtractionWay { Carrier, Leading, Trailing };

// What the extraction page holds when its start button is pressed.
struct ExtractionInput {
    ExtractionWay way = ExtractionWay::Carrier;
    QString quantity;   // Edit12
    QString leading;    // EdtFirst
    QString trailing;   // EdtLast
    QString carrier;    // ComboBox1
    QString placeLabel; // Label26
    bool nodeSelected = false;
    bool nodeIsCity = false;
    QString nodeText; // the selected node's own text
    qint64 balance = 0;
};

// The first check of the way that fails, as the message to show; empty when none.
QString ExtractionRefusal(const ExtractionInput &input);
// The request of the chosen way ("querynumber,", "queryfirst," or "querylast,").
QString ExtractionRequest(const ExtractionInput &input, const QString &user, const QString &password);

// The lines of a text as a line list reads them: a line ends at CR, LF or CR LF, and a
// line ending at the very end adds no empty line.
QStringList SplitTextLines(const QString &text);
