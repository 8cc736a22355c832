#pragma once

#include <QFrame>

// The password list page as the main page sees it.
class IPasswordsView : public QFrame
{
    Q_OBJECT
public:
    using QFrame::QFrame;
    ~IPasswordsView() override = default;

public slots:
    virtual void requestPasswords() = 0;
    virtual void addNewPassword() = 0;
};
