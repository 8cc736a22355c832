/*
 * Runs the service as a node child process and talks to it over HTTPS. start() writes the
 * accounts, launches the process, learns the port from its output and adds the test CA to the
 * default TLS configuration. The control calls need the URL found there, so they work only after
 * start() has returned true. A certificate given beforehand changes both the launch arguments and
 * what the control calls trust. Waiting blocks the caller, with a time limit on each wait.
 */
#include "DevService.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#if !defined(DEVSERVICE_NODE) || !defined(DEVSERVICE_SERVER_JS) || !defined(DEVSERVICE_CERT_DIR)
#error "the stand-in's paths come from devservice/devservice.cmake"
#endif

DevService::DevService()
{
    m_control.setStrictTransportSecurityEnabled(false);
}

DevService::~DevService()
{
    // Nothing needs stopping if start() never launched the process or it has already ended.
    if (m_process.state() != QProcess::NotRunning) {
        // The service ends when its standard input closes.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        // Gives a killed process time to go; after a normal exit it returns at once. The temporary
        // folder is removed only after this, when the members are destroyed.
        m_process.waitForFinished(2000);
    }
}

// The path is fixed from construction, but only start() creates the folder; a test that writes
// files there earlier has to create it first.
QString DevService::dataDir() const
{
    return m_dir.path() + QStringLiteral("/data");
}

QString DevService::caCertificatePath() const
{
    return QStringLiteral(DEVSERVICE_CERT_DIR) + QStringLiteral("/ca.pem");
}

QString DevService::serverCertificatePath()
{
    return QStringLiteral(DEVSERVICE_CERT_DIR "/server.pem");
}

QString DevService::serverKeyPath()
{
    return QStringLiteral(DEVSERVICE_CERT_DIR "/server.key");
}

// Each failure returns false and leaves its reason in m_error.
bool DevService::start(const QByteArray &accountsJson)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString certs = QStringLiteral(DEVSERVICE_CERT_DIR);
    // An existing folder counts as success, so files put there beforehand stay.
    QDir().mkpath(dataDir());
    const QString accounts = m_dir.path() + QStringLiteral("/accounts.json");
    QFile file(accounts);
    // A short write counts as a failure too; otherwise the service would read a truncated accounts
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(accountsJson) != accountsJson.size()) {
        m_error = QStringLiteral("cannot write accounts");
        return false;
    }
    // Flushes the file before the service reads it; the destructor would do so only at the end of
    // this function.
    file.close();

    m_process.setProgram(QStringLiteral(DEVSERVICE_NODE));
    QStringList arguments{QStringLiteral(DEVSERVICE_SERVER_JS)};
    // Without a certificate of its own the service gets the folder with the usual ones, otherwise
    // exactly the given pair.
    if (m_certificateFile.isEmpty())
        arguments << QStringLiteral("--certs") << certs;
    else
        arguments << QStringLiteral("--cert") << m_certificateFile << QStringLiteral("--key") << m_keyFile;
    // Port 0 lets the system choose a free one, so several test processes can run side by side.
    // Tying the service to its standard input also ends it when the test process dies, because the
    // pipe then closes.
    arguments << QStringLiteral("--data") << dataDir() << QStringLiteral("--accounts") << accounts
              << QStringLiteral("--port") << QStringLiteral("0") << QStringLiteral("--exit-with-stdin")
              << QStringLiteral("--quiet");
    m_process.setArguments(arguments);
    // Errors go straight to the test's own error output, which leaves standard output for the line
    // parsed below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("node did not start");
        return false;
    }
    QByteArray line;
    // The line may arrive in pieces, so they are collected up to the line break. The 15 seconds
    // apply to each wait; a timeout or an early exit ends the loop with what has come so far.
    while (!line.contains('\n') && m_process.waitForReadyRead(15000))
        line += m_process.readAllStandardOutput();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("listening on ([0-9.]+):(\\d+)")).match(QString::fromUtf8(line));
    if (!match.hasMatch()) {
        m_error = QStringLiteral("no listening line: ") + QString::fromUtf8(line);
        return false;
    }
    m_url = QStringLiteral("https://%1:%2").arg(match.captured(1), match.captured(2));

    trustTestCa();
    return true;
}

// Adds to the default list instead of replacing it, so the authorities already there remain.
void DevService::trustTestCa()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(QStringLiteral(DEVSERVICE_CERT_DIR "/ca.pem")));
    QSslConfiguration::setDefaultConfiguration(config);
}

// Only stores the paths: start() turns them into arguments and control() into extra trust. An
// empty certificate path means the usual certificates.
void DevService::useCertificate(const QString &certificateFile, const QString &keyFile)
{
    m_certificateFile = certificateFile;
    m_keyFile = keyFile;
}

// Both paths are filled in before openssl runs, so they are set even when the result is false.
bool DevService::makeSelfSignedCertificate(const QString &folder, QString *certificateFile, QString *keyFile)
{
    *certificateFile = folder + QStringLiteral("/selfsigned.pem");
    *keyFile = folder + QStringLiteral("/selfsigned.key");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The key is written without a passphrase, so the service can load it unattended. The
    // alternative names are needed because clients compare the address they connect to with them.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-sha256"), QStringLiteral("-days"), QStringLiteral("30"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), *keyFile,
                   QStringLiteral("-out"), *certificateFile});
    // The order matters: the exit code means something only once the process has ended normally. A
    // missing openssl already fails the first check.
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0
           && QFile::exists(*certificateFile);
}

// The path must start with a slash, as m_url has none at its end. A failed call, a timeout and an
// answer that is no JSON object all give an empty object.
QJsonObject DevService::control(const QString &path, const QJsonObject &body, bool post)
{
    QNetworkRequest request(QUrl(m_url + path));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The extra certificate goes into a copy used for this request alone, so other connections
    // still reject it.
    if (!m_certificateFile.isEmpty())
        tls.addCaCertificates(QSslCertificate::fromPath(m_certificateFile));
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A GET sends no body, so body is ignored when post is false.
    QNetworkReply *reply = post ? m_control.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact))
                                : m_control.get(request);
    // Makes the call look synchronous, while other events of the test keep being handled. The loop
    // ends with the reply or after 10 seconds, whichever comes first.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

void DevService::addTeamSafe(const QString &id, const QString &name)
{
    control(QStringLiteral("/__control/safe"), {{QStringLiteral("safe_id"), id},
                                                {QStringLiteral("safe_type"), QStringLiteral("TEAMSAFE")},
                                                {QStringLiteral("safe_name"), name},
                                                {QStringLiteral("access"), QStringLiteral("rcud")},
                                                {QStringLiteral("storage_quota"), 1073741824},
                                                {QStringLiteral("has_trash"), true},
                                                {QStringLiteral("role_type"), 1},
                                                {QStringLiteral("expiry_date"), QStringLiteral("2099-12-31 23:59:59")},
                                                {QStringLiteral("members"), QJsonArray{QStringLiteral("alice")}}});
}

// Reads the log with a GET and leaves it unchanged. An empty list can mean an empty log or a
// failed call.
QStringList DevService::requestedEndpoints()
{
    QStringList names;
    const QJsonObject log = control(QStringLiteral("/__control/requests"), QJsonObject(), false);
    for (const QJsonValue &v : log.value(QStringLiteral("requests")).toArray())
        names << v.toObject().value(QStringLiteral("endpoint")).toString();
    return names;
}
