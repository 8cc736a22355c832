#pragma once

#include "passwords/OverlayWidget.h"

class IPasswordHashCheck;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;

// Covers the locked password list: "Enter your password to unlock" over a
// masked field. The right password fades it out and emits unlocked; a wrong
// one shakes the field.
class LockedOverlay : public OverlayWidget
{
    Q_OBJECT

public:
    // check: the in-memory comparison with the login password; without one
    // nothing unlocks.
    LockedOverlay(QWidget *parent, IPasswordHashCheck *check);

    void fadeIn();
    void showImmediately();

signals:
    void unlocked();

private slots:
    void tryUnlock();
    void fadeOut();
    void fitToParent();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *messageLabel;
    QLineEdit *passwordEdit;
    QGraphicsOpacityEffect *opacityEffect;
    IPasswordHashCheck *check;
};
