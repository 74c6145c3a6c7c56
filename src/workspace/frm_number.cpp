/*
 * Builds the segment result dialog on the shared group-result base, with two 80-pixel columns for
 * segment and record count, and sends every saved group to the segment result folder through the
 * shared file-target rules.
 */
#include "workspace/frm_number.h"

#include "common/text_utils.h"

TFrmNumber::TFrmNumber(GroupTable &segmentGroups, QWidget *parent)
    : GroupResultDialog(segmentGroups, QStringLiteral("号段分拣"), {QStringLiteral("号段"), QStringLiteral("记录数")},
                        {80, 80}, parent) {
    setObjectName(QStringLiteral("FrmNumber"));
    setWindowTitle(QStringLiteral("FrmNumber"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
}

// Segment groups get no subfolder; a double-click save names the file after the part before the
// first "#", while saving all uses the whole name.
GroupResultDialog::Target TFrmNumber::TargetOf(const QString &name, bool saveAll) const {
    return GroupFileTargetOf(GroupFileKind::Segment, name, saveAll);
}
