/*
 * Pairs outgoing requests with the answers that come back on one socket. A request stores its
 * handler under a fresh id and writes the message; processOne reads, and each line passes through
 * processCommand, which looks up the id and calls the handler. The mutex guards the id counter and
 * the handler map, so requests may come from other threads than the reading one.
 */
#include "CommunicationSocket.h"

#include "Log.h"

#include <stdexcept>

namespace orbelin::daemon {

CommunicationSocket::CommunicationSocket(Socket *socket)
    : m_socket(socket)
{
    lineCallback = [this](const char *begin, const char *end) { processCommand(std::string(begin, end)); };
}

bool CommunicationSocket::processOne()
{
    m_socket->readLine(lineCallback);
    return m_socket->isConnected();
}

void CommunicationSocket::request(const std::string &name, const picojson::value &body, AnswerHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::int64_t id = ++lastRequestId;
    picojson::object message;
    message["body"] = body;
    message["id"] = picojson::value(id);
    message["request"] = picojson::value(name);
    const std::string text = picojson::value(message).serialize();
    // Stored before the write, so that even an immediate answer finds its handler.
    pendingRequests[id] = std::move(handler);
    LOG_DEBUG("Sending request ID {}", id);
    LOG_VERB("Sending request {}", text);
    m_socket->write(text);
}

void CommunicationSocket::processCommand(const std::string &line)
{
    picojson::value value;
    const std::string error = picojson::parse(value, line);
    if (!error.empty())
        throw std::runtime_error(error);
    const std::int64_t id = value.get("id").get<std::int64_t>();
    AnswerHandler handler;
    {
        std::unique_lock<std::mutex> lock(mutex);
        auto it = pendingRequests.find(id);
        if (it == pendingRequests.end()) {
            lock.unlock();
            LOG_ERROR("Unknown command id: '{}'", id);
            throw std::runtime_error("Unknown command id");
        }
        // Taken out under the lock but called after it: a handler may send the next request, which
        // locks this same non-recursive mutex.
        handler = std::move(it->second);
        pendingRequests.erase(it);
    }
    if (handler) {
        const picojson::value body = value.contains("body") ? value.get("body") : picojson::value();
        handler(body);
    }
}

} // namespace orbelin::daemon
