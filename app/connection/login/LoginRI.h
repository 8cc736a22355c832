#pragma once

#include "connection/ConcludeWithKeyTO.h"
#include "connection/EmptyResult.h"
#include "connection/GenericRI.h"
#include "connection/ILoginRI.h"
#include "connection/IdentifyUserTO.h"
#include "connection/Result.h"
#include "connection/TanMethodResponseTO.h"
#include "connection/TwoFactorMethod.h"
#include "connection/User.h"
#include "connection/VerifyM1TO.h"
#include "database/DbInfo.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>

class AppLocations;
class CredentialStore;
class Request;
class SrpClientSteps;
class UserDao;

// Logs a user in with SRP-6a and an optional second factor, and out again.
// One login at a time; all its state is cleared when it ends either way.
class LoginRI : public GenericRI, public ILoginRI
{
    Q_OBJECT
public:
    // The login state the service reports in "loginState"; the names are its texts.
    enum State {
        INVALID = 0,
        INITIAL = 1,
        IDENTIFIED = 2,
        PRE_AUTHENTICATED = 3,
        PRE_AUTHENTICATED_SMS = 4,
        PRE_AUTHENTICATED_2FA = 5,
        PRE_AUTHENTICATED_SELECT_2FA_METHOD = 6,
        LOGGED_IN = 7,
        EXPIRED = 8,
        INHERITANCE_EXECUTED = 9,
        LOCKED = 10
    };
    Q_ENUM(State)

    LoginRI(CredentialStore *credentialStore, UserDao *userDao, AppLocations *appLocations, ISession *session,
            DbInfo deviceInfo, QObject *parent = nullptr);
    ~LoginRI() override;

    void doLogin(QString username, QString password, Callback<Nothing> callback) override;
    void logout(Callback<LogoutTO_v1> callback) override;

    void selectTanMethod(TwoFactorMethod method);
    void setTanCode(QString code);

    // Whether a running login waits for the user's choice of a method (also
    // while it waits for a code, which a new choice may replace), or for a code.
    bool waitsForMethodChoice() const;
    bool waitsForCode() const;

    // An empty text gives INVALID (0), an unknown one -1; the case of the text does not matter.
    static int parseLoginState(const QString &text);

signals:
    void tanRequired(bool userError);
    void twoFactorMethodsChanged(QMap<TwoFactorMethod, TwoFactorMethodState> supported2fa);
    void mobileNumberChanged(QString mobileNumber);
    void smsCodeReferenceChanged(QString reference);
    void photoTanChanged(QString photoTan);
    void iTanChanged(QString iTan);
    // The service refused (or did not answer) the request for a method's
    // challenge; the login goes on and waits for another choice.
    void tanMethodFailed(TwoFactorMethod method, ErrorCode code, QString message);
    void progress(ILoginRI::Step loginStep);

private slots:
    void onCreateSessionResponse(EmptyResult result);
    void onIdentifyUserResponse(Result<IdentifyUserTO> result);
    void onVerifyM1Response(Result<VerifyM1TO> result);
    void onSelectTanMethodResponse(Result<TanMethodResponseTO> result, TwoFactorMethod method);
    void onConcludeResponse(Result<ConcludeWithKeyTO> result);
    void onXsrfTokenRetrieved();

private:
    void createSession();
    void identifyUser();
    void verifyM1();
    void concludeWithKey();
    void requestXsrfToken();
    void failLogin(ErrorCode code, const QString &message);
    void rejectMethod(TwoFactorMethod method, TwoFactorMethod previous, ErrorCode code, const QString &message);
    void finishLogin();
    void resetLogin();
    bool checkServerProof();
    // Saves the next Kestrix value of a login the service has let in; false when
    // this login ended while the credential store was waited for.
    bool storeNextKestrixValue();
    Request *postStep(const QJsonObject &body);
    // Posts one step; handler gets the reply unless this object is gone by then.
    template <typename T, typename Handler>
    void sendStep(const QJsonObject &body, Handler handler);

    UserDao *m_userDao;
    SrpClientSteps *m_srpClient = nullptr;
    AppLocations *m_appLocations;
    CredentialStore *m_credentialStore;
    Callback<Nothing> m_loginCallback;
    QPointer<Request> m_currentRequest;
    DbInfo m_deviceInfo;
    QMap<TwoFactorMethod, TwoFactorMethodState> m_twoFactorMethods;
    QString m_kestrixValue;
    QString m_tanCode;
    User m_user;
    TwoFactorMethod m_selectedMethod = TwoFactorMethod::NONE;

    // What the running login waits for from the user.
    enum class UserWait { Nothing, MethodChoice, Code };
    // Counts login attempts; a reply or a credential-store wait that comes back
    // to another attempt than the one it was started for does nothing.
    quint64 m_attempt = 0;
    bool m_running = false;
    UserWait m_userWait = UserWait::Nothing;
};
