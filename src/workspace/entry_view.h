#pragma once

#include <QString>

class QListWidget;
class QListWidgetItem;

// How the number list's view shows an entry that is longer than a mobile number
// ("(139) 5426 4611", a line that starts with a tab, any text a file held).

// The text an entry is drawn as: a tab shows as "→" (a tab stop would push the rest of
// the entry out of its cell), everything else as it is.
QString ShownEntry(QString entry);

// Sets `view` up to draw its entries with ShownEntry, shortened in the middle when one
// is wider than its cell, so that both ends of it show.
void ShowEntriesWhole(QListWidget *view);

// Gives `item` its whole entry as a tip when the view has to shorten it, and no tip
// otherwise.
void TipWhenShortened(const QListWidget *view, QListWidgetItem *item);
