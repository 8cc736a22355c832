#pragma once

#include "MessageSocket.h"

#include <atomic>
#include <chrono>
#include <string>

namespace orbelin::daemon {

// The client's Unix stream socket. Connects only to a socket of the
// daemon's own user (owner of the socket file and peer credentials).
class UnixSocket : public MessageSocket
{
public:
    // Connects or throws std::runtime_error.
    explicit UnixSocket(const std::string &path);
    ~UnixSocket() override;

    bool readData(char *buffer, std::size_t maximum, std::size_t &read) override;
    bool writeData(const char *buffer, std::size_t size) override;
    bool isConnected() override { return connected; }

    // Connects a stream socket to the path of a socket owned by this user;
    // returns the descriptor or -1 with errno set.
    static int connectOwned(const std::string &path);

    // Longest time one line may wait for the client to take it.
    static constexpr std::chrono::milliseconds kSendTimeout{1000};

private:
    int m_fd = -1;
    std::atomic<bool> connected{false};
};

} // namespace orbelin::daemon
