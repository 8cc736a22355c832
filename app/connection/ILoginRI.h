#pragma once

#include "connection/Callback.h"
#include "connection/LogoutTO_v1.h"
#include "connection/Nothing.h"

#include <QMetaType>
#include <QString>

// What the login controller calls to log in and out.
class ILoginRI
{
public:
    // Progress of a login, as the login view shows it. Signals carry it from
    // other modules: any int is a value of the type, and readers check it.
    enum Step : int {
        CONTACTING_SERVER = 0,
        PREPARE_LOGIN = 1,
        LOGGING_IN = 2,
        LOGIN_SUCCESSFUL = 3,
        CALCULATING_KEYS = 4,
        LOADING_ACCOUNT_DATA = 5,
        CHECKING_NOTIFICATIONS = 6,
        LOADING_PASSWORDS = 7,
        AUTHENTICATING = 8,
        AUTHENTICATING_2FA = 9,
        AUTHENTICATING_MTAN = 10,
        AUTHENTICATING_KESTRIX_INITIAL = 11,
        AUTHENTICATING_KESTRIX = 12,
        INITIALIZING_MOBILE_DEVICE = 13,
        VERIFYING_PROOF = 14,
        SIGN_UP = 15,
        ESTABLISHING_SECURE_CONNECTION = 16,
        SIGNED_UP = 17,
        TWO_FACTOR_OFF = 18,
        LOGGING_OUT = 19,
        LOGGED_OUT = 20,
        FAILED_K = 21,
        FAILED_M1 = 22,
        FAILED_PUB_A = 23,
        FAILED_USERKEY = 24,
        FAILED_XSRF = 25,
        INVALID_TAN = 26,
        INVALID_KESTRIX_VALUE = 27
    };

    virtual void doLogin(QString username, QString password, Callback<Nothing> callback) = 0;
    virtual void logout(Callback<LogoutTO_v1> callback) = 0;

protected:
    ~ILoginRI() = default;
};

Q_DECLARE_METATYPE(ILoginRI::Step)
