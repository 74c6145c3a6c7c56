#pragma once

#include "widgets/skin.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class WorkspacePage;

// "增加号码": adds one 11-digit number, or a range of numbers, to the end of the
// number list. The window stays open for more additions.
class TFrmMagicAdd : public QDialog {
    Q_OBJECT
public:
    // One range addition makes at most this many entries.
    static constexpr qint64 MaxRangeEntries = 10000000;

    explicit TFrmMagicAdd(WorkspacePage &page, QWidget *parent = nullptr);

    void LabAddClick();
    void LabCloseClick() { reject(); }
    void RadioClick();

    QLabel *ImgBackground = nullptr;
    QRadioButton *RadSingle = nullptr; // "单个号码"
    QRadioButton *RadRange = nullptr;  // "区间号码"
    QLineEdit *Edit1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    SkinButton *ButtonAdd = nullptr;
    SkinButton *ButtonClose = nullptr;

private:
    WorkspacePage &m_page;
};
