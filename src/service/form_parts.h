#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// Small builders shared by the dialogs and pages of the service subsystem.
namespace FormParts {

// Sets the text colour of a label through its palette (tests read it back there).
void SetFontColour(QLabel *label, const QColor &colour);
QColor FontColour(const QLabel *label);
// A transparent caption label with its object name.
QLabel *Text(QWidget *parent, const QString &name, const QString &text, const QRect &geometry,
             const QColor &colour = QColor(0, 0, 0));
// A one-line edit box with its object name; `password` shows "*" for every character.
QLineEdit *Edit(QWidget *parent, const QString &name, const QRect &geometry, bool password = false);
// The choice-only e-mail domain list, nothing chosen.
QComboBox *EmailBox(QWidget *parent, const QString &name, const QRect &geometry);

// A field of a command as the user typed it, with the caption that names it.
struct TypedField {
    QString caption;
    QString text;
};
// Commands carry their fields as they are, so a typed "," would split one field into two
// on the service's side. True when no field holds one; otherwise tells the user which
// field it is and returns false, and the command must not be sent.
bool RefuseCommas(QWidget *parent, std::initializer_list<TypedField> fields);

} // namespace FormParts
