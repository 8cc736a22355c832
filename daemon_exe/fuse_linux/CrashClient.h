#pragma once

#include <string>

namespace orbelin::daemon {

// The daemon's side of the crash layer. Registration: connect to the crash
// server's socket (owned by this user), send {"pid":P,"program":"encrypted"}
// as one line; the server answers {"dumps":"<folder>"}. On a fatal signal
// the handler writes "<folder>/encrypted-<pid>.dmp" (signal, address and a
// backtrace as text), sends {"dump":"encrypted-<pid>.dmp"} on the socket and
// lets the signal end the process.
namespace CrashClient {

// Returns whether the process is now registered and the handler installed.
bool start(const std::string &socketPath, int answerTimeoutMs = 2000);

} // namespace CrashClient
} // namespace orbelin::daemon
