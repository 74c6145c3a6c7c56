#include "widgets/chinese_qt.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>

namespace {

// Texts of Qt's file dialogs that qtbase_zh_CN does not translate.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *, int) const override {
        static const QHash<QByteArray, QString> kTypes{
            {"Drive", QStringLiteral("驱动器")},     {"File", QStringLiteral("文件")},
            {"%1 File", QStringLiteral("%1 文件")},  {"Folder", QStringLiteral("文件夹")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"Alias", QStringLiteral("替身")},
            {"Unknown", QStringLiteral("未知")},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            return kTypes.value(QByteArray(sourceText));
        }
        return {};
    }
    bool isEmpty() const override { return false; }
};

// The file dialog's view of its files with the modification dates and file sizes written
// in the program's locale. Qt's file system model writes both in the machine's locale
// (QLocale::system(), which follows LANG and LC_ALL), not in the default locale the
// program sets, so an English machine would show "12 Dec 2024" in a Chinese dialog.
class LocalDatesAndSizes : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    enum Column { Name, Size, Type, Modified };
    QVariant data(const QModelIndex &index, int role) const override {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && (index.column() == Size || index.column() == Modified)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == Modified) {
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            }
            if (!files->isDir(source)) {
                return QLocale().formattedDataSize(files->size(source));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void UseChineseFileDialog(QFileDialog *dialog) {
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new LocalDatesAndSizes(dialog));
    // Size, type and date show whole; the name takes the rest of the width.
    if (auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(LocalDatesAndSizes::Name, QHeaderView::Stretch);
        for (int column : {LocalDatesAndSizes::Size, LocalDatesAndSizes::Type, LocalDatesAndSizes::Modified}) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    dialog->resize(dialog->size().expandedTo(QSize(720, 440)));
}

void UseChineseForQt() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *app = QCoreApplication::instance();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt's widgets and dialogs, and the web views' context menus and error pages.
    for (const char *catalog : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
        auto *qtTexts = new QTranslator(app);
        if (qtTexts->load(QLatin1String(catalog), folder)) {
            QCoreApplication::installTranslator(qtTexts);
        } else {
            delete qtTexts;
        }
    }
    QCoreApplication::installTranslator(new MissingQtTexts(app));
}
