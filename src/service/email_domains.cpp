/*
 * Supplies the fixed list of mail providers and puts it into combo boxes, where a domain is chosen
 * by exact text match.
 */
#include "service/email_domains.h"

#include <QComboBox>

QStringList EmailDomains() {
    return {QStringLiteral("163.com"),   QStringLiteral("126.com"),     QStringLiteral("yeah.net"),
            QStringLiteral("qq.com"),    QStringLiteral("foxmail.com"), QStringLiteral("sina.com"),
            QStringLiteral("sina.cn"),   QStringLiteral("sohu.com"),    QStringLiteral("139.com"),
            QStringLiteral("189.cn"),    QStringLiteral("wo.cn"),       QStringLiteral("aliyun.com"),
            QStringLiteral("gmail.com"), QStringLiteral("hotmail.com"), QStringLiteral("outlook.com")};
}

void FillEmailDomains(QComboBox *box) {
    box->setEditable(false);
    // Appends to what the box already holds, so filling one box twice lists each domain twice.
    box->addItems(EmailDomains());
    // Index -1 leaves currentText empty until the user picks a domain.
    box->setCurrentIndex(-1);
}

bool SelectEmailDomain(QComboBox *box, const QString &domain) {
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == domain) {
            box->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}
