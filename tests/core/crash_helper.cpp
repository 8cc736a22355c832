// Registers with the crash server (or only installs the in-process handler)
// and then crashes: "crash_helper <socket> <dump folder> in|out|overflow".
// "overflow" runs out of stack on a worker thread started as the client
// starts its threads.

#include "core/CrashClient.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// Endless on purpose: the thread must run out of stack.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int deeper(volatile int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    return deeper(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    orbelin::crash::Client client(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    client.startInProcess();
    if (qstrcmp(argv[3], "out") == 0) {
        client.startOutOfProcess();
        if (!client.isOutOfProcess())
            return 3;
    }
    std::fputs("armed\n", stdout);
    std::fflush(stdout);
    if (qstrcmp(argv[3], "overflow") == 0) {
        std::thread([] {
            orbelin::crash::protectThread();
            deeper(0);
        }).join();
    }
    std::raise(SIGSEGV);
    return 0;
}
