#pragma once

#include <QJsonObject>
#include <QString>

// One account of the credential document: server id, account name, and the
// enciphered password and second-factor value.
class UclEntry
{
public:
    UclEntry() = default;
    UclEntry(const QString &server, const QString &name, const QString &pw, const QString &kestrix);

    // Fields are assigned only when every key was read.
    bool fromJsonObject(const QJsonObject &object);
    QJsonObject toJsonObject() const;
    bool isValid() const;

    QString server;
    QString name;
    QString pw;
    QString kestrix;
    QString errorString;
};
