#pragma once

#include "passwords/OverlayWidget.h"

#include <functional>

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
    using PasswordCheck = std::function<bool(const QString &)>;

    // check: the in-memory comparison with the login password; none means
    // the application object's.
    explicit LockedOverlay(QWidget *parent, PasswordCheck check = PasswordCheck());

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
    PasswordCheck check;
};
