#pragma once

#include <QFrame>

// The password list page as the main window places it.
class IPasswordsView : public QFrame
{
    Q_OBJECT

public:
    using QFrame::QFrame;

public slots:
    virtual void requestPasswords() = 0;
    virtual void addNewPassword() = 0;
};
