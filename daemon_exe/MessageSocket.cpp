/*
 * Collects bytes from readData in one buffer and hands each complete line, without its line break,
 * to the handler until readData returns false. Bytes from consumed up to filled are the start of a
 * line still waiting for its end.
 */
#include "MessageSocket.h"

#include "Log.h"

#include <cstring>
#include <stdexcept>

namespace orbelin::daemon {

MessageSocket::MessageSocket()
    : buffer(kCapacity)
{
}

bool MessageSocket::readLine(const LineHandler &handler)
{
    for (;;) {
        std::size_t read = 0;
        if (!readData(buffer.data() + filled, kCapacity - filled, read))
            return false;
        filled += read;
        for (;;) {
            char *begin = buffer.data() + consumed;
            auto *brk = static_cast<char *>(std::memchr(begin, '\n', filled - consumed));
            if (!brk)
                break;
            // Moved on before the handler runs, so a line whose handler throws is not handed out
            // again.
            consumed = static_cast<std::size_t>(brk - buffer.data()) + 1;
            if (skipping)
                skipping = false;
            else
                handler(begin, brk);
        }
        // Every path out of a full buffer frees room, so the next readData is asked for at least
        // one byte.
        if (filled == kCapacity) {
            LOG_DEBUG("Incomplete command read from pipe.");
            if (consumed > 0) {
                LOG_VERB("Buffer full, moving contents");
                std::memmove(buffer.data(), buffer.data() + consumed, filled - consumed);
                filled -= consumed;
                consumed = 0;
            } else {
                LOG_ERROR("Received message larger than {}, skipping.", kCapacity);
                skipping = true;
                consumed = filled = 0;
            }
        } else if (consumed == filled) {
            consumed = filled = 0;
        }
    }
}

void MessageSocket::write(const std::string &line)
{
    std::string data = line;
    data.push_back('\n');
    if (!writeData(data.data(), data.size()))
        throw std::runtime_error("Unable to write data");
}

} // namespace orbelin::daemon
