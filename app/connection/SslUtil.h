#pragma once

#include <QSslError>
#include <QString>

// Names TLS facts for the log.
class SslUtil
{
public:
    static QString sslLibraryInfo();
    static QString sslErrorName(QSslError::SslError error);
};
