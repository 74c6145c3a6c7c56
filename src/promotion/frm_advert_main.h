#pragma once

#include <QDialog>
#include <QQueue>
#include <QStringList>

#include <functional>

class FtpClient;
class MainContext;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

// The advert administration window: manages the advert pictures in the picture folders
// of the service host's FTP server. Provinces and cities come from the location
// database; the four list boxes show the region, province index, city index and banner
// folders. Every FTP request runs on the client's worker thread, so the window stays
// responsive; the requests of one button run one after the other and stop at the first
// failure, which is reported with the server's reply.
class TFrmAdvertMain : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAdvertMain(MainContext &ctx, QWidget *parent = nullptr);
    ~TFrmAdvertMain() override;

    QTreeWidget *TreeView1;
    QLineEdit *Edit1;
    QPushButton *Button1, *Button2;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    QListWidget *ListBox1, *ListBox2, *ListBox3, *ListBox4;
    QPushButton *Button3, *Button4, *Button5, *Button6, *Button7, *Button8, *Button9, *Button10, *Button12, *Button13;
    FtpClient *NMFTP1;

    // Which folder's request is under way: "region", "province", "city", "magic",
    // "ppic", "cpic" or "login".
    QString FolderTag;
    // File name of the picture last chosen with "选择图片": the remote name of uploads.
    // The file sent is whatever path Edit1 holds when a button is clicked, typed or
    // chosen; an empty or unreadable path, or no chosen name, fails as the FTP layer
    // reports it.
    QString PictureName;

    // Whether FTP requests are queued or under way.
    bool Busy() const;

    void Button1Click();  // 选择图片
    void Button2Click();  // 上传登陆图片
    void Button4Click();  // region add
    void Button3Click();  // region delete
    void Button6Click();  // province add
    void Button12Click(); // all provinces
    void Button5Click();  // province delete
    void Button8Click();  // city add
    void Button13Click(); // all cities
    void Button7Click();  // city delete
    void Button10Click(); // banner add
    void Button9Click();  // banner delete

private:
    struct Step {
        int operation;
        std::function<void()> run;
    };

    void BuildControls();
    void FormCreate();
    void BuildTree();
    QListWidget *BoxOf(const QString &tag) const;

    // Steps of one operation, run in order after those already queued.
    void Enqueue(const QList<std::function<void()>> &steps);
    void RunNext();
    void StepFinished(bool ok, const QString &error);
    std::function<void()> ListStep(const QString &tag, const QString &dir);
    std::function<void()> UploadStep(const QString &tag, const QString &remotePath);
    std::function<void()> DeleteStep(const QString &tag, const QString &remotePath);

    QString SelectedName(QListWidget *box) const;
    void AddIndexed(const QString &tag, const QString &pictureDir, const QString &indexDir, const QString &place);
    void DeleteIndexed(const QString &tag, const QString &pictureTag, const QString &pictureDir,
                       const QString &indexDir, const QString &entry);

    void NMFTP1Listed(bool ok, const QStringList &names, const QString &error);
    void NMFTP1Uploaded(bool ok, const QString &error);
    void NMFTP1Deleted(bool ok, const QString &error);

    MainContext &m_ctx;
    QQueue<Step> m_steps;
    int m_operation = 0;
    int m_lastOperation = 0;
    bool m_running = false;
    QStringList m_lastListing; // the names of the last listing, for the delete decision
};
