/*
 * Busy disables PanMain and idle enables it; when there is no PanMain, nothing happens.
 */
#include "shell/main_context.h"

#include <QWidget>

void MainContext::SetBusy(bool busy) {
    if (PanMain) {
        PanMain->setEnabled(!busy);
    }
}
