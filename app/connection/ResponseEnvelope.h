#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The JSON object {"status", "message", "data"} in which the service wraps every reply.
class ResponseEnvelope
{
public:
    // Fills the fields from a reply body; on failure errorText says why.
    bool parse(const QByteArray &body);

    int status = 0;       // 200 is stored as 0
    QString message;
    QJsonObject data;
    QString errorText;
};
