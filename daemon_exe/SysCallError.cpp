/*
 * Takes errno at construction, so the throw must directly follow the failed call it reports.
 */
#include "SysCallError.h"

#include <cerrno>

namespace orbelin::daemon {

SysCallError::SysCallError(const std::string &message)
    : SysCallError(message, errno)
{
}

SysCallError::SysCallError(const std::string &message, int code)
    : std::runtime_error(message)
    , errorCode(code)
{
}

} // namespace orbelin::daemon
