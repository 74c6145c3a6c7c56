#include "widgets/digits_only.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// A validator sees every edit of a line edit, whichever way the text arrives.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override {
        return DigitsOnly::Accepts(input) ? Acceptable : Invalid;
    }
};

} // namespace

namespace DigitsOnly {

void Install(QLineEdit *edit) {
    edit->setValidator(new DigitsValidator(edit));
}

bool Accepts(const QString &text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

} // namespace DigitsOnly
