#pragma once

#include "workspace/carrier.h"
#include "workspace/result_dialog.h"

class QLineEdit;

// The carrier result dialog: the carrier groups with their sizes, saved into
// "运营商分析" on the desktop, and a carrier query for one number; beside them a pie of the
// carriers, each slice labelled with its count and share.
class TFrmCompany : public GroupResultDialog {
    Q_OBJECT
public:
    explicit TFrmCompany(GroupTable &carrierGroups, QWidget *parent = nullptr);

    // Releases every group of the carrier group table.
    void FormClose() override { ReleaseTable(); }
    void LabQueryClick();

    // The numbering plan of the analysis the dialog shows; the query answers by it.
    NumberingPlan Plan = NumberingPlan::Classic;

    QLabel *Label3 = nullptr, *Label4 = nullptr, *Label1 = nullptr, *Label5 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    SkinButton *ButtonQuery = nullptr;

protected:
    Target TargetOf(const QString &name, bool saveAll) const override;
    void GridFilled() override;
};
