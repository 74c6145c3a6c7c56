#pragma once

#include "workspace/result_dialog.h"

// The segment result dialog: the segment groups of a segment split with their sizes,
// saved into "号段分拣" on the desktop. A framed, sizeable window; the segment group
// table stays until the next split replaces it.
class TFrmNumber : public GroupResultDialog {
    Q_OBJECT
public:
    explicit TFrmNumber(GroupTable &segmentGroups, QWidget *parent = nullptr);

protected:
    Target TargetOf(const QString &name, bool saveAll) const override;
};
