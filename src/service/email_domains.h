#pragma once

#include <QStringList>

class QComboBox;

// The public mail providers offered by every e-mail domain list of the program.
QStringList EmailDomains();

// Fills `box` with the domains as a choice-only list with nothing chosen.
void FillEmailDomains(QComboBox *box);

// Chooses the first item of `box` that equals `domain` exactly; with none, the box keeps
// its choice. Returns whether an item was chosen.
bool SelectEmailDomain(QComboBox *box, const QString &domain);
