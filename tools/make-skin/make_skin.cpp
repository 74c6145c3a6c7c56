// Draws the default skin of the program: every picture the windows load from the
// image folder, at the size of its control, in one blue-and-white scheme.
// Usage: numberdesk-make-skin OUTPUT_DIR

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Shared palette. kPale fills the corners left outside rounded paths. kDeep backs the small title
// icons and draws panel borders. kOrange marks pressed or hovered states.
const QColor kDeep(22, 64, 120);
const QColor kBlue(38, 103, 178);
const QColor kSky(96, 160, 222);
const QColor kPale(232, 241, 251);
const QColor kLine(150, 184, 222);
const QColor kOrange(240, 140, 40);

// main sets g_out before drawAll runs, and save prefixes every file name with it. g_failures only
// counts failed writes, so drawing goes on after an error and main turns a nonzero count into exit
// code 1.
QString g_out;
int g_failures = 0;

QFont uiFont(int pixelSize, bool bold = false) {
    // The family is asked for by name. If it is not installed, Qt matches a substitute, so the
    // Chinese captions may render with different widths.
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The format comes from the extension alone: names ending in ".jpg" are written as JPG and every
// other name as BMP. The quality value 95 only affects JPG. Conversion to RGB32 drops any alpha,
// so no skin file carries transparency.
void save(const QImage &image, const QString &name) {
    const QString path = g_out + QLatin1Char('/') + name;
    const char *format = name.endsWith(QLatin1String(".jpg")) ? "JPG" : "BMP";
    if (!image.convertToFormat(QImage::Format_RGB32).save(path, format, 95)) {
        std::fprintf(stderr, "make-skin: cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

// Format_RGB32 has no alpha channel, so the fill colour shows wherever nothing is painted. Callers
// pass kPale to hide rounded corners against the pale panels.
QImage canvas(int w, int h, const QColor &fill = Qt::white) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// The gradient is anchored to r's own top and bottom edges, so a band such as QRect(0, 0, 800, 24)
// runs its full colour range within its 24 pixels.
void verticalGradient(QPainter &p, const QRect &r, const QColor &top, const QColor &bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// A rounded button face; `state` 0 normal, 1 hover, 2 pressed.
QImage buttonFace(int w, int h, int state, int radius = 4) {
    // The kPale background matters because antialiased pixels outside the rounded path blend into
    // it.
    QImage img = canvas(w, h, kPale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Hover is lighter and pressed is darker, and the pressed gradient runs from dark to lighter
    // so the face looks sunken.
    QColor top = state == 1 ? QColor(92, 162, 230) : state == 2 ? QColor(20, 70, 130) : QColor(62, 130, 205);
    QColor bottom = state == 1 ? QColor(40, 110, 190) : state == 2 ? QColor(40, 100, 170) : QColor(28, 82, 150);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    // The half-pixel offset and one-pixel shrink keep the 1-px outline on pixel centres inside the
    // image. For w = 85 the path spans 0.5 to 84.5.
    path.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
    p.fillPath(path, g);
    p.setPen(QPen(state == 2 ? QColor(10, 40, 80) : QColor(16, 56, 110), 1));
    p.drawPath(path);
    // The white highlight is drawn only for normal and hover. It runs from radius to w - radius so
    // it stays clear of the curved corners.
    if (state != 2) {
        p.setPen(QColor(255, 255, 255, 70));
        p.drawLine(QPointF(radius, 1.5), QPointF(w - radius, 1.5));
    }
    return img;
}

void drawCaption(QImage &img, const QRect &r, const QString &text, int size, const QColor &colour, bool bold = true) {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(uiFont(size, bold));
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// The four page buttons of the tool bar: an icon above a caption.
void toolbarButton(const QString &stem, int width, const QString &caption, int icon) {
    // states[s] supplies the file-name suffix for each pass of the loop.
    const char *states[] = {"normal", "over", "press"};
    for (int s = 0; s < 3; ++s) {
        // The height 67 matches bgtoolbar.bmp, and the gradient below is the same one, so the
        // button blends into the bar.
        QImage img = canvas(width, 67);
        {
            // The painter lives in its own block so it is destroyed before drawCaption opens a
            // second QPainter on the same image.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            verticalGradient(p, img.rect(), QColor(44, 112, 190), QColor(24, 70, 132));
            if (s > 0) {
                QPainterPath path;
                // The overlay is inset 3 px on each side: 61 = 67 - 6.
                path.addRoundedRect(QRectF(3, 3, width - 6, 61), 6, 6);
                p.fillPath(path, s == 1 ? QColor(255, 255, 255, 50) : QColor(10, 36, 76, 150));
                p.setPen(QColor(255, 255, 255, s == 1 ? 120 : 60));
                p.drawPath(path);
            }
            // Icon: a simple glyph per page.
            const QPointF c(width / 2.0, 24);
            p.setPen(QPen(Qt::white, 2));
            // Pressed icons are filled orange. The other states get a faint white fill.
            p.setBrush(s == 2 ? kOrange : QColor(255, 255, 255, 40));
            // Any icon value other than 0, 1 or 2 falls to the person glyph.
            switch (icon) {
            case 0: // extraction: a funnel
                p.drawPolygon(QPolygonF({c + QPointF(-13, -12), c + QPointF(13, -12), c + QPointF(3, 2),
                                         c + QPointF(3, 12), c + QPointF(-3, 12), c + QPointF(-3, 2)}));
                break;
            case 1: // segment check: a magnifier
                p.drawEllipse(c + QPointF(-3, -3), 9, 9);
                p.drawLine(c + QPointF(4, 4), c + QPointF(12, 12));
                break;
            case 2: // workspace: a list
                p.drawRoundedRect(QRectF(c.x() - 12, c.y() - 13, 24, 26), 3, 3);
                for (int i = 0; i < 3; ++i) {
                    p.drawLine(QPointF(c.x() - 7, c.y() - 6 + i * 6), QPointF(c.x() + 7, c.y() - 6 + i * 6));
                }
                break;
            default: // account: a person
                p.drawEllipse(c + QPointF(0, -6), 6, 6);
                // Chord angles are in sixteenths of a degree, so 180 * 16 is the upper half of the
                // ellipse, giving the shoulders.
                p.drawChord(QRectF(c.x() - 12, c.y() + 2, 24, 20), 0, 180 * 16);
                break;
            }
        }
        drawCaption(img, QRect(0, 42, width, 20), caption, 13, Qt::white);
        // Only hover is written as JPG. For stem btn_1 the files are btn_1_normal.bmp,
        // btn_1_over.jpg and btn_1_press.bmp.
        const QString ext = s == 1 ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
        save(img, stem + QLatin1Char('_') + QLatin1String(states[s]) + ext);
    }
}

void windowButton(const QString &stem, bool close) {
    const char *states[] = {"normal", "over", "press"};
    for (int s = 0; s < 3; ++s) {
        // The 28 x 20 face gets an overlay per state. Close uses red at alpha 220 for hover and
        // opaque red for pressed. Minimise uses a white wash at alpha 60 for hover and 30 for
        // pressed.
        QImage img = canvas(28, 20);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        verticalGradient(p, img.rect(), QColor(30, 84, 150), QColor(22, 64, 120));
        if (s > 0) {
            p.fillRect(img.rect(), close ? QColor(210, 50, 40, s == 1 ? 220 : 255) : QColor(255, 255, 255, s == 1 ? 60 : 30));
        }
        p.setPen(QPen(Qt::white, 1.6));
        if (close) {
            p.drawLine(QPointF(10, 6), QPointF(18, 14));
            p.drawLine(QPointF(18, 6), QPointF(10, 14));
        } else {
            p.drawLine(QPointF(9, 13), QPointF(19, 13));
        }
        // Painting is ended explicitly because the painter would otherwise still be active on img
        // when it is converted and saved.
        p.end();
        save(img, stem + QLatin1Char('_') + QLatin1String(states[s]) + QStringLiteral(".jpg"));
    }
}

// Only whether title is empty matters: its text is never drawn, which is why callers pass a single
// letter. A non-empty title adds a 26-px dark strip.
QImage panelBackground(int w, int h, const QString &title = {}) {
    QImage img = canvas(w, h, kPale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    verticalGradient(p, QRect(0, 0, w, h), QColor(243, 248, 254), QColor(220, 233, 248));
    if (!title.isEmpty()) {
        verticalGradient(p, QRect(0, 0, w, 26), kBlue, kDeep);
    }
    p.setPen(QPen(kDeep, 2));
    // A 2-px pen on a rectangle inset by 1 covers the outermost two pixels. For w = 781 the stroke
    // spans x 0 to 2 and 779 to 781.
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    return img;
}

void drawAll() {
    // Standard 85 x 24 button.
    save(buttonFace(85, 24, 0), QStringLiteral("button_normal.jpg"));
    save(buttonFace(85, 24, 1), QStringLiteral("button_over.jpg"));
    save(buttonFace(85, 24, 2), QStringLiteral("button_press.jpg"));

    // Large function buttons of the segment-check page (captions are separate labels).
    for (int i = 1; i <= 3; ++i) {
        // s = 0 is normal and s = 1 is over, so this produces six files, btn1_normal.jpg through
        // btn3_over.jpg.
        for (int s = 0; s < 2; ++s) {
            QImage img = canvas(236, 70, kPale);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(1, 1, 234, 68), 8, 8);
            QLinearGradient g(0, 0, 0, 70);
            g.setColorAt(0, s ? QColor(255, 250, 232) : Qt::white);
            g.setColorAt(1, s ? QColor(252, 226, 170) : QColor(214, 230, 248));
            p.fillPath(path, g);
            p.setPen(QPen(s ? kOrange : kLine, 1.5));
            p.drawPath(path);
            p.setBrush(s ? kOrange : kBlue);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(34, 35), 20, 20);
            p.setPen(QPen(Qt::white, 3));
            p.setFont(uiFont(22, true));
            // The 40 x 40 text box is centred on (34, 35), the centre of the radius-20 disc, so
            // the digit sits in the circle.
            p.drawText(QRectF(14, 15, 40, 40), Qt::AlignCenter, QString::number(i));
            p.end();
            save(img, QStringLiteral("btn%1_%2.jpg").arg(i).arg(s ? QStringLiteral("over") : QStringLiteral("normal")));
        }
    }

    // Each width is the width of that button's picture, and the caption is centred within it.
    toolbarButton(QStringLiteral("btn_1"), 92, QStringLiteral("号码提取"), 0);
    toolbarButton(QStringLiteral("btn_2"), 76, QStringLiteral("号段筛选"), 1);
    toolbarButton(QStringLiteral("btn_4"), 77, QStringLiteral("号码整理"), 2);
    toolbarButton(QStringLiteral("btn_5"), 76, QStringLiteral("账户管理"), 3);

    windowButton(QStringLiteral("close"), true);
    windowButton(QStringLiteral("mini"), false);

    {
        QImage img = canvas(17, 17, kDeep);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(kOrange);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1, 1, 15, 15), 4, 4);
        p.setPen(Qt::white);
        p.setFont(uiFont(11, true));
        p.drawText(QRectF(0, 0, 17, 17), Qt::AlignCenter, QStringLiteral("号"));
        p.end();
        save(img, QStringLiteral("logo.bmp"));
    }
    {
        QImage img = canvas(800, 25);
        QPainter p(&img);
        verticalGradient(p, img.rect(), QColor(34, 92, 164), kDeep);
        p.end();
        save(img, QStringLiteral("bgtitle.bmp"));
    }
    {
        // This uses the same gradient as toolbarButton so the page buttons sit seamlessly on the
        // bar.
        QImage img = canvas(800, 67);
        QPainter p(&img);
        verticalGradient(p, img.rect(), QColor(44, 112, 190), QColor(24, 70, 132));
        p.setPen(QColor(255, 255, 255, 40));
        p.drawLine(0, 0, 800, 0);
        p.end();
        save(img, QStringLiteral("bgtoolbar.bmp"));
    }
    {
        QImage img = canvas(415, 59);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        verticalGradient(p, img.rect(), QColor(44, 112, 190), QColor(24, 70, 132));
        p.setPen(Qt::white);
        p.setFont(uiFont(24, true));
        // Both text lines are right-aligned in a box 395 px wide starting at x 10, ending 10 px
        // from the right edge.
        p.drawText(QRect(10, 4, 395, 32), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("号码管家"));
        p.setFont(uiFont(12));
        p.setPen(QColor(210, 228, 250));
        p.drawText(QRect(10, 34, 395, 20), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("号段检测 · 号码提取 · 号码整理"));
        p.end();
        save(img, QStringLiteral("header.jpg"));
    }
    {
        QImage img = canvas(53, 46);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        verticalGradient(p, img.rect(), QColor(44, 112, 190), QColor(24, 70, 132));
        p.setBrush(kOrange);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawPolygon(QPolygonF({QPointF(10, 22), QPointF(44, 8), QPointF(34, 38), QPointF(26, 28)}));
        p.setFont(uiFont(10, true));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 32, 53, 14), Qt::AlignCenter, QStringLiteral("群发"));
        p.end();
        save(img, QStringLiteral("send.jpg"));
    }
    {
        QImage img = canvas(800, 536);
        QPainter p(&img);
        verticalGradient(p, img.rect(), QColor(214, 230, 248), QColor(236, 244, 252));
        // The status line is dark so that its white and yellow state texts read well.
        verticalGradient(p, QRect(0, 0, 800, 24), QColor(30, 84, 150), kDeep);
        // The bottom band covers rows 511 to 535, with a kLine border on its top row.
        p.fillRect(QRect(0, 511, 800, 25), QColor(200, 220, 244));
        p.setPen(kLine);
        p.drawLine(0, 511, 800, 511);
        p.end();
        save(img, QStringLiteral("bgmain.bmp"));
    }
    // frame.jpg and frame_2.jpg are the same image written twice.
    save(panelBackground(781, 430), QStringLiteral("frame.jpg"));
    save(panelBackground(781, 430), QStringLiteral("frame_2.jpg"));
    save(panelBackground(507, 330, QStringLiteral("t")), QStringLiteral("bg_login.jpg"));
    save(panelBackground(600, 450, QStringLiteral("t")), QStringLiteral("bgarea.jpg"));
    save(panelBackground(950, 600, QStringLiteral("t")), QStringLiteral("bgform.jpg"));
    {
        QImage img = canvas(16, 16, kDeep);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(kSky);
        p.setPen(Qt::white);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.end();
        save(img, QStringLiteral("tinyt.jpg"));
    }
    {
        QImage img = canvas(180, 25);
        QPainter p(&img);
        verticalGradient(p, img.rect(), QColor(34, 92, 164), kDeep);
        p.end();
        save(img, QStringLiteral("bghelptitle.bmp"));
    }
    {
        // Balance refresh picture of the status line.
        QImage img = canvas(18, 18, QColor(26, 74, 136));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        // The arc starts at 30° and sweeps 280°, leaving a gap on the right. The arrowhead below
        // sits on the 30° end, near (14, 6).
        p.drawArc(QRectF(3, 3, 12, 12), 30 * 16, 280 * 16);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(13, 1), QPointF(16, 6), QPointF(11, 6)}));
        p.end();
        save(img, QStringLiteral("refresh.jpg"));
    }
    {
        // Customer-service icon of the title strip.
        QImage img = canvas(16, 16, kDeep);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 210, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(2, 1, 12, 12));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5, 5, 2, 2));
        p.drawEllipse(QRectF(9, 5, 2, 2));
        p.end();
        save(img, QStringLiteral("qq.jpg"));
    }
}

// The program's icon at one size: an orange rounded square with the character 号.
QImage programIcon(int size) {
    // ARGB32 with a transparent fill keeps the area outside the rounded square clear. These images
    // are saved directly, not through save, so the alpha survives.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Margin and corner radius scale with size. At 32 the margin is 2, the square is 28 px and the
    // radius is 6.4.
    const qreal m = size / 16.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(m, m, size - 2 * m, size - 2 * m), size / 5.0, size / 5.0);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, kSky);
    g.setColorAt(1, kDeep);
    p.fillPath(path, g);
    p.setPen(Qt::white);
    // The font is 58% of the size, so 18 px at 32. The floor of 8 never binds for the sizes main
    // uses, since 16 already gives 9.
    p.setFont(uiFont(qMax(8, int(size * 0.58)), true));
    p.drawText(QRectF(0, 0, size, size * 0.98), Qt::AlignCenter, QStringLiteral("号"));
    // The orange dot is drawn only from 32 up. At 32 it is a 7.68-px circle near the top-right
    // corner.
    if (size >= 32) {
        p.setBrush(kOrange);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(size * 0.66, size * 0.08, size * 0.24, size * 0.24));
    }
    return img;
}

} // namespace

int main(int argc, char **argv) {
    // The offscreen platform must be set before QGuiApplication is constructed so no display is
    // needed. The application object is still required for font rendering.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--icons") {
        // Icons in the sizes a desktop wants, as hicolor/NxN/apps/numberdesk.png.
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            // For size 48 the icon goes to OUTPUT_DIR/48x48/apps/numberdesk.png. A failed mkpath
            // is not checked itself and only surfaces as a failed save.
            const QString dir = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/%1x%1/apps").arg(size);
            QDir().mkpath(dir);
            if (!programIcon(size).save(dir + QStringLiteral("/numberdesk.png"))) {
                ++g_failures;
            }
        }
        return g_failures == 0 ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: numberdesk-make-skin OUTPUT_DIR | --icons OUTPUT_DIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // mkpath also returns true when the folder already exists, so rerunning into the same
    // directory overwrites the files.
    if (!QDir().mkpath(g_out)) {
        std::fprintf(stderr, "make-skin: cannot create %s\n", argv[1]);
        return 1;
    }
    drawAll();
    // The exit code is 0 only if every file was written.
    return g_failures == 0 ? 0 : 1;
}
