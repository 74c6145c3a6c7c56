/*
 * Builds the advert window, fills a province and city tree from the location database, and drives
 * the FTP client through a queue of steps. Each button becomes one operation: a list of list,
 * upload or delete closures, all tagged with a new operation number. RunNext starts one step; the
 * client's listed, uploaded or deleted signal calls StepFinished, which starts the next. A failed
 * step drops only the rest of its own operation and shows the error. FolderTag, set by each step
 * before its request, tells the reply handlers which list box or message applies.
 */
#include "promotion/frm_advert_main.h"

#include "common/ftp_client.h"
#include "promotion/promotion_rules.h"
#include "shell/main_context.h"
#include "storage/program_folder.h"
#include "storage/location_db.h"
#include "widgets/message_pump.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Tags double as remote folder names under "/pic/": folder(kRegion) gives "/pic/region". Only
// region, province, city and magic have a list box.
const QString kRegion = QStringLiteral("region");
const QString kProvince = QStringLiteral("province");
const QString kCity = QStringLiteral("city");
const QString kMagic = QStringLiteral("magic");
const QString kProvincePictures = QStringLiteral("ppic");
const QString kCityPictures = QStringLiteral("cpic");
const QString kLogin = QStringLiteral("login");

QString folder(const QString &name) {
    return QStringLiteral("/pic/") + name;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TFrmAdvertMain::TFrmAdvertMain(MainContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("FrmAdvertMain"));
    setWindowTitle(QStringLiteral("广告管理"));
    setFixedSize(527, 646);
    BuildControls();
    // The signals are connected before FormCreate queues the first listings, so no reply arrives
    // unhandled.
    NMFTP1 = new FtpClient(ctx.ServiceHost, ctx.FtpPort, ctx.FtpUser, ctx.FtpPassword, this);
    NMFTP1->setObjectName(QStringLiteral("NMFTP1"));
    connect(NMFTP1, &FtpClient::listed, this, &TFrmAdvertMain::NMFTP1Listed);
    connect(NMFTP1, &FtpClient::uploaded, this, &TFrmAdvertMain::NMFTP1Uploaded);
    connect(NMFTP1, &FtpClient::deleted, this, &TFrmAdvertMain::NMFTP1Deleted);
    FormCreate();
    // The tree is as wide as its longest city name needs; the rest moves right.
    WidenInPlace(TreeView1, TreeWidthForItems(TreeView1));
    // Widening comes before the screen fit and centring, so both use the final width.
    KeepWithinScreen(this);
    CenterOnScreen(this);
}

TFrmAdvertMain::~TFrmAdvertMain() {
    // Nothing queued may start while the client shuts its transfer down.
    m_steps.clear();
}

void TFrmAdvertMain::BuildControls() {
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setGeometry(8, 8, 160, 630);
    TreeView1->setHeaderHidden(true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(176, 9, 251, 24);
    Button1 = makeButton(this, QStringLiteral("Button1"), QStringLiteral("选择图片"), QRect(433, 8, 86, 26));
    Button2 = makeButton(this, QStringLiteral("Button2"), QStringLiteral("上传登陆图片"), QRect(176, 40, 110, 26));

    // Creates a group box at x 176 with a list box inside, returned through the pointer argument.
    // The groups stack 142 pixels apart: 74, 216, 358, 500.
    auto group = [this](const QString &name, const QString &title, int top, QListWidget **box) {
        auto *g = new QGroupBox(title, this);
        g->setObjectName(name);
        g->setGeometry(176, top, 343, 138);
        *box = new QListWidget(g);
        (*box)->setGeometry(10, 22, 225, 106);
        return g;
    };
    GroupBox1 = group(QStringLiteral("GroupBox1"), QStringLiteral("区域广告"), 74, &ListBox1);
    GroupBox2 = group(QStringLiteral("GroupBox2"), QStringLiteral("省级广告"), 216, &ListBox2);
    GroupBox3 = group(QStringLiteral("GroupBox3"), QStringLiteral("市级广告"), 358, &ListBox3);
    GroupBox4 = group(QStringLiteral("GroupBox4"), QStringLiteral("魔方广告"), 500, &ListBox4);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox3->setObjectName(QStringLiteral("ListBox3"));
    ListBox4->setObjectName(QStringLiteral("ListBox4"));

    // The three slots are relative to each group box. Groups with two buttons use only the first
    // and second.
    const QRect first(245, 22, 88, 26), second(245, 52, 88, 26), third(245, 82, 88, 26);
    Button4 = makeButton(GroupBox1, QStringLiteral("Button4"), QStringLiteral("添加"), first);
    Button3 = makeButton(GroupBox1, QStringLiteral("Button3"), QStringLiteral("删除"), second);
    Button6 = makeButton(GroupBox2, QStringLiteral("Button6"), QStringLiteral("添加"), first);
    Button12 = makeButton(GroupBox2, QStringLiteral("Button12"), QStringLiteral("所有省添加"), second);
    Button5 = makeButton(GroupBox2, QStringLiteral("Button5"), QStringLiteral("删除"), third);
    Button8 = makeButton(GroupBox3, QStringLiteral("Button8"), QStringLiteral("添加"), first);
    Button13 = makeButton(GroupBox3, QStringLiteral("Button13"), QStringLiteral("所有市添加"), second);
    Button7 = makeButton(GroupBox3, QStringLiteral("Button7"), QStringLiteral("删除"), third);
    Button10 = makeButton(GroupBox4, QStringLiteral("Button10"), QStringLiteral("添加"), first);
    Button9 = makeButton(GroupBox4, QStringLiteral("Button9"), QStringLiteral("删除"), second);

    connect(Button1, &QPushButton::clicked, this, &TFrmAdvertMain::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmAdvertMain::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFrmAdvertMain::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TFrmAdvertMain::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TFrmAdvertMain::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TFrmAdvertMain::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TFrmAdvertMain::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TFrmAdvertMain::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TFrmAdvertMain::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TFrmAdvertMain::Button10Click);
    connect(Button12, &QPushButton::clicked, this, &TFrmAdvertMain::Button12Click);
    connect(Button13, &QPushButton::clicked, this, &TFrmAdvertMain::Button13Click);
}

void TFrmAdvertMain::FormCreate() {
    BuildTree();
    // All four listings form one operation. If the region listing fails, the province, city and
    // magic listings are dropped too.
    Enqueue({ListStep(kRegion, folder(kRegion)), ListStep(kProvince, folder(kProvince)), ListStep(kCity, folder(kCity)),
             ListStep(kMagic, folder(kMagic))});
}

void TFrmAdvertMain::BuildTree() {
    // Without a database the tree stays empty, so the province and city add buttons find no
    // current item and do nothing.
    if (!m_ctx.Database) {
        return;
    }
    MessagePump pump;
    const QStringList provinces = m_ctx.Database->Provinces();
    for (const QString &province : provinces) {
        // Top-level items are provinces and their children are cities. Button6Click needs a
        // top-level item and Button8Click needs a child.
        auto *node = new QTreeWidgetItem(TreeView1, {province});
        for (const QString &city : m_ctx.Database->Cities(province)) {
            new QTreeWidgetItem(node, {city});
            pump.tick();
        }
        pump.tick();
    }
}

// Tags with no list box give null, and a listing under such a tag updates no box.
QListWidget *TFrmAdvertMain::BoxOf(const QString &tag) const {
    if (tag == kRegion) {
        return ListBox1;
    }
    if (tag == kProvince) {
        return ListBox2;
    }
    if (tag == kCity) {
        return ListBox3;
    }
    if (tag == kMagic) {
        return ListBox4;
    }
    return nullptr;
}

bool TFrmAdvertMain::Busy() const {
    // True both while a step waits for its reply and while steps are still queued.
    return m_running || !m_steps.isEmpty();
}

void TFrmAdvertMain::Enqueue(const QList<std::function<void()>> &steps) {
    // Each call gets its own operation number, so a failure drops only this call's steps. New
    // steps go behind earlier ones and start at once only when nothing is running.
    const int operation = ++m_lastOperation;
    for (const auto &run : steps) {
        m_steps.enqueue({operation, run});
    }
    if (!m_running) {
        RunNext();
    }
}

void TFrmAdvertMain::RunNext() {
    if (m_steps.isEmpty()) {
        // This is the only place the queue turns idle again.
        m_running = false;
        return;
    }
    const Step step = m_steps.dequeue();
    m_running = true;
    // m_operation records which operation the running step belongs to. Every step must end in
    // StepFinished, through a client reply or directly, or the queue stalls.
    m_operation = step.operation;
    step.run();
}

void TFrmAdvertMain::StepFinished(bool ok, const QString &error) {
    if (!ok) {
        // The rest of this operation is dropped; what is already done stays done.
        QQueue<Step> rest;
        // Example: the queue holds op 3's list step and op 4's list step, and op 3's delete fails.
        // Op 3's list is removed, and op 4's runs next.
        for (const Step &step : std::as_const(m_steps)) {
            if (step.operation != m_operation) {
                rest.enqueue(step);
            }
        }
        m_steps = rest;
        Popup::Error(this, error);
    }
    RunNext();
}

std::function<void()> TFrmAdvertMain::ListStep(const QString &tag, const QString &dir) {
    return [this, tag, dir] {
        // Only one step runs at a time, so FolderTag cannot be overwritten while its request waits
        // for a reply.
        FolderTag = tag;
        NMFTP1->List(dir);
    };
}

std::function<void()> TFrmAdvertMain::UploadStep(const QString &tag, const QString &remotePath) {
    // The local path is taken when the button is clicked, not when the step runs, so editing Edit1
    // while earlier steps run does not change this upload.
    const QString local = Edit1->text();
    return [this, tag, remotePath, local] {
        FolderTag = tag;
        NMFTP1->Upload(local, remotePath);
    };
}

std::function<void()> TFrmAdvertMain::DeleteStep(const QString &tag, const QString &remotePath) {
    return [this, tag, remotePath] {
        FolderTag = tag;
        NMFTP1->Delete(remotePath);
    };
}

void TFrmAdvertMain::NMFTP1Listed(bool ok, const QStringList &names, const QString &error) {
    if (ok) {
        // Every successful listing replaces m_lastListing, whatever its tag. Index deletes depend
        // on their own listing being the last one before their decision step.
        m_lastListing = names;
        if (QListWidget *box = BoxOf(FolderTag)) {
            box->clear();
            box->addItems(names);
        }
    }
    // Called on success and failure alike, so the queue keeps moving.
    StepFinished(ok, error);
}

void TFrmAdvertMain::NMFTP1Uploaded(bool ok, const QString &error) {
    if (ok) {
        Popup::Info(this, QStringLiteral("上传成功!"));
    }
    StepFinished(ok, error);
}

void TFrmAdvertMain::NMFTP1Deleted(bool ok, const QString &error) {
    // Deletes under ppic or cpic are the picture half of an index delete. They show no success
    // message of their own, and the entry delete before them already showed one.
    if (ok && FolderTag != kProvincePictures && FolderTag != kCityPictures) {
        Popup::Info(this, QStringLiteral("删除成功!"));
    }
    StepFinished(ok, error);
}

QString TFrmAdvertMain::SelectedName(QListWidget *box) const {
    QListWidgetItem *item = box->currentItem();
    // Only a current item that is also selected counts. Otherwise the name is empty and the delete
    // buttons do nothing.
    return item && item->isSelected() ? item->text() : QString();
}

void TFrmAdvertMain::Button1Click() {
    const QString chosen = Popup::OpenFile(this, ProgramFolder(),
                                           QStringLiteral("图片文件 (*.jpg *.jpeg *.gif *.bmp *.png);;所有文件 (*)"),
                                           QStringLiteral("选择图片"));
    if (chosen.isEmpty()) {
        return;
    }
    Edit1->setText(chosen);
    // Only the file name becomes the remote name; Edit1 keeps the full path that is sent.
    PictureName = QFileInfo(chosen).fileName();
}

void TFrmAdvertMain::Button2Click() {
    // The login picture is always stored as login.jpg, whatever its local name. No listing
    // follows, since no box shows that folder.
    Enqueue({UploadStep(kLogin, folder(kLogin) + QStringLiteral("/login.jpg"))});
}

void TFrmAdvertMain::Button4Click() {
    // Upload, then relist so the box shows the folder as it now is. If the upload fails, the
    // relisting is dropped.
    Enqueue(
        {UploadStep(kRegion, folder(kRegion) + QLatin1Char('/') + PictureName), ListStep(kRegion, folder(kRegion))});
}

void TFrmAdvertMain::Button3Click() {
    const QString name = SelectedName(ListBox1);
    if (name.isEmpty()) {
        return;
    }
    Enqueue({DeleteStep(kRegion, folder(kRegion) + QLatin1Char('/') + name), ListStep(kRegion, folder(kRegion))});
}

void TFrmAdvertMain::AddIndexed(const QString &tag, const QString &pictureDir, const QString &indexDir,
                                const QString &place) {
    // The picture goes to its picture folder under its own name. Then an index entry named by
    // IndexEntryName(place, PictureName) is uploaded from the same local file into the index
    // folder, and that folder is listed. If the picture upload fails, the entry and the listing
    // are dropped.
    Enqueue({UploadStep(tag, folder(pictureDir) + QLatin1Char('/') + PictureName),
             UploadStep(tag, folder(indexDir) + QLatin1Char('/') + IndexEntryName(place, PictureName)),
             ListStep(tag, folder(indexDir))});
}

void TFrmAdvertMain::DeleteIndexed(const QString &tag, const QString &pictureTag, const QString &pictureDir,
                                   const QString &indexDir, const QString &entry) {
    // The index entry goes first and its picture only when no other entry of the
    // folder, as the server lists it now, still names that picture.
    const QString picture = PictureOfIndexEntry(entry);
    // The first listing fills m_lastListing for the decision step. The entry delete before that
    // step does not change m_lastListing.
    Enqueue({ListStep(tag, folder(indexDir)), DeleteStep(tag, folder(indexDir) + QLatin1Char('/') + entry),
             [this, pictureTag, pictureDir, picture, entry] {
                 // With no picture name, or with another entry still naming it, no FTP request is
                 // made, so the step ends itself through StepFinished. Example: if entries A and B
                 // both name picture X, deleting A keeps X.
                 if (picture.isEmpty() || PictureNamedElsewhere(m_lastListing, entry)) {
                     StepFinished(true, QString());
                     return;
                 }
                 // The picture tag keeps NMFTP1Deleted from showing a second success message.
                 FolderTag = pictureTag;
                 NMFTP1->Delete(folder(pictureDir) + QLatin1Char('/') + picture);
             },
             ListStep(tag, folder(indexDir))});
}

void TFrmAdvertMain::Button6Click() {
    QTreeWidgetItem *node = TreeView1->currentItem();
    // Only a province item with text can get a province entry.
    if (!node || node->parent() || node->text(0).isEmpty()) {
        return;
    }
    AddIndexed(kProvince, kProvincePictures, kProvince, node->text(0));
}

void TFrmAdvertMain::Button12Click() {
    // The place text "all" goes into the entry name in place of a province.
    AddIndexed(kProvince, kProvincePictures, kProvince, QStringLiteral("all"));
}

void TFrmAdvertMain::Button5Click() {
    const QString entry = SelectedName(ListBox2);
    if (entry.isEmpty()) {
        return;
    }
    // kProvincePictures serves as both the tag and the folder name, since tags double as folder
    // names.
    DeleteIndexed(kProvince, kProvincePictures, kProvincePictures, kProvince, entry);
}

void TFrmAdvertMain::Button8Click() {
    QTreeWidgetItem *node = TreeView1->currentItem();
    // Only a city item, one with a parent province, can get a city entry.
    if (!node || !node->parent() || node->text(0).isEmpty()) {
        return;
    }
    AddIndexed(kCity, kCityPictures, kCity, node->text(0));
}

void TFrmAdvertMain::Button13Click() {
    AddIndexed(kCity, kCityPictures, kCity, QStringLiteral("all"));
}

void TFrmAdvertMain::Button7Click() {
    const QString entry = SelectedName(ListBox3);
    if (entry.isEmpty()) {
        return;
    }
    DeleteIndexed(kCity, kCityPictures, kCityPictures, kCity, entry);
}

void TFrmAdvertMain::Button10Click() {
    // The banner folder has no index: the picture is uploaded directly and the folder relisted.
    Enqueue({UploadStep(kMagic, folder(kMagic) + QLatin1Char('/') + PictureName), ListStep(kMagic, folder(kMagic))});
}

void TFrmAdvertMain::Button9Click() {
    const QString name = SelectedName(ListBox4);
    if (name.isEmpty()) {
        return;
    }
    Enqueue({DeleteStep(kMagic, folder(kMagic) + QLatin1Char('/') + name), ListStep(kMagic, folder(kMagic))});
}
