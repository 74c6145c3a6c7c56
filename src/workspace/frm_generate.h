#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class SkinButton;
class WorkspacePage;

// "号码生成": replaces the number list by numbers made from the segments of the memo,
// ascending or in random order, optionally only those with given trailing digits,
// at most a given quantity per segment. The memo is emptied on every showing; the
// other fields keep their values.
class TFrmGenerate : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGenerate(WorkspacePage &page, QWidget *parent = nullptr);

    void FormShow();
    void LabChooseClick();
    void LabGenerateClick();
    void LabCloseClick();
    // Whether the memo already holds `segment` (its integer value in decimal, anywhere
    // in the text). The region picker asks this before it adds a segment line.
    bool HasSegment(const QString &segment) const;
    // Appends `segment` as a new last line of MemNumber (the picker's pick).
    void AddSegmentLine(const QString &segment);

    // Shows the region picker in its generation mode (PickMode 1), modally; its
    // picks land as new lines of MemNumber. Wired by the program body.
    std::function<void()> ShowSegmentPicker;

    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr;
    SkinButton *ButtonChoose = nullptr;
    QPlainTextEdit *MemNumber = nullptr;
    QCheckBox *ChkLast = nullptr;
    QLineEdit *EdtLast = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EdtCnt = nullptr;
    QCheckBox *ChkRandom = nullptr;
    SkinButton *ButtonGenerate = nullptr;
    SkinButton *ButtonClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    WorkspacePage &m_page;
};
