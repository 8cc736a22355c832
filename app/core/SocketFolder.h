#pragma once

#include <QString>

// Where the client, its crash server and the drive daemons meet on local
// sockets, derived and checked by the rules they share
// (daemon_exe/SocketFolder.h): $XDG_RUNTIME_DIR, else a folder of ours in the
// user's cache folder.
class SocketFolder
{
public:
    static QString path();
    static QString socketPath(const QString &name);

    // Makes the fallback folder (0700) when it is missing; a folder owned by
    // someone else or open to others is refused, since whoever controls it
    // could pose as our peers.
    static bool ensure(QString *error = nullptr);
};
