#pragma once

#include "connection/CipherCalculator.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

// Decrypts the body of a download as it arrives into a temporary file beside
// the destination. Destroyed without a successful rename(), it removes that file.
class DownloadFile : public QObject
{
    Q_OBJECT
public:
    DownloadFile(const QString &pathTemplate, const QByteArray &key);
    ~DownloadFile() override;

    // ivHex: the 32 hex digits of the transfer header.
    bool open(const QByteArray &ivHex);
    bool update(const QByteArray &encrypted);
    // False on wrong padding, a partial block or a short write.
    bool finish();
    bool isOpen() const;
    qint64 size() const;
    bool rename(const QString &destination);

private:
    bool writeOut(const char *where);

    QString path;
    QByteArray key;
    CipherCalculator cipher;
    bool opened = false;
    QFile file;
    bool keep = false;
    bool created = false;
};
