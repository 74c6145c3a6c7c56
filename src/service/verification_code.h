#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QRandomGenerator;

// The characters a verification code is drawn from, in table order. "3" and "7" appear
// once, every other character twice, so those two come up half as often.
const QStringList &VerificationTable();

struct VerificationPicture {
    QString code;   // four characters of the table
    QImage picture; // 93 x 30, white, the code drawn left to right
};

// Draws a new code with `random`: four table entries, then per character its size (9 to
// 18 points), colour (each channel masked with 0xC0), weight (bold at random), horizontal
// gap (0 to 3) and vertical offset (0 to 4), in that order of choices.
VerificationPicture DrawVerificationPicture(QRandomGenerator &random, const QString &fontFamily);

// The font the code is drawn in: the application's general font family, which every
// installation has.
QString VerificationFontFamily();
