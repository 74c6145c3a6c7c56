#pragma once

// Qt's own dialogs (message box buttons, file dialogs, date pickers) speak Chinese
// whatever the machine's locale: the default locale becomes zh_CN and Qt's Chinese
// translations are installed, with the few texts Debian's translation files lack (the
// file dialog's type column) supplied by the program. Call once, after the application
// object exists.
void UseChineseForQt();

class QFileDialog;

// Makes `dialog` one of Qt's own file dialogs (a desktop's native dialog would speak the
// desktop's language) whose date and size columns follow the program's locale like the
// rest of its texts. Call before the dialog is shown.
void UseChineseFileDialog(QFileDialog *dialog);
