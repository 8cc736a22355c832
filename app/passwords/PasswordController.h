#pragma once

#include <QObject>

// The password safe's controller (reduced form): the switch that offers it.
class PasswordController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isShowPwdSafe() const;
    void setShowPwdSafe(bool show);
};
