#pragma once

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPrinter;
class QTableWidget;

// The page arithmetic of a grid print-out, in tenths of a millimetre.
struct GridPageLayout {
    int width = 0;       // W: physical page width, whole millimetres x 10
    int height = 0;      // H: physical page height, whole millimetres x 10
    int rowsPerPage = 0; // (H - 100 - 200) div 36: 10 mm top, 20 mm bottom, 3.6 mm rows
    int pages = 0;       // rows divided by rowsPerPage, rounded up
};
GridPageLayout GridPages(int widthTenthsMm, int heightTenthsMm, int rowCount);

// Prints `rows` (row 0 is the header row) with `title` centred at the top of every
// page, rules under the title and over the footer, and the footer
// "当前页:   i   总页数：   P". Column c starts at 3 x the sum of `columnWidths` (the
// on-screen pixel widths) of the columns before it. Prints on `printer` when given,
// otherwise on the system's default printer. An empty result means the pages went to the
// printer; otherwise it is the printing layer's reason why nothing was printed.
QString PrintGrid(const QList<QStringList> &rows, const QList<int> &columnWidths, const QString &title,
                  QPageLayout::Orientation orientation, QPrinter *printer = nullptr);

// The same for a string grid whose row 0 is its header row.
QString PrintGrid(const QTableWidget *grid, const QString &title, QPageLayout::Orientation orientation,
                  QPrinter *printer = nullptr);
