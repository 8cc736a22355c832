#pragma once

#include "Socket.h"

#include <picojson.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace orbelin::daemon {

// Numbered requests to the client; each answer line goes to the handler of
// the request whose id it carries.
class CommunicationSocket
{
public:
    using AnswerHandler = std::function<void(const picojson::value &)>;

    explicit CommunicationSocket(Socket *socket);

    // Reads and dispatches what has arrived; false once disconnected.
    bool processOne();
    // Sends {"body":body,"id":n,"request":name}; throws when it cannot.
    void request(const std::string &name, const picojson::value &body, AnswerHandler handler);
    // Routes one answer line; throws on a bad line or an unknown id.
    void processCommand(const std::string &line);

private:
    Socket *m_socket;
    Socket::LineHandler lineCallback;
    std::int64_t lastRequestId = 0;
    std::map<std::int64_t, AnswerHandler> pendingRequests;
    std::mutex mutex;
};

} // namespace orbelin::daemon
