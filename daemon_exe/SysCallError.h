#pragma once

#include <stdexcept>
#include <string>

namespace orbelin::daemon {

// A failed system call; errorCode is the errno taken when it was made.
class SysCallError : public std::runtime_error
{
public:
    explicit SysCallError(const std::string &message);
    SysCallError(const std::string &message, int code);

    int errorCode;
};

} // namespace orbelin::daemon
