/*
 * Installs handlers for fatal signals that write a small text dump and then let the process die of
 * the same signal. startInProcess() aims the handler at the client's own folder.
 * startOutOfProcess() registers with the crash server over a Unix socket and calls install() again
 * with the folder from the answer and the open socket. install() hands everything to the handler
 * through the g_ variables, which belong to the process and not to a Client, so the last
 * successful install() counts.
 */
#include "core/CrashClient.h"

#include "core/BuildInfo.h"
#include "core/CrashReporting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Everything the handler needs is prepared before a crash: it may only make
// async-signal-safe calls.
int g_folder = -1;
// Stays -1 without a server; the dump is then written but no notice is sent.
int g_socket = -1;
// A UUID without braces has 36 characters, 40 with ".dmp"; the notice around it has 52. Both fit
// with their terminating zero.
char g_dumpName[64];
char g_notice[128];
std::size_t g_noticeLength = 0;
char g_revision[64];
const int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

// One per thread: the stack is the thread's own, so it is set up by the
// thread itself and taken down when the thread ends.
class AlternateStack
{
public:
    AlternateStack()
        : memory(new char[size])
    {
        stack_t stack = {};
        stack.ss_sp = memory;
        stack.ss_size = size;
        installed = ::sigaltstack(&stack, nullptr) == 0;
    }
    ~AlternateStack()
    {
        // The stack is switched off before its memory is freed, or a later signal could run on
        // freed memory.
        if (installed) {
            stack_t off = {};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        delete[] memory;
    }
    AlternateStack(const AlternateStack &) = delete;
    AlternateStack &operator=(const AlternateStack &) = delete;

private:
    static constexpr std::size_t size = 65536;
    char *memory;
    bool installed = false;
};

// Calls write() directly because stdio buffers and locks must not be touched in a signal handler.
// A failed write is ignored so that the rest of the dump is still tried.
void writeText(int fd, const char *text)
{
    const ssize_t n = ::write(fd, text, std::strlen(text));
    (void)n;
}

// Fills the buffer from its end, so the digits need no reversing. For 255 in base 16, f goes to
// index 22 and f to 21, and the text from 21 on is "ff". The loop runs at least once, so 0 prints
// as "0".
void writeNumber(int fd, unsigned long value, int base)
{
    char digits[24];
    int i = sizeof digits;
    digits[--i] = '\0';
    do {
        digits[--i] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && i > 0);
    writeText(fd, digits + i);
}

// Ends by restoring the default action and raising the signal again, also when no dump could be
// opened, so the parent sees the real cause of death. The signal is blocked while its handler
// runs, so the raised one takes effect on return.
void onFatalSignal(int sig, siginfo_t *info, void *)
{
    // The name is resolved against the folder opened earlier, so a changed working directory does
    // not matter. A symbolic link under that name is refused.
    const int fd = ::openat(g_folder, g_dumpName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, "crash dump\nsignal ");
        writeNumber(fd, static_cast<unsigned long>(sig), 10);
        writeText(fd, "\npid ");
        writeNumber(fd, static_cast<unsigned long>(::getpid()), 10);
        writeText(fd, "\naddress 0x");
        writeNumber(fd, reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr), 16);
        writeText(fd, "\nbrand/appRev ");
        writeText(fd, g_revision);
        writeText(fd, "\nbacktrace\n");
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        // Sent after the close, so the dump is complete when the server hears of it. MSG_NOSIGNAL
        // keeps a vanished server from raising SIGPIPE here.
        if (g_socket >= 0) {
            const ssize_t n = ::send(g_socket, g_notice, g_noticeLength, MSG_NOSIGNAL);
            (void)n;
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Connects to the crash socket when it belongs to this user and is served
// by a process of this user.
int connectOwned(const QByteArray &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The terminating zero is copied too, so a path as long as sun_path no longer fits.
    if (path.size() >= int(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readLine(int fd, int timeoutMs, QByteArray *line)
{
    char buffer[4096];
    // The answer may arrive in pieces. The timeout applies to each wait, not to the whole line.
    while (!line->contains('\n') && line->size() < 65536) {
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        line->append(buffer, int(n));
    }
    line->truncate(line->indexOf('\n'));
    return true;
}

} // namespace

namespace orbelin::crash {

void protectThread()
{
    thread_local AlternateStack stack;
    (void)stack;
}

Client::Client(const QString &pipeName, const QString &dumpPath)
    : QObject(nullptr)
    , dumpPath(dumpPath)
    , pipeName(pipeName)
{
}

Client::~Client() = default;

// Until the folder is open nothing has changed: on failure the earlier setup stays in force and
// the caller still owns the socket. On success both descriptors belong to the globals.
bool Client::install(const QString &folder, int socket)
{
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    // Chosen now because the handler cannot generate one.
    const QByteArray name = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + ".dmp";
    const QByteArray notice = "{\"dump\":\"" + name + "\"}\n";
    const QByteArray revision = BuildInfo::revision().toLatin1().left(63);

    // Block the signals while the handler's data changes.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    if (g_folder >= 0)
        ::close(g_folder);
    if (g_socket >= 0)
        ::close(g_socket);
    g_folder = folderFd;
    g_socket = socket;
    qstrncpy(g_dumpName, name.constData(), sizeof g_dumpName);
    qstrncpy(g_notice, notice.constData(), sizeof g_notice);
    g_noticeLength = std::strlen(g_notice);
    qstrncpy(g_revision, revision.constData(), sizeof g_revision);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // The handlers are set once; a second call only exchanges the data they read.
    if (!m_installed) {
        // Loads the unwinder now; it must not be loaded inside the handler.
        void *frames[2];
        ::backtrace(frames, 2);
        protectThread();
        struct sigaction action = {};
        action.sa_sigaction = onFatalSignal;
        // SA_ONSTACK uses the stack from protectThread(). SA_RESETHAND drops the handler on entry,
        // so a repeated fault inside it cannot start it again.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (const int sig : fatalSignals)
            ::sigaction(sig, &action, nullptr);
    }
    m_installed = true;
    return true;
}

void Client::startInProcess()
{
    if (!ensureDumpDirectory(dumpPath))
        return;
    if (install(dumpPath, -1))
        qInfo("Started in-process exception handler.");
}

void Client::startOutOfProcess()
{
    if (m_outOfProcess)
        return;
    const int fd = connectOwned(QFile::encodeName(pipeName));
    bool ok = fd >= 0;
    QString folder;
    if (ok) {
        QJsonObject hello;
        hello.insert(QStringLiteral("pid"), qint64(::getpid()));
        hello.insert(QStringLiteral("program"), QCoreApplication::applicationName());
        const QByteArray text = QJsonDocument(hello).toJson(QJsonDocument::Compact) + '\n';
        QByteArray answer;
        ok = ::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL) == text.size()
             && readLine(fd, 2000, &answer);
        if (ok) {
            folder = QJsonDocument::fromJson(answer).object().value(QStringLiteral("dumps")).toString();
            // An empty folder means the answer was not usable. After install() the connection must
            // stay open: the notice goes through it, and its end tells the server that this client
            // is gone.
            ok = !folder.isEmpty() && install(folder, fd);
        }
    }
    if (!ok) {
        // Here install() has failed or was not reached, so the descriptor is still ours to close.
        // A handler installed earlier keeps working.
        if (fd >= 0)
            ::close(fd);
        qCritical("Could not start out-of-process exception handler, using in-process.");
        return;
    }
    m_outOfProcess = true;
    qInfo("Started out-of-process exception handler.");
}

} // namespace orbelin::crash
