#include "passwords/PasswordRI.h"

#include "connection/Request.h"
#include "core/AppLocations.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QtDebug>

namespace {

// Only a decimal integer may name the resource: an id from the service or
// from a stored entry must not be able to change which path is addressed.
bool isDecimalId(const QString &id)
{
    static const QRegularExpression decimal(QStringLiteral("\\A-?[0-9]+\\z"));
    return decimal.match(id).hasMatch();
}

template<typename T>
void refuse(QObject *context, const Callback<T> &callback, const QString &id)
{
    qWarning("PasswordRI: refused to send a request for id '%s': not a decimal integer", qPrintable(id));
    QTimer::singleShot(0, context, [callback]() {
        invokeCallbackWithError(callback, EC_INVALID_URL, QStringLiteral("Invalid password id"));
    });
}

} // namespace

PasswordRI::PasswordRI(AppLocations *appLocations, ISession *session, QObject *parent)
    : GenericRI(session, parent)
    , appLocations(appLocations)
{
}

QString PasswordRI::basePath() const
{
    if (appLocations && appLocations->apiVersion == 1)
        return QStringLiteral("/rest/loggedin/2/passwords");
    return QStringLiteral("/api/sync/1/passwords");
}

void PasswordRI::getPasswords(Callback<EmptyPasswordsTO> callback)
{
    Request::get(basePath())->sendWithCallback<EmptyPasswordsTO>(m_session, callback);
}

void PasswordRI::getPassword(qint32 id, Callback<SinglePasswordTO> callback)
{
    Request::get(basePath() + QLatin1Char('/') + QString::number(id))
        ->sendWithCallback<SinglePasswordTO>(m_session, callback);
}

void PasswordRI::createPassword(PasswordTO record, Callback<EmptyPasswordTO> callback)
{
    Request::postJson(basePath(), record.toTransportJson())->sendWithCallback<EmptyPasswordTO>(m_session, callback);
}

void PasswordRI::checkBreached(SinglePasswordTO record, Callback<PasswordIdListTO> callback)
{
    QJsonObject body;
    body.insert(QStringLiteral("password"), record.password());
    body.insert(QStringLiteral("transportIv"), QString::fromLatin1(record.transportIv().toHex()));
    Request::postJson(basePath() + QStringLiteral("/breached"), QJsonDocument(body))
        ->sendWithCallback<PasswordIdListTO>(m_session, callback);
}

void PasswordRI::deletePassword(QString id, Callback<Nothing> callback)
{
    const QString trimmed = id.trimmed();
    if (!isDecimalId(trimmed))
        return refuse(this, callback, id);
    Request::deleteResource(basePath() + QLatin1Char('/') + trimmed)->sendWithCallback<Nothing>(m_session, callback);
}

void PasswordRI::updatePassword(PasswordTO record, Callback<EmptyPasswordTO> callback)
{
    if (!isDecimalId(record.id()))
        return refuse(this, callback, record.id());
    Request::putJson(basePath() + QLatin1Char('/') + record.id(), record.toTransportJson())
        ->sendWithCallback<EmptyPasswordTO>(m_session, callback);
}
