/*
 * Registers the process with the crash server and leaves a text dump when a fatal signal ends it.
 * start connects, exchanges one line of JSON each way within a time limit and opens the dump
 * folder that the answer names. It then fills the globals with the socket, the folder descriptor,
 * the dump name and the finished notice, and installs the handler last, so that onFatalSignal
 * finds everything prepared and builds no strings in a crashing process.
 */
#include "CrashClient.h"

#include "UnixSocket.h"

#include <picojson.h>

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace orbelin::daemon::CrashClient {

namespace {

int g_socket = -1;
int g_folder = -1;
char g_dumpName[64];
char g_notice[128];
std::size_t g_noticeLength = 0;
const int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

void writeText(int fd, const char *text)
{
    const ssize_t n = ::write(fd, text, std::strlen(text));
    (void)n;
}

// Fills the buffer from its end, as the lowest digit comes out first: 305 stores 5, 0, 3 and the
// text starts at the 3. The do loop makes 0 print as one digit.
void writeNumber(int fd, unsigned long value)
{
    char digits[24];
    int i = sizeof digits;
    digits[--i] = '\0';
    do {
        digits[--i] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && i > 0);
    writeText(fd, digits + i);
}

// Only async-signal-safe calls from here on.
void onFatalSignal(int sig, siginfo_t *info, void *)
{
    const int fd = ::openat(g_folder, g_dumpName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, "encrypted crash dump\nsignal ");
        writeNumber(fd, static_cast<unsigned long>(sig));
        writeText(fd, "\npid ");
        writeNumber(fd, static_cast<unsigned long>(::getpid()));
        writeText(fd, "\naddress ");
        writeNumber(fd, reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr));
        writeText(fd, "\nbacktrace\n");
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        // Sent after the dump is closed, so the server hears of it only once it is written.
        // MSG_NOSIGNAL keeps a vanished server from raising SIGPIPE here.
        if (g_socket >= 0) {
            const ssize_t n = ::send(g_socket, g_notice, g_noticeLength, MSG_NOSIGNAL);
            (void)n;
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

bool readAnswer(int fd, int timeoutMs, std::string &line)
{
    // One deadline for the whole answer: a server that sends it in small pieces cannot stretch the
    // wait, as each poll gets only the time left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (line.find('\n') == std::string::npos && line.size() < 65536) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    line.resize(line.find('\n'));
    return true;
}

} // namespace

bool start(const std::string &socketPath, int answerTimeoutMs)
{
    const int fd = UnixSocket::connectOwned(socketPath);
    if (fd < 0)
        return false;
    picojson::object hello;
    hello["pid"] = picojson::value(static_cast<std::int64_t>(::getpid()));
    hello["program"] = picojson::value(std::string("encrypted"));
    const std::string text = picojson::value(hello).serialize() + "\n";
    std::string answer;
    picojson::value value;
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())
        || !readAnswer(fd, answerTimeoutMs, answer) || !picojson::parse(value, answer).empty() || !value.is<picojson::object>()
        || !value.get("dumps").is<std::string>()) {
        ::close(fd);
        return false;
    }
    // O_PATH is enough for the handler's openat and asks for no read permission on the folder.
    const int folder = ::open(value.get("dumps").get<std::string>().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        ::close(fd);
        return false;
    }
    g_socket = fd;
    g_folder = folder;
    const std::string name = "encrypted-" + std::to_string(::getpid()) + ".dmp";
    std::strncpy(g_dumpName, name.c_str(), sizeof g_dumpName - 1);
    const std::string notice = "{\"dump\":\"" + name + "\"}\n";
    std::strncpy(g_notice, notice.c_str(), sizeof g_notice - 1);
    g_noticeLength = std::strlen(g_notice);

    // Loads the unwinder now; it must not be loaded inside the handler.
    void *frames[2];
    ::backtrace(frames, 2);

    // After a stack overflow the normal stack has no room for a handler. Static, because it must
    // outlive start.
    static char alternateStack[65536];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    // SA_RESETHAND gives the signal its default action on entry, so a handler that fails the same
    // way cannot run again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    return true;
}

} // namespace orbelin::daemon::CrashClient
