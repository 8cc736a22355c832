/*
 * Decides at construction whether this process is the first instance, and passes texts from later
 * instances to it. The constructor fixes the id, derives the socket path from it and calls
 * startPeer(), which either finds the lock held and sets m_running or starts to listen.
 * sendMessage() works only in the first case; receiveConnection() answers it in the other process
 * and emits messageReceived().
 */
#include "core/QtSingleApplication.h"

#include "core/PrivateFiles.h"
#include "core/SocketFolder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
// The receiver returns this byte once it has the whole text; sendMessage() reports success for no
// other answer.
const char ack = '\x06';
}

QtSingleApplication::QtSingleApplication(int &argc, char **argv, bool GUIenabled)
    : QApplication(argc, argv, GUIenabled)
{
    // The order matters: the socket name is built from the id, and startPeer() uses the name. The
    // effective user id keeps the names of two users apart.
    m_id = QCoreApplication::applicationFilePath().toLower() + QStringLiteral("-uid") + QString::number(::geteuid());
    m_socketName = SocketFolder::socketPath(peerName(m_id));
    startPeer();
}

QtSingleApplication::~QtSingleApplication() = default;

QString QtSingleApplication::peerName(const QString &identity)
{
    // Of the 40 hex digits the first 16 are used, so the name has 28 characters however long the
    // program path is.
    const QByteArray digest = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("qtsingleapp-") + QString::fromLatin1(digest.left(16));
}

QString QtSingleApplication::id() const
{
    return m_id;
}

void QtSingleApplication::startPeer()
{
    QString error;
    // Without the folder there is neither lock nor server, and m_running stays false, so the
    // program goes on without a peer.
    if (!SocketFolder::ensure(&error)) {
        qWarning("QtSingleApplication: %s", qUtf8Printable(error));
        return;
    }
    m_lock.reset(new QLockFile(m_socketName + QStringLiteral(".lock")));
    // A lock of a process that has gone is taken over; age alone never makes it stale.
    m_lock->setStaleLockTime(0);
    // A timeout of 0 makes one attempt without waiting, so a second start is not held up.
    if (!m_lock->tryLock(0)) {
        m_running = true;
        qDebug("QtSingleApplication: lock '%s' is held by another instance",
               qUtf8Printable(m_socketName + QStringLiteral(".lock")));
        return;
    }
    // The lock file takes the umask's modes when it is made; it is ours alone.
    PrivateFiles::tightenFile(m_socketName + QStringLiteral(".lock"));
    // Holding the lock means nobody serves this socket: a file left there is stale.
    QLocalServer::removeServer(m_socketName);
    m_server = new QLocalServer(this);
    // The option has to be set before listen(), because it takes effect when the socket is
    // created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketName))
        qWarning("QtSingleApplication: cannot listen on '%s': %s", qUtf8Printable(m_socketName),
                 qUtf8Printable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &QtSingleApplication::receiveConnection);
    qDebug("QtSingleApplication: peer socket '%s' lock '%s'", qUtf8Printable(m_socketName),
           qUtf8Printable(m_socketName + QStringLiteral(".lock")));
}

bool QtSingleApplication::isRunning()
{
    return m_running;
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    bool ok = false;
    if (m_running) {
        QLocalSocket socket;
        socket.connectToServer(m_socketName);
        if (socket.waitForConnected(timeout)) {
            QByteArray payload;
            QDataStream out(&payload, QIODevice::WriteOnly);
            // The stream writes a four-byte length before the bytes, so "abc" takes 7 bytes and
            // the receiver can tell when the text is complete.
            out << message.toUtf8();
            socket.write(payload);
            // Each of the three waits may use the full timeout, so the default of 5000 ms can add
            // up to about 15 seconds.
            ok = socket.waitForBytesWritten(timeout) && socket.waitForReadyRead(timeout)
                 && socket.read(1) == QByteArray(1, ack);
        }
    }
    qDebug("QtSingleApplication::sendMessage: msg: '%s' ok: %s", qUtf8Printable(message), ok ? "true" : "false");
    return ok;
}

void QtSingleApplication::receiveConnection()
{
    QLocalSocket *socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    // The lambda below is connected to a signal of this socket, so it goes away together with it.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        QDataStream in(socket);
        // When the text is still incomplete, the transaction puts the read bytes back and the next
        // readyRead starts again at the length.
        in.startTransaction();
        QByteArray text;
        in >> text;
        if (!in.commitTransaction())
            return; // wait for the rest
        socket->write(QByteArray(1, ack));
        // The answer is sent before the signal is emitted, so a slow slot does not use up the
        // sender's timeout.
        socket->flush();
        emit messageReceived(QString::fromUtf8(text));
    });
}
