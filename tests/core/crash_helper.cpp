// Registers with the crash server (or only installs the in-process handler)
// and then crashes: "crash_helper <socket> <dump folder> in|out".

#include "core/CrashClient.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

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
    std::raise(SIGSEGV);
    return 0;
}
