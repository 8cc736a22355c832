#pragma once

#include <functional>
#include <string>

namespace orbelin::daemon {

// The connection to the client: lines in, lines out.
class Socket
{
public:
    // Gets the first and one-past-last character of a line, without the
    // line break.
    using LineHandler = std::function<void(const char *, const char *)>;

    virtual ~Socket() = default;
    // Dispatches every complete line received; returns false when no data
    // came in or the connection failed.
    virtual bool readLine(const LineHandler &handler) = 0;
    // Writes one line (a line feed is added); throws "Unable to write data".
    virtual void write(const std::string &line) = 0;
    virtual bool isConnected() = 0;
};

} // namespace orbelin::daemon
