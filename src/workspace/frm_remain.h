#pragma once

#include <QDialog>

class MouseUpCheckBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class SkinButton;
class WorkspacePage;

// "特色分拣": keeps or removes the numbers whose leading or trailing digits match a
// list, splits the list by segment into the segment result dialog, or exports it in
// batches of a fixed size into numbered files on the desktop. Created once; every
// control keeps its state between showings.
class TFrmRemain : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRemain(WorkspacePage &page, QWidget *parent = nullptr);

    void LabRemainClick();
    void LabCloseClick();
    void FirstRadioClick();
    void LastRadioClick();
    void SplitRadioClick();
    void RadioButton1Click();
    void CheckBox2Click();
    void CheckBox1MouseUp();
    void CheckBox3MouseUp();

    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr;
    MouseUpCheckBox *CheckBox1 = nullptr;
    MouseUpCheckBox *CheckBox3 = nullptr;
    QRadioButton *FirstRadio = nullptr;
    QRadioButton *LastRadio = nullptr;
    QRadioButton *SplitRadio = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label3 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label5 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLabel *Label6 = nullptr;
    SkinButton *ButtonRemain = nullptr;
    SkinButton *ButtonClose = nullptr;

private:
    void SetEditEnabled(QLineEdit *edit, bool enabled);
    void SetBatchControlsEnabled(bool enabled);
    void KeepOrRemove(bool keep);
    void SplitBySegments();
    void ExportInBatches();

    WorkspacePage &m_page;
};
