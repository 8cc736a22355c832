#pragma once

#include "Socket.h"

#include <cstddef>
#include <vector>

namespace orbelin::daemon {

// Cuts a byte stream into lines in a fixed 65536-byte buffer; a line that
// does not fit is dropped up to and including its line break.
class MessageSocket : public Socket
{
public:
    static constexpr std::size_t kCapacity = 65536;

    MessageSocket();

    bool readLine(const LineHandler &handler) override;
    void write(const std::string &line) override;

    // True when bytes were read into the buffer.
    virtual bool readData(char *buffer, std::size_t maximum, std::size_t &read) = 0;
    virtual bool writeData(const char *buffer, std::size_t size) = 0;

protected:
    std::vector<char> buffer;
    std::size_t consumed = 0;
    std::size_t filled = 0;
    bool skipping = false;
};

} // namespace orbelin::daemon
