/*
 * Makes a verification code and draws it as a picture. Four characters are taken from a fixed
 * table, then each one is painted onto a white image with its own random size, colour, weight and
 * position. Every random choice comes from the caller's generator, in a fixed order, so a seeded
 * generator always gives the same code and picture. The font family comes in from the caller;
 * VerificationFontFamily supplies the system's general font.
 */
#include "service/verification_code.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

const QStringList &VerificationTable() {
    static const QStringList table = {
        QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
        QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("C"), QStringLiteral("A"),
        QStringLiteral("A"), QStringLiteral("F"), QStringLiteral("C"), QStringLiteral("J"), QStringLiteral("E"),
        QStringLiteral("F"), QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("E"), QStringLiteral("J"),
        QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("R"), QStringLiteral("P"),
        QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("R"), QStringLiteral("W"), QStringLiteral("T"),
        QStringLiteral("T"), QStringLiteral("Z"), QStringLiteral("W"), QStringLiteral("X"), QStringLiteral("X"),
        QStringLiteral("Z")};
    return table;
}

VerificationPicture DrawVerificationPicture(QRandomGenerator &random, const QString &fontFamily) {
    VerificationPicture out;
    const QStringList &table = VerificationTable();
    for (int i = 0; i < 4; ++i) {
        // Each of the four draws picks a table index in 0 to size-1. Duplicates are allowed, so a
        // code such as "AAK2" can occur.
        out.code += table.at(int(random.bounded(quint32(table.size()))));
    }
    // The picture is a fixed 93 x 30 and is filled white first, so any part that no glyph covers
    // stays white.
    out.picture = QImage(93, 30, QImage::Format_RGB32);
    out.picture.fill(Qt::white);
    QPainter painter(&out.picture);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    // Characters are laid out left to right from x = 10. Each one advances x by a random gap plus
    // its own advance width.
    int x = 10;
    for (const QChar ch : std::as_const(out.code)) {
        // bounded(10u) gives 0 to 9, so point sizes run from 9 to 18.
        const int size = 9 + int(random.bounded(10u));
        // Masking with 0xC0 leaves only 0, 64, 128 or 192 in each channel. No channel goes above
        // 192, which keeps the text visibly darker than the white background.
        const int red = int(random.bounded(256u)) & 0xC0;
        const int green = int(random.bounded(256u)) & 0xC0;
        const int blue = int(random.bounded(256u)) & 0xC0;
        const bool bold = random.bounded(2u) == 1;
        QFont font(fontFamily);
        font.setPointSize(size);
        font.setBold(bold);
        x += int(random.bounded(4u));
        const int y = int(random.bounded(5u));
        painter.setFont(font);
        painter.setPen(QColor(red, green, blue));
        // The metrics are taken against the image, so the width and height match what the painter
        // uses on this device.
        const QFontMetrics metrics(font, &out.picture);
        const int width = metrics.horizontalAdvance(ch);
        // The rect is exactly one glyph wide and one line high, placed at the random vertical
        // offset y (0 to 4).
        painter.drawText(QRect(x, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignTop, QString(ch));
        x += width;
    }
    return out;
}

QString VerificationFontFamily() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}
