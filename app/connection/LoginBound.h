#pragma once

#include "connection/Callback.h"
#include "connection/ISession.h"

#include <QPointer>

// Binds a callback to the login under which its request is made: an answer
// that comes after that login has ended reaches nobody, so nothing of it is
// shown to, or stored for, whoever is logged in by then.
template<typename T>
Callback<T> forThisLogin(ISession *session, Callback<T> callback)
{
    if (!session)
        return callback;
    QPointer<ISession> guard(session);
    const quint64 generation = session->loginGeneration();
    return [guard, generation, callback](const Result<T> &result) {
        if (!guard || guard->loginGeneration() != generation) {
            qInfo("An answer for a login that has ended is dropped");
            return;
        }
        if (callback)
            callback(result);
    };
}
