#include "widgets/chinese_qt.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

} // namespace

void UseChineseForQt() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *app = QCoreApplication::instance();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *qtTexts = new QTranslator(app);
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        QCoreApplication::installTranslator(qtTexts);
    }
    QCoreApplication::installTranslator(new MissingQtTexts(app));
}
