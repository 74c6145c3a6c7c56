#pragma once

#include <QDialog>

class MouseUpCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class SkinButton;
class WorkspacePage;

// "增减前/后缀": adds or deletes a prefix or suffix on every number of the list, or
// keeps only the first N characters. Created once; keeps its state between showings.
class TFrmAddition : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAddition(WorkspacePage &page, QWidget *parent = nullptr);

    void LabAdditionClick();
    void LabCloseClick();
    void CheckBox1MouseUp();
    void CheckBox3MouseUp();
    void CheckBox2MouseUp();

    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr;
    QRadioButton *FirstRadio = nullptr;
    QRadioButton *LastRadio = nullptr;
    MouseUpCheckBox *CheckBox1 = nullptr;
    MouseUpCheckBox *CheckBox3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    MouseUpCheckBox *CheckBox2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    SkinButton *ButtonAddition = nullptr;
    SkinButton *ButtonClose = nullptr;

private:
    void ShowAffixControls(bool affix);
    void AddOrDelete(bool add);
    void KeepFirstCharacters();

    WorkspacePage &m_page;
};
