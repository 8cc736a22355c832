#pragma once

// Qt's HTTP layer writes a request's headers and its body in two writes and
// leaves Nagle's algorithm on, so every request whose body follows its
// headers waits for the server's delayed acknowledgement (40 ms on Linux).
// Qt offers no handle on its sockets; this turns the algorithm off on the
// process's open TCP sockets instead, which only ever lowers latency.
namespace TcpNoDelay {

// Sets TCP_NODELAY on every open TCP socket of the process that lacks it;
// cheap enough to call before each request.
void enableOnOpenSockets();

} // namespace TcpNoDelay
