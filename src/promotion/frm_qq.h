#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;

// Opens a web address in the user's browser; true when the desktop took it.
using UrlOpener = std::function<bool(const QUrl &)>;
// The desktop's default browser.
bool OpenInBrowser(const QUrl &url);

// Opens the messenger's chat page for `messengerId`, or tells the user to telephone
// when there is no number ("请电话联系客服!"). Whether the browser started is not examined.
void OpenCustomerChat(QWidget *parent, const QString &messengerId, const UrlOpener &open);

// The small customer-service window: a line of invitation, the contact line, a chat
// picture button and a close picture button. Its pictures are drawn by the window
// itself, not taken from the image folder.
class TFrmQQ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmQQ(QWidget *parent = nullptr);

    // The support number of config.ini ([system] 在线客服QQ), read once at start; empty: none.
    QString SupportMessengerId;
    UrlOpener OpenUrl = OpenInBrowser;

    QLabel *Image4, *Image1, *Label1, *Label2, *Image3, *Label3, *Image2, *Label4;

    void FormShow();
    void Label3Click(); // chat
    void Label4Click(); // close

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
