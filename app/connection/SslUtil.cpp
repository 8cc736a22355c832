/*
 * Builds two texts for the log without keeping state: a line describing the OpenSSL library in
 * use, and the name of a Qt SSL error. The error name comes from a table, with fallback texts for
 * values outside it.
 */
#include "connection/SslUtil.h"

#include <openssl/crypto.h>

QString SslUtil::sslLibraryInfo()
{
    // Fill all five in one pass so that a '%' inside a library text is not re-expanded.
    return QStringLiteral("%1 [%2;%3;%4;%5]")
        .arg(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)),
             QString::fromLatin1(OpenSSL_version(OPENSSL_BUILT_ON)),
             QString::fromLatin1(OpenSSL_version(OPENSSL_PLATFORM)),
             QString::fromLatin1(OpenSSL_version(OPENSSL_DIR)),
             QString::fromLatin1(OpenSSL_version(OPENSSL_CFLAGS)));
}

QString SslUtil::sslErrorName(QSslError::SslError error)
{
    // The position in this table is the numeric value of the error, so entries must not be
    // reordered or left out: 6 gives CertificateExpired and 22 gives HostNameMismatch.
    static const char *const names[] = {
        "NoError",
        "UnableToGetIssuerCertificate",
        "UnableToDecryptCertificateSignature",
        "UnableToDecodeIssuerPublicKey",
        "CertificateSignatureFailed",
        "CertificateNotYetValid",
        "CertificateExpired",
        "InvalidNotBeforeField",
        "InvalidNotAfterField",
        "SelfSignedCertificate",
        "SelfSignedCertificateInChain",
        "UnableToGetLocalIssuerCertificate",
        "UnableToVerifyFirstCertificate",
        "CertificateRevoked",
        "InvalidCaCertificate",
        "PathLengthExceeded",
        "InvalidPurpose",
        "CertificateUntrusted",
        "CertificateRejected",
        "SubjectIssuerMismatch",
        "AuthorityIssuerSerialNumberMismatch",
        "NoPeerCertificate",
        "HostNameMismatch",
        "NoSslSupport",
        "CertificateBlacklisted",
    };
    const int value = static_cast<int>(error);
    // UnspecifiedError is -1 in Qt and cannot index the table, so it is handled apart.
    if (value == -1)
        return QStringLiteral("UnspecifiedError");
    // The bound follows the table's length. With 25 names, 24 is the last value found here, and 25
    // gives "Unknown(25)".
    if (value >= 0 && value < static_cast<int>(sizeof(names) / sizeof(names[0])))
        return QString::fromLatin1(names[value]);
    return QStringLiteral("Unknown(%1)").arg(value);
}
