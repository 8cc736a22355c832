/*
 * Stands between the password pages and the remote service: it encrypts passwords with the session
 * key on the way out, decrypts them on the way back and passes results to callbacks. It also puts
 * passwords on the clipboard and takes them off again by timer, at logout or on destruction,
 * provided the content is still its own. ownDigest marks that content and is empty when there is
 * nothing to clear. The lock state and its timeout are kept in QSettings, and requests to the
 * service renew the time stamp the timeout counts from.
 */
#include "passwords/PasswordController.h"

#include "connection/base/AesCbcHelper.h"
#include "connection/ISession.h"
#include "connection/LoginBound.h"
#include "core/KeyDerivation.h"
#include "core/IAppStateSource.h"
#include "passwords/IPasswordRI.h"
#include "passwords/PasswordTO.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QMessageAuthenticationCode>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QtDebug>

#include <exception>

namespace {

// Settings are stored under these names, so renaming one makes the user's saved value fall back to
// the default.
const char *const TimeoutKey = "password/timeoutSeconds";
const char *const LockSecondsKey = "password/lockSeconds";
const char *const LockedKey = "password/locked";
const char *const LastOperationKey = "password/lastOperationTimestamp";
const char *const ShowKey = "app/show_pwd_safe";
const char *const AutoUnlockKey = "app/auto_unlock_pwd_safe";
// Clipboard managers (history tools) skip entries that carry this hint.
const char *const PasswordManagerHint = "x-kde-passwordManagerHint";
// The session key is the login's K without leading zero bytes (about one login
// in 256 gives 31 bytes); the cipher pads it to 32 as the service does.
const int MaxSessionKeyLength = 32;

// A key of 31 or 32 bytes passes; an empty one, as without a session, or one of 33 does not.
// Encryption and decryption both stop here before the cipher is set up.
bool usableSessionKey(const QByteArray &key)
{
    return !key.isEmpty() && key.size() <= MaxSessionKeyLength;
}

} // namespace

// The clock and the URL opener get working defaults in the initializer list, before the body runs;
// setLocked(false) at its end already reads the clock.
PasswordController::PasswordController(ISession *session, IPasswordRI *remote, QObject *parent,
                                       IAppStateSource *appState)
    : QObject(parent)
    , session(session)
    , remote(remote)
    , clearingTimer(new QTimer(this))
    , tooltipTimer(new QTimer(this))
    , clock([]() { return QDateTime::currentSecsSinceEpoch(); })
    , urlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    // Single-shot timers that are restarted on each use, so a second copy or tooltip gets its full
    // time.
    clearingTimer->setSingleShot(true);
    tooltipTimer->setSingleShot(true);
    connect(clearingTimer, &QTimer::timeout, this, &PasswordController::clearClipboardIfOwn);
    connect(tooltipTimer, &QTimer::timeout, this, []() { QToolTip::hideText(); });
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &PasswordController::onClipboardChange);
    if (appState)
        appState->onAppStateChanged(this, [this](AppState state) { applicationStateChanged(state); });
    try {
        // Made once per controller and then kept: with another key the stored ownDigest would no
        // longer match the clipboard.
        digestKey = randomBytes(32);
    } catch (const std::exception &) {
        // Without a random key the digest is still only a digest, kept in memory.
        digestKey = QByteArrayLiteral("password-clipboard");
    }
    // Lifts a lock left in the settings by an earlier run.
    if (isAutoUnlock())
        setLocked(false);
}

// The clearing timer is a child and ends with this object, so a clear that is still pending has to
// happen now.
PasswordController::~PasswordController()
{
    // At quit nothing may leave a password behind on the clipboard.
    clearClipboardIfOwn();
}

void PasswordController::setClock(Clock newClock)
{
    clock = std::move(newClock);
}

void PasswordController::setUrlOpener(UrlOpener opener)
{
    urlOpener = std::move(opener);
}

void PasswordController::setClipboardTimeoutSeconds(int seconds)
{
    QSettings().setValue(TimeoutKey, seconds);
}

// Read again for each copy, so a changed setting applies from the next copy on. Without a stored
// value it is 10 seconds.
int PasswordController::getClipboardTimeoutSeconds() const
{
    return QSettings().value(TimeoutKey, 10).toInt();
}

// Whole minutes, rounded down: 90 seconds give 1 and 59 give 0. Any negative value becomes -1,
// meaning no timeout.
int PasswordController::getLockMinutes() const
{
    const int seconds = QSettings().value(LockSecondsKey, 60).toInt();
    return seconds < 0 ? -1 : seconds / 60;
}

// Anything below one minute is stored as -1, so 0 switches the timeout off too; 5 is stored as 300
// seconds.
void PasswordController::setLockMinutes(int minutes)
{
    QSettings().setValue(LockSecondsKey, minutes < 1 ? -1 : minutes * 60);
}

bool PasswordController::isShowPwdSafe() const
{
    return QSettings().value(ShowKey, true).toBool();
}

void PasswordController::setShowPwdSafe(bool show)
{
    QSettings().setValue(ShowKey, show);
}

bool PasswordController::isAutoUnlock() const
{
    return QSettings().value(AutoUnlockKey, false).toBool();
}

void PasswordController::setAutoUnlock(bool enabled)
{
    QSettings().setValue(AutoUnlockKey, enabled);
}

// Unlocking also renews the time stamp. With the old one, isLockTimeoutExpired could be true again
// at once.
void PasswordController::setLocked(bool locked)
{
    QSettings().setValue(LockedKey, locked);
    if (!locked)
        touchLastOperation();
}

bool PasswordController::isLocked() const
{
    return QSettings().value(LockedKey, false).toBool();
}

// Only answers the question and locks nothing. With 60 seconds and a last operation at 1000, it is
// false at 1060 and true from 1061. A missing stamp counts as 0, which is long expired.
bool PasswordController::isLockTimeoutExpired() const
{
    const qint64 seconds = QSettings().value(LockSecondsKey, 60).toLongLong();
    if (seconds < 0)
        return false;
    const qint64 last = QSettings().value(LastOperationKey, 0).toLongLong();
    // Signed: a clock set back never runs the lock time out.
    return clock() - last > seconds;
}

void PasswordController::touchLastOperation()
{
    // 64-bit seconds, so the stamp keeps working beyond 2038.
    QSettings().setValue(LastOperationKey, clock());
}

// Reports an error from the event loop, after the calling method has returned, so callers need not
// expect the callback during their own call. With this as context, the report is dropped if the
// controller is destroyed first.
template<typename T>
void PasswordController::failLater(const Callback<T> &callback, const QString &message)
{
    QTimer::singleShot(0, this, [callback, message]() { invokeCallbackWithError(callback, EC_LOGIN_USAGE, message); });
}

// The time stamp is renewed when the request is sent, whatever its result: it records use of the
// passwords, not success.
void PasswordController::getPasswords(Callback<EmptyPasswordsTO> callback)
{
    remote->getPasswords(forThisLogin(session, callback));
    touchLastOperation();
}

void PasswordController::getPassword(qint32 id, Callback<SinglePasswordTO> callback)
{
    remote->getPassword(id, forThisLogin(session, callback));
    touchLastOperation();
}

// Encrypts first and fills the record only afterwards, so on false it is untouched and must not be
// sent. The ciphertext travels as hex text.
bool PasswordController::fillEncrypted(const PasswordViewModel &model, PasswordTO *record) const
{
    const auto encrypted = encryptPassword(model.password().toUtf8());
    if (encrypted.first.isEmpty())
        return false;
    record->setTitle(model.title());
    record->setUsername(model.username());
    record->setUrl(model.url());
    record->setComment(model.comment());
    record->setPassword(QString::fromLatin1(encrypted.first.toHex()));
    record->setTransportIv(encrypted.second);
    return true;
}

void PasswordController::createPassword(const PasswordViewModel &model, Callback<EmptyPasswordTO> callback)
{
    PasswordTO record;
    if (!fillEncrypted(model, &record)) {
        // An entry sent without its password would be stored empty.
        failLater(callback, tr("Unable to encrypt the password"));
    } else {
        remote->createPassword(record, forThisLogin(session, callback));
    }
    touchLastOperation();
}

// Like createPassword, but the record carries the id of the entry to change.
void PasswordController::updatePassword(const PasswordViewModel &model, Callback<EmptyPasswordTO> callback)
{
    PasswordTO record;
    record.setId(model.pwdId());
    if (!fillEncrypted(model, &record)) {
        failLater(callback, tr("Unable to encrypt the password"));
    } else {
        remote->updatePassword(record, forThisLogin(session, callback));
    }
    touchLastOperation();
}

void PasswordController::checkBreached(const QString &password, Callback<PasswordIdListTO> callback)
{
    const auto encrypted = encryptPassword(password.toUtf8());
    if (encrypted.first.isEmpty()) {
        failLater(callback, tr("Unable to encrypt the password"));
    } else {
        SinglePasswordTO record;
        record.setPassword(QString::fromLatin1(encrypted.first.toHex()));
        // encryptPassword returns the IV as hex; this record is given the bytes.
        record.setTransportIv(QByteArray::fromHex(encrypted.second));
        remote->checkBreached(record, forThisLogin(session, callback));
    }
    touchLastOperation();
}

void PasswordController::deletePassword(const QString &id, Callback<Nothing> callback)
{
    remote->deletePassword(id, forThisLogin(session, callback));
    touchLastOperation();
}

// Returns the raw ciphertext and the IV in hex, or an empty pair on any failure, so callers test
// the first part. The IV is drawn anew for each call, so the same password encrypts differently
// each time.
QPair<QByteArray, QByteArray> PasswordController::encryptPassword(const QByteArray &plain) const
{
    const QByteArray key = session ? session->sessionKey() : QByteArray();
    if (!usableSessionKey(key))
        return {};
    QByteArray iv;
    try {
        iv = randomBytes(AesCbcHelper::IvLength);
    } catch (const std::exception &e) {
        qWarning("PasswordController::encryptPassword: no random IV: %s", e.what());
        return {};
    }
    QByteArray encrypted;
    if (!AesCbcHelper(key).encrypt(plain, encrypted, iv) || encrypted.isEmpty())
        return {};
    return qMakePair(encrypted, iv.toHex());
}

// Failure and an empty password both give an empty string; only ok tells them apart. It is set to
// false first, so each early return reports failure.
QString PasswordController::decryptPassword(const QString &hexCiphertext, const QByteArray &iv, bool *ok) const
{
    if (ok)
        *ok = false;
    const QByteArray key = session ? session->sessionKey() : QByteArray();
    if (!usableSessionKey(key))
        return QString();
    QString text;
    if (!AesCbcHelper(key).decryptFromHex(hexCiphertext, text, iv))
        return QString();
    if (ok)
        *ok = true;
    return text;
}

// Takes its arguments in the order of PasswordCellDelegate::selected, whose cell text is not
// needed here. It asks the service for the entry, and the reply handler decrypts and copies it. An
// id that is not a number ends here without a request.
void PasswordController::loadPasswordForClipboard(QPoint at, QString pwdId, QString dummyText)
{
    Q_UNUSED(dummyText);
    qDebug("PasswordController::on_passwordSelected: pwdId: '%s'", qPrintable(pwdId));
    bool isNumber = false;
    const qint32 id = pwdId.toInt(&isNumber, 10);
    if (!isNumber)
        return;
    clearingTimer->stop();
    // The reply may come after the controller is gone; the pointer is null then and the result is
    // dropped.
    QPointer<PasswordController> self(this);
    getPassword(id, [self](const Result<SinglePasswordTO> &result) {
        if (self)
            self->on_getSinglePasswordWithClipboardNoSignal(result);
    });
    showRetrievingTooltip(at);
}

void PasswordController::showRetrievingTooltip(const QPoint &at)
{
    // Kept for the reply, which shows its own tooltip at the same place.
    origin = at;
    showTooltip(origin, tr("Retrieving remote password..."));
}

// A failed request and a password that does not decrypt differ only in the log; the user sees the
// same tooltip for both.
void PasswordController::on_getSinglePasswordWithClipboardNoSignal(const Result<SinglePasswordTO> &result)
{
    if (result.isOk()) {
        bool decrypted = false;
        QString text = decryptPassword(result.value().password(), result.value().transportIv(), &decrypted);
        if (decrypted) {
            copyPasswordToClipboard(text, origin);
            text.fill(QLatin1Char(' '));
            return;
        }
        qDebug("PasswordController::on_getSinglePasswordWithClipboardNoSignal: Unable to retrieve single password: "
               "the password does not decrypt");
    } else {
        qDebug("PasswordController::on_getSinglePasswordWithClipboardNoSignal: Unable to retrieve single password: %s",
               qPrintable(result.errorMessage()));
    }
    showTooltip(origin, tr("Failed to retrieve password from server!"));
}

void PasswordController::copyPasswordToClipboard(const QString &text, const QPoint &at)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Set before the clipboard is written: that write can call onClipboardChange, which would
    // compare the new content with the old digest, take it for foreign and forget it.
    ownDigest = digest(text);
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(PasswordManagerHint), QByteArrayLiteral("secret"));
    // The Clipboard mode only: the selection would keep the password for a middle click.
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // Starting a running timer restarts it, so after a second copy the wait begins again; 10
    // seconds are 10000 ms.
    clearingTimer->start(getClipboardTimeoutSeconds() * 1000);
    showTooltip(at, tr("Password copied to clipboard"));
}

void PasswordController::onClipboardChange()
{
    // Our own write may be reported more than once; only content that is no
    // longer ours ends the wait, so another program's text is never cleared.
    if (!ownDigest.isEmpty() && !clipboardHoldsOwn()) {
        clearingTimer->stop();
        ownDigest.clear();
    }
}

// Reached from the timer, the destructor and the logout. ownDigest is emptied at the end, so a
// repeated call does nothing.
void PasswordController::clearClipboardIfOwn()
{
    clearingTimer->stop();
    if (ownDigest.isEmpty())
        return;
    if (clipboardHoldsOwn())
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    ownDigest.clear();
}

void PasswordController::applicationStateChanged(AppState newStatus)
{
    // Logged out, or the application is about to quit.
    if (newStatus == STATE_LOGGED_OUT)
        clearClipboardIfOwn();
}

// Compares digests, so the controller need not keep the copied password to recognize it.
bool PasswordController::clipboardHoldsOwn() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && digest(clipboard->text(QClipboard::Clipboard)) == ownDigest;
}

// A keyed SHA-256 digest (HMAC) of the UTF-8 text; digests from controllers with different keys
// cannot be compared.
QByteArray PasswordController::digest(const QString &text) const
{
    return QMessageAuthenticationCode::hash(text.toUtf8(), digestKey, QCryptographicHash::Sha256);
}

// Sets no digest and starts no timer, so the name stays on the clipboard. If it replaces a copied
// password, onClipboardChange ends that password's wait.
void PasswordController::copyUsernameToClipboard(QPoint at, QString pwdId, QString username)
{
    Q_UNUSED(pwdId);
    QGuiApplication::clipboard()->setText(username, QClipboard::Clipboard);
    showTooltip(at, tr("Copied to clipboard"));
}

void PasswordController::openUrlInBrowser(QPoint at, QString pwdId, QString url)
{
    Q_UNUSED(pwdId);
    showTooltip(at, tr("Opening Web Address in browser"));
    openUrl(url);
}

void PasswordController::openUrl(const QString &text)
{
    // A bare host name gets the http scheme and passes the check below, while a file path becomes
    // a file address and is refused. Text that gives no valid URL has an empty scheme and is
    // refused as well.
    const QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    // Entry data must not decide what the desktop runs: web addresses only.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qWarning("PasswordController::openUrl: not opened, not a web address (scheme '%s')", qPrintable(scheme));
        return;
    }
    urlOpener(url);
}

void PasswordController::showTooltip(const QPoint &at, const QString &text)
{
    QToolTip::showText(at, text);
    // All tooltips share this timer, so a new one gets its full 1.5 seconds even if an earlier one
    // was about to be hidden.
    tooltipTimer->start(1500);
}
