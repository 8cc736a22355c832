/*
 * Asks the kernel for the process and user ids behind a local socket.
 */
#include "drivecontrol/PeerCredentials.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

PeerCredentials PeerCredentials::of(qintptr socketDescriptor)
{
    PeerCredentials result;
    // On a negative descriptor or a failed query, valid stays false and both ids stay -1.
    if (socketDescriptor < 0)
        return result;
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return result;
    result.valid = true;
    result.pid = peer.pid;
    result.uid = peer.uid;
    return result;
}

qint64 PeerCredentials::currentUid()
{
    return ::geteuid();
}
