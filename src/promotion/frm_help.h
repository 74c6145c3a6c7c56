#pragma once

#include <QDialog>

class QLabel;
class SkinButton;
class TitleDrag;
class WebPanel;

// The help-centre tool window: a draggable skinned title with a close button over one
// web view. Created at start and kept hidden; nothing in the program opens it yet.
class TFrmHelp : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHelp(QWidget *parent = nullptr);

    QWidget *PanTitle, *PanMain;
    QLabel *ImgTitle, *ImgLogo, *LabTitle, *ImgClose, *LabClose;
    SkinButton *CloseButton;
    TitleDrag *Drag;
    WebPanel *WebBrowser1;

    void LabCloseClick();
};
