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
    // The test authority's certificate, for other processes to trust.
    QString caCertificatePath() const;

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
    QNetworkAccessManager m_control;
};
