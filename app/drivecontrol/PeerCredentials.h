#pragma once

#include <QtGlobal>

// Who is at the other end of a connected local socket, as the kernel says.
struct PeerCredentials
{
    bool valid = false;
    qint64 pid = -1;
    qint64 uid = -1;

    static PeerCredentials of(qintptr socketDescriptor);
    static qint64 currentUid();
};
