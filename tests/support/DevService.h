#pragma once

// Starts the local stand-in service for one test process: its own data folder and
// accounts file, a free port, and the test CA added to the default TLS configuration
// (so every session made afterwards trusts it). The service ends with the object.

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class DevService
{
public:
    DevService();
    ~DevService();

    // accountsJson: the accounts file, {"accounts": [...]}. Files the service should
    // find at its start may be written into dataDir() before.
    bool start(const QByteArray &accountsJson);
    // Before start(): the service shows this certificate instead of the one
    // the test authority signed (a fake server's). The control calls of the
    // test trust it; nothing else in the process does.
    void useCertificate(const QString &certificateFile, const QString &keyFile);
    // A new key and a certificate for 127.0.0.1 that signs itself, written
    // into the folder as selfsigned.pem and selfsigned.key.
    static bool makeSelfSignedCertificate(const QString &folder, QString *certificateFile, QString *keyFile);
    // The test authority's certificate, for other processes to trust.
    QString caCertificatePath() const;
    // The certificate (for 127.0.0.1 and localhost) and key the service shows,
    // signed by the test authority: for other test servers.
    static QString serverCertificatePath();
    static QString serverKeyPath();

    // Adds the test CA to the default TLS configuration: for a process that
    // talks to a service another process started.
    static void trustTestCa();

    QString url() const { return m_url; }
    QString error() const { return m_error; }
    QString dataDir() const;

    // One call of the control interface; the answer's JSON object.
    QJsonObject control(const QString &path, const QJsonObject &body = QJsonObject(), bool post = true);
    // A team safe that alice may read and change, made on the service.
    void addTeamSafe(const QString &id, const QString &name);
    // The endpoints of the service's request log, in order.
    QStringList requestedEndpoints();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_url;
    QString m_error;
    QString m_certificateFile;
    QString m_keyFile;
    QNetworkAccessManager m_control;
};
