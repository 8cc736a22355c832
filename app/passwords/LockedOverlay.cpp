/*
 * Lays a password prompt over its parent and removes itself once unlocked. It starts fully
 * transparent, and fadeIn or showImmediately brings it up. Return runs tryUnlock, which leads
 * either to fadeOut or to the shake. One opacity effect covers the overlay with its children, and
 * fitToParent places them again after each resize.
 */
#include "passwords/LockedOverlay.h"

#include "core/IPasswordHashCheck.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOption>

LockedOverlay::LockedOverlay(QWidget *parent, IPasswordHashCheck *check)
    : OverlayWidget(parent)
    , check(check)
{
    // The base class follows only later resizes of the parent, so the first size is taken here.
    if (parent)
        resize(parent->size());
    opacityEffect = new QGraphicsOpacityEffect(this);
    opacityEffect->setOpacity(0.0);
    setGraphicsEffect(opacityEffect);
    messageLabel = new QLabel(tr("Enter your password to unlock"), this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setAlignment(Qt::AlignCenter);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setAlignment(Qt::AlignCenter);
    connect(passwordEdit, &QLineEdit::returnPressed, this, &LockedOverlay::tryUnlock);
}

void LockedOverlay::fitToParent()
{
    // In an overlay of 800 by 600 the field starts at 302, 400 and the label 30 pixels higher, at
    // 370.
    const int x = width() / 2 - 98;
    const int y = height() * 2 / 3;
    messageLabel->setGeometry(x, y - 30, 240, 25);
    passwordEdit->setGeometry(x, y, 240, 25);
    if (parentWidget() && parentWidget()->isVisible())
        passwordEdit->setFocus();
}

void LockedOverlay::fadeIn()
{
    fitToParent();
    show();
    auto *animation = new QPropertyAnimation(opacityEffect, "opacity", this);
    animation->setDuration(500);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LockedOverlay::showImmediately()
{
    fitToParent();
    opacityEffect->setOpacity(1.0);
    show();
}

void LockedOverlay::tryUnlock()
{
    if (check && check->checkPasswordHash(passwordEdit->text())) {
        fadeOut();
        return;
    }
    // Return is ignored during the shake (4 rounds of 130 ms, 520 ms in all); a second one would
    // read the displaced geometry as the resting place.
    passwordEdit->blockSignals(true);
    const QRect place = passwordEdit->geometry();
    auto *shake = new QPropertyAnimation(passwordEdit, "geometry", this);
    shake->setDuration(130);
    shake->setLoopCount(4);
    shake->setStartValue(place.translated(25, 0));
    shake->setEndValue(place.translated(-25, 0));
    connect(shake, &QPropertyAnimation::finished, this, [this]() {
        // The animation ends with the field 25 pixels to the left, so it is put back.
        fitToParent();
        passwordEdit->blockSignals(false);
        passwordEdit->selectAll();
    });
    shake->start(QAbstractAnimation::DeleteWhenStopped);
}

void LockedOverlay::fadeOut()
{
    passwordEdit->clearFocus();
    // The typed password leaves the field when the fade starts, not when it ends.
    passwordEdit->clear();
    auto *animation = new QPropertyAnimation(opacityEffect, "opacity", this);
    animation->setDuration(700);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    // unlocked comes only after the 700 ms fade. deleteLater is used because this runs inside a
    // signal of the animation, a child of the overlay.
    connect(animation, &QPropertyAnimation::finished, this, [this]() {
        emit unlocked();
        hide();
        deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LockedOverlay::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass must draw this itself for a style sheet background to show.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void LockedOverlay::resizeEvent(QResizeEvent *event)
{
    OverlayWidget::resizeEvent(event);
    fitToParent();
}
