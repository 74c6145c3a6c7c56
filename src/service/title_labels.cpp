/*
 * Makes the title labels LabReg, Label7 and LabLogin act like links: each gets a hand cursor and
 * turns red while the mouse is over it and white again when it leaves. Label7 is looked up among
 * the direct children of LabReg's parent, and hovering over it colours LabReg instead. Releasing
 * the mouse on Label7 opens the register dialog through ctx.ShowRegister. InstallLoginHooks sets
 * both hooks and creates the filter, which ctx owns as its parent.
 */
#include "service/title_labels.h"

#include "common/prompter.h"
#include "service/frm_login.h"
#include "service/frm_reg.h"
#include "shell/main_context.h"

#include <QEvent>
#include <QLabel>

namespace {
void paint(QLabel *label, bool over) {
    if (label) {
        label->setStyleSheet(over ? QStringLiteral("color: red;") : QStringLiteral("color: white;"));
    }
}
} // namespace

TitleLabels::TitleLabels(MainContext &ctx) : QObject(&ctx), m_ctx(ctx) {
    LabReg = ctx.LabReg;
    LabLogin = ctx.LabLogin;
    // Without LabReg or its parent, Label7 is not looked up.
    if (LabReg && LabReg->parentWidget()) {
        Label7 = LabReg->parentWidget()->findChild<QLabel *>(QStringLiteral("Label7"), Qt::FindDirectChildrenOnly);
    }
    for (QLabel *label : {LabReg, Label7, LabLogin}) {
        if (label) {
            label->setCursor(Qt::PointingHandCursor);
            label->installEventFilter(this);
        }
    }
}

bool TitleLabels::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const bool over = type == QEvent::Enter;
        if (watched == LabLogin) {
            paint(LabLogin, over);
        } else if (watched == LabReg || watched == Label7) {
            paint(LabReg, over);
        }
    } else if (type == QEvent::MouseButtonRelease && watched == Label7 && m_ctx.ShowRegister) {
        // The frame handles clicks on LabReg and LabLogin; the separator is ours.
        m_ctx.ShowRegister();
    }
    // Events are never consumed here, so the labels still get their own clicks.
    return QObject::eventFilter(watched, event);
}

void InstallLoginHooks(MainContext &ctx, TFrmLogin *login, TFrmReg *reg) {
    ctx.ShowLogin = [&ctx, login] {
        // Login is offered only while no one is logged in.
        if (!ctx.session.LoggedIn) {
            Popup::Exec(login);
        }
    };
    ctx.ShowRegister = [reg] { Popup::Exec(reg); };
    new TitleLabels(ctx);
}
