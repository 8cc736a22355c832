#pragma once

// Helpers shared by the password tests: waiting for one callback, the
// stand-in's request log.

#include "DevService.h"

#include "connection/Callback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

// Runs call and waits for its callback; calls counts how often it ran.
template<typename T>
Result<T> waitFor(std::function<void(Callback<T>)> call, int *calls = nullptr)
{
    int count = 0;
    Result<T> outcome;
    call([&](const Result<T> &r) {
        outcome = r;
        ++count;
    });
    QElapsedTimer t;
    t.start();
    while (count == 0 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A second answer would come soon after the first.
    t.restart();
    while (t.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (calls)
        *calls = count;
    return outcome;
}

inline QJsonArray requestLog(DevService &service)
{
    return service.control(QStringLiteral("/__control/requests"), QJsonObject(), false)
        .value(QStringLiteral("requests"))
        .toArray();
}

inline QJsonObject lastRequest(DevService &service, const QString &endpoint)
{
    const QJsonArray log = requestLog(service);
    for (int i = log.size() - 1; i >= 0; --i) {
        if (log.at(i).toObject().value(QStringLiteral("endpoint")).toString() == endpoint)
            return log.at(i).toObject();
    }
    return QJsonObject();
}

// The clear entries the stand-in keeps for alice.
inline QJsonArray storedEntries(DevService &service)
{
    return service.control(QStringLiteral("/__control/passwords"), QJsonObject(), false)
        .value(QStringLiteral("entries"))
        .toObject()
        .value(QStringLiteral("alice"))
        .toArray();
}

inline bool startAlice(DevService &service)
{
    return service.start(R"({"accounts":[{"username":"alice","password":"secret"}]})");
}
