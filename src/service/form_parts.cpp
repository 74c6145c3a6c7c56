/*
 * Builds the captions, edit boxes and domain lists the service dialogs share, and checks typed
 * fields for commas before a command is sent.
 */
#include "service/form_parts.h"

#include "service/email_domains.h"
#include "widgets/prompter.h"
#include "widgets/skin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace FormParts {

void SetFontColour(QLabel *label, const QColor &colour) {
    QPalette pal = label->palette();
    // WindowText is the palette role a QLabel paints its text with, and FontColour reads the same
    // role back.
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

QColor FontColour(const QLabel *label) {
    return label->palette().color(QPalette::WindowText);
}

QLabel *Text(QWidget *parent, const QString &name, const QString &text, const QRect &geometry, const QColor &colour) {
    QLabel *label = MakeLabel(parent, name, text, geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetFontColour(label, colour);
    return label;
}

QLineEdit *Edit(QWidget *parent, const QString &name, const QRect &geometry, bool password) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    return edit;
}

QComboBox *EmailBox(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    FillEmailDomains(box);
    return box;
}

bool RefuseCommas(QWidget *parent, std::initializer_list<TypedField> fields) {
    // Fields are checked in the order given; the first one holding a comma gets the only message,
    // and later fields are not looked at.
    for (const TypedField &field : fields) {
        if (field.text.contains(QLatin1Char(','))) {
            Popup::Info(parent, field.caption + QStringLiteral("不能含有逗号\",\"!"));
            return false;
        }
    }
    return true;
}

} // namespace FormParts
