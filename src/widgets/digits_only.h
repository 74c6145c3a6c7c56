#pragma once

#include <QString>

class QLineEdit;

// The numeric edit boxes: only the digits "0" to "9" get in, however the text comes —
// typed, pasted, dropped or committed by an input method. A typed key that is not a
// digit is dropped; pasted or committed text with any other character is refused whole.
// Keys that type nothing (Backspace, arrows, Delete, Tab, shortcuts) work as usual.
namespace DigitsOnly {

void Install(QLineEdit *edit);
// Whether `text` may stand in a digits-only box (the empty text may).
bool Accepts(const QString &text);

} // namespace DigitsOnly
