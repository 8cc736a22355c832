#pragma once

#include <QString>

// Where the client, its crash server and the drive daemons meet on local
// sockets. Derived exactly as the daemon derives it: $XDG_RUNTIME_DIR, else
// a folder of our own under /tmp that only this user may enter.
class SocketFolder
{
public:
    static QString path();
    static QString socketPath(const QString &name);

    // Makes sure the folder exists; our fallback folder must be ours alone: it is
    // created with mode 0700; one owned by someone else or open to others is
    // refused, since whoever controls it could pose as our peers.
    static bool ensure(QString *error = nullptr);
};
