#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class SegmentList;
class SkinButton;

// The manual entry dialog: one segment, a range of segments, or the segments of a
// segment file, added to the segment list.
class TFrmManual : public QDialog {
    Q_OBJECT
public:
    TFrmManual(SegmentList &list, QWidget *parent = nullptr);

    void LabAddClick();
    void LabMemoClick();
    void RadioClick();

    QLabel *ImgForm, *Label1;
    QRadioButton *XP_RadioBox1, *XP_RadioBox2;
    QLineEdit *Edit1, *Edit2;
    SkinButton *AddButton, *MemoButton, *CloseButton;

private:
    // Adds `text` unless listed; false once the list is full (the message is shown).
    bool AddOne(const QString &text);

    SegmentList &m_list;
};
