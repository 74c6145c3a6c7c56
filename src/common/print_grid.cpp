/*
 * Prints a table as pages on a printer, with all positions in tenths of a millimetre. GridPages
 * turns the paper height into rows per page and a page count. PrintGrid measures the printer's
 * full page and opens a QPainter on it. For each page it then draws the title, two rules, the
 * footer and that page's slice of rows through TenthsMmPainter, which converts tenths of a
 * millimetre, with y negative down the page, into device pixels. The QTableWidget overload copies
 * cells and column widths into the row-list form. Failures come back as text, with WhyNotStarted
 * explaining a painter that would not begin.
 */
#include "common/print_grid.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTableWidget>

#include <memory>

GridPageLayout GridPages(int widthTenthsMm, int heightTenthsMm, int rowCount) {
    GridPageLayout layout;
    layout.width = widthTenthsMm;
    layout.height = heightTenthsMm;
    // For A4 portrait, height is 2970, so (2970 - 300) / 36 = 74 rows per page, and 150 rows take
    // (150 + 73) / 74 = 3 pages. A height of 300 or less leaves rowsPerPage at zero or below and
    // pages at 0.
    layout.rowsPerPage = (heightTenthsMm - 100 - 200) / 36;
    if (layout.rowsPerPage > 0) {
        layout.pages = (rowCount + layout.rowsPerPage - 1) / layout.rowsPerPage;
    }
    return layout;
}

namespace {

// Draws in tenths of a millimetre with y growing upwards from the top edge: positions
// down the page are negative, as the print-out is laid out.
class TenthsMmPainter {
public:
    TenthsMmPainter(QPainter &painter, double pixelsPerTenthX, double pixelsPerTenthY)
        : m_painter(painter), m_sx(pixelsPerTenthX), m_sy(pixelsPerTenthY) {}

    void setFontHeight(int tenths) {
        QFont font = m_painter.font();
        // For example, 48 tenths at 600 dpi is 48 x 600 / 254, which rounds to 113 pixels. Tiny
        // sizes are held at 1 pixel.
        font.setPixelSize(qMax(1, qRound(tenths * m_sy)));
        m_painter.setFont(font);
    }
    void setPenWidth(int tenths) {
        QPen pen(Qt::black);
        pen.setWidthF(tenths * m_sx);
        m_painter.setPen(pen);
    }
    int textWidth(const QString &text) const {
        // The advance is measured in pixels and divided by the horizontal scale to come back to
        // tenths.
        return static_cast<int>(m_painter.fontMetrics().horizontalAdvance(text) / m_sx);
    }
    // Text with its top left corner at (x, y).
    void text(int x, int y, const QString &s) {
        const QFontMetricsF metrics(m_painter.font());
        // drawText places the baseline, so adding the ascent puts the text's top at y. The minus
        // turns the negative downward positions into positive pixel rows.
        m_painter.drawText(QPointF(x * m_sx, -y * m_sy + metrics.ascent()), s);
    }
    void line(int x1, int y1, int x2, int y2) {
        m_painter.drawLine(QPointF(x1 * m_sx, -y1 * m_sy), QPointF(x2 * m_sx, -y2 * m_sy));
    }

private:
    QPainter &m_painter;
    double m_sx;
    double m_sy;
};

// The reason a printer would not start, in the printing layer's terms. A printer without a
// device falls back to writing a PDF file: with no file named either, there is simply no
// printer on this machine.
QString WhyNotStarted(const QPrinter &printer) {
    const QString file = printer.outputFileName();
    if (!file.isEmpty()) {
        // The file engine's own reason; the probe neither truncates nor leaves a file behind.
        QFile probe(file);
        // Remembered so the probe deletes only a file it created itself.
        const bool existed = probe.exists();
        // Append mode opens for writing without truncating an existing print file.
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
            return file + QStringLiteral(" (") + probe.errorString() + QLatin1Char(')');
        }
        probe.close();
        if (!existed) {
            probe.remove();
        }
        return file + QStringLiteral(" (无法写入打印文件)");
    }
    // Either a non-native format with no file name, or a native printer with no name, means there
    // is no printer to name.
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) {
        return QStringLiteral("没有可用的打印机");
    }
    if (!printer.isValid()) {
        return printer.printerName() + QStringLiteral(" (打印机不可用)");
    }
    return printer.printerName() + QStringLiteral(" (打印系统拒绝了打印任务)");
}

} // namespace

QString PrintGrid(const QList<QStringList> &rows, const QList<int> &columnWidths, const QString &title,
                  QPageLayout::Orientation orientation, QPrinter *printer) {
    // Holds the default printer for the length of the call when the caller gave none.
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    if (printer->outputFormat() == QPrinter::NativeFormat && printer->printerName().isEmpty()) {
        return QStringLiteral("没有选择默认打印机,请先安装打印机!");
    }
    printer->setPageOrientation(orientation);
    printer->setDocName(title);
    // Full-page mode puts the origin at the paper's edge rather than at the printable area,
    // matching the layout measured from the top edge.
    printer->setFullPage(true);

    const QRectF paper = printer->pageLayout().fullRectPixels(printer->resolution());
    const int dpiX = printer->logicalDpiX();
    const int dpiY = printer->logicalDpiY();
    // Pixels are converted to whole millimetres, truncated, then times ten. For example, A4 width
    // gives 210 mm, so 2100, at any resolution.
    const int width = static_cast<int>(paper.width() / dpiX * 25.4) * 10;
    const int height = static_cast<int>(paper.height() / dpiY * 25.4) * 10;
    const GridPageLayout layout = GridPages(width, height, static_cast<int>(rows.size()));

    QPainter painter;
    if (!painter.begin(printer)) {
        return QStringLiteral("打印机无法开始打印: ") + WhyNotStarted(*printer);
    }
    // One inch is 254 tenths of a millimetre, so the pixels per tenth are dpi / 254.
    TenthsMmPainter page(painter, dpiX / 254.0, dpiY / 254.0);
    QList<int> columnX;
    int x = 0;
    for (const int w : columnWidths) {
        columnX.append(x);
        // Each column is offset by 3 x the screen widths before it. For example, widths 100 and 80
        // give columns at 0 and 300, which is 30 mm.
        x += 3 * w;
    }
    for (int i = 1; i <= layout.pages; ++i) {
        page.setFontHeight(48);
        page.setPenWidth(5);
        // The title's top sits 2 mm below the paper's top edge, and the rule under it at 10 mm.
        page.text(layout.width / 2 - page.textWidth(title) / 2, -20, title);
        page.line(0, -100, layout.width, -100);
        // The bottom rule is 20 mm above the lower edge, and the footer below it starts 15 mm
        // above that edge.
        page.line(0, 200 - layout.height, layout.width, 200 - layout.height);
        page.setFontHeight(36);
        const QString footer = QStringLiteral("当前页:   %1   总页数：   %2").arg(i).arg(layout.pages);
        page.text(layout.width / 2 - page.textWidth(footer) / 2, 150 - layout.height, footer);
        // Rows start 11 mm down and step 3.6 mm, which matches the 36 used by GridPages.
        int y = -110;
        // Page i takes rows (i-1) x rowsPerPage up to before i x rowsPerPage. Cells beyond the
        // number of column widths are not printed.
        for (int r = (i - 1) * layout.rowsPerPage; r < i * layout.rowsPerPage && r < rows.size(); ++r) {
            const QStringList &cells = rows[r];
            for (int c = 0; c < cells.size() && c < columnX.size(); ++c) {
                page.text(columnX[c], y, cells[c]);
            }
            y -= 36;
        }
        // A new page is started only between pages; with 0 pages the painter is ended with nothing
        // drawn.
        if (i < layout.pages) {
            printer->newPage();
        }
    }
    if (!painter.end() || printer->printerState() == QPrinter::Error) {
        return QStringLiteral("打印失败: ") + printer->printerName();
    }
    return {};
}

// Empty cells, which have no item, print as empty text. Column widths come from the grid's current
// on-screen widths.
QString PrintGrid(const QTableWidget *grid, const QString &title, QPageLayout::Orientation orientation,
                  QPrinter *printer) {
    QList<QStringList> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem *item = grid->item(r, c);
            cells.append(item ? item->text() : QString());
        }
        rows.append(cells);
    }
    QList<int> widths;
    for (int c = 0; c < grid->columnCount(); ++c) {
        widths.append(grid->columnWidth(c));
    }
    return PrintGrid(rows, widths, title, orientation, printer);
}
