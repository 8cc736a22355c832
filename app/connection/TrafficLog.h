#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

// Debug output of the "net.traffic" category: enabled only by the traffic switch of the log.
Q_DECLARE_LOGGING_CATEGORY(requestTrafficCategory)

// Header lines for the traffic log, with cookie and anti-forgery values masked.
QStringList requestHeaderLines(const QNetworkRequest &request);
QStringList replyHeaderLines(QNetworkReply *reply);

// The enumerator name of a reply error, "undefined[<n>]" when it has none.
QString networkErrorName(QNetworkReply::NetworkError error);

// Replaces the values of the login's SRP values, keys, codes and password payloads in a
// JSON text by a mask, so that the traffic log never holds them in clear.
QByteArray maskSecretsInJson(const QByteArray &json);

// The text that stands in for a masked value.
QString trafficMask();
