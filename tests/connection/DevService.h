/*
 * Runs a Node process as the HTTPS service for a test and talks to it. start() writes the accounts
 * into a temporary folder, launches the process and waits for the line on its standard output that
 * names the address; url() and control() build on that address, so they are of use only after
 * start() has returned true. On failure error() holds the reason. The destructor ends the process
 * through its standard input.
 */
#pragma once

// Starts the local stand-in service for one test process: its own certificates,
// data folder and accounts file, a free port, and the test CA added to the default
// TLS configuration (so every session made afterwards trusts it).

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#if !defined(DEVSERVICE_NODE) || !defined(DEVSERVICE_SERVER_JS) || !defined(DEVSERVICE_CERT_DIR)
#error "register the test through the stand-in's CMake include"
#endif

class DevService
{
public:
    // accountsJson: the accounts file, {"accounts": [...]}.
    bool start(const QByteArray &accountsJson)
    {
        const QString certs = QStringLiteral(DEVSERVICE_CERT_DIR);
        const QString data = m_dir.path() + QStringLiteral("/data");
        QDir().mkpath(data);
        const QString accounts = m_dir.path() + QStringLiteral("/accounts.json");
        QFile file(accounts);
        if (!file.open(QIODevice::WriteOnly) || file.write(accountsJson) != accountsJson.size()) {
            m_error = QStringLiteral("cannot write accounts");
            return false;
        }
        // Closing flushes Qt's write buffer, so the whole file is on disk before node opens it.
        file.close();

        m_process.setProgram(QStringLiteral(DEVSERVICE_NODE));
        // Port 0 leaves the choice to the system; the real port is read from the output below.
        m_process.setArguments({QStringLiteral(DEVSERVICE_SERVER_JS), QStringLiteral("--certs"), certs,
                                QStringLiteral("--data"), data, QStringLiteral("--accounts"), accounts,
                                QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--exit-with-stdin"),
                                QStringLiteral("--quiet")});
        // Only standard error passes through to the test's own; standard output stays captured
        // because it is parsed here.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("node did not start");
            return false;
        }
        QByteArray line;
        // The line may come in pieces, so they are collected up to the newline. The 15 seconds
        // limit each wait, not the sum; a timeout or an early exit ends the loop and the match
        // below decides.
        while (!line.contains('\n') && m_process.waitForReadyRead(15000))
            line += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("listening on ([0-9.]+):(\\d+)")).match(QString::fromUtf8(line));
        if (!match.hasMatch()) {
            m_error = QStringLiteral("no listening line: ") + QString::fromUtf8(line);
            return false;
        }
        m_url = QStringLiteral("https://%1:%2").arg(match.captured(1), match.captured(2));

        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromPath(certs + QStringLiteral("/ca.pem")));
        QSslConfiguration::setDefaultConfiguration(config);
        m_control.setStrictTransportSecurityEnabled(false);
        return true;
    }

    ~DevService()
    {
        // The closed pipe asks the process to end; after 5 seconds it is killed, and the last wait
        // collects it before QProcess is destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QString url() const { return m_url; }
    QString error() const { return m_error; }

    // One call of the control interface; the answer's JSON object.
    QJsonObject control(const QString &path, const QJsonObject &body = QJsonObject(), bool post = true)
    {
        QNetworkRequest request(QUrl(m_url + path));
        request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = post ? m_control.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact))
                                    : m_control.get(request);
        // A local event loop makes the call synchronous: it ends on the answer or after 10
        // seconds, whichever comes first.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // The HTTP status is not looked at; a body that is not a JSON object gives an empty
        // object.
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_url;
    QString m_error;
    QNetworkAccessManager m_control;
};
