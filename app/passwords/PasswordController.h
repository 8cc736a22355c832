#pragma once

#include "core/AppState.h"

#include "connection/Callback.h"
#include "connection/EmptyPasswordTO.h"
#include "connection/EmptyPasswordsTO.h"
#include "connection/Nothing.h"
#include "connection/PasswordIdListTO.h"
#include "passwords/PasswordViewModel.h"
#include "passwords/SinglePasswordTO.h"

#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QString>

#include <functional>

class IPasswordRI;
class PasswordTO;
class IAppStateSource;
class ISession;
class QTimer;
class QUrl;

// The one way from the password views to the service and the desktop: the
// safe's settings, the remote operations with their transport encryption,
// the lock state, the clipboard with its timed clearing, tooltips and links.
class PasswordController : public QObject
{
    Q_OBJECT

public:
    // Seconds since 1970 (UTC); injected so tests decide what "now" is.
    using Clock = std::function<qint64()>;
    using UrlOpener = std::function<bool(const QUrl &)>;

    // appState: whose logout or quit clears a password left on the clipboard;
    // none follows nothing.
    PasswordController(ISession *session, IPasswordRI *remote, QObject *parent = nullptr,
                       IAppStateSource *appState = nullptr);
    ~PasswordController() override;

    void setClock(Clock clock);
    void setUrlOpener(UrlOpener opener);

    void setClipboardTimeoutSeconds(int seconds);
    int getClipboardTimeoutSeconds() const;
    int getLockMinutes() const;
    void setLockMinutes(int minutes);
    bool isShowPwdSafe() const;
    void setShowPwdSafe(bool show);
    bool isAutoUnlock() const;

    void setLocked(bool locked);
    bool isLocked() const;
    bool isLockTimeoutExpired() const;
    void touchLastOperation();

    void getPasswords(Callback<EmptyPasswordsTO> callback);
    void getPassword(qint32 id, Callback<SinglePasswordTO> callback);
    void createPassword(const PasswordViewModel &model, Callback<EmptyPasswordTO> callback);
    void updatePassword(const PasswordViewModel &model, Callback<EmptyPasswordTO> callback);
    void checkBreached(const QString &password, Callback<PasswordIdListTO> callback);
    void deletePassword(const QString &id, Callback<Nothing> callback);

    // (ciphertext, IV as 32 lower-case hex characters); both empty on failure
    // (no 32-byte session key, a failing random source, a cipher error).
    Q_REQUIRED_RESULT QPair<QByteArray, QByteArray> encryptPassword(const QByteArray &plain) const;
    // The clear text; ok tells a failure from an empty password.
    QString decryptPassword(const QString &hexCiphertext, const QByteArray &iv, bool *ok = nullptr) const;

    void copyPasswordToClipboard(const QString &text, const QPoint &origin);
    void showTooltip(const QPoint &origin, const QString &text);
    void openUrl(const QString &text);

    // Empties the clipboard when it still holds the password copied last;
    // anything another program put there stays.
    void clearClipboardIfOwn();

public slots:
    void loadPasswordForClipboard(QPoint origin, QString pwdId, QString dummyText);
    void copyUsernameToClipboard(QPoint origin, QString pwdId, QString username);
    void openUrlInBrowser(QPoint origin, QString pwdId, QString url);
    void setAutoUnlock(bool enabled);

private slots:
    void onClipboardChange();

private:
    void applicationStateChanged(AppState newStatus);
    void on_getSinglePasswordWithClipboardNoSignal(const Result<SinglePasswordTO> &result);
    void showRetrievingTooltip(const QPoint &origin);
    QByteArray digest(const QString &text) const;
    bool clipboardHoldsOwn() const;
    // Fills the entry's fields and its encrypted password; false when encryption failed.
    bool fillEncrypted(const PasswordViewModel &model, PasswordTO *record) const;
    template<typename T>
    void failLater(const Callback<T> &callback, const QString &message);

    ISession *session;
    IPasswordRI *remote;
    QTimer *clearingTimer;
    QTimer *tooltipTimer;
    QPoint origin;
    Clock clock;
    UrlOpener urlOpener;
    // Keyed digest of the password copied last: enough to recognise it on the
    // clipboard without keeping the password itself.
    QByteArray digestKey;
    QByteArray ownDigest;
};
