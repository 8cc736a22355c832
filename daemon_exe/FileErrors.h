#pragma once

#include <exception>
#include <string>

namespace orbelin::daemon {

// Message-only failures of the file layer; the driver maps each to an error
// number of its own.
class FileError : public std::exception
{
public:
    explicit FileError(std::string message) : m_message(std::move(message)) {}
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class BadFileDescriptor : public FileError
{
public:
    using FileError::FileError;
};

class WriteError : public FileError
{
public:
    using FileError::FileError;
};

class OperationNotSupported : public FileError
{
public:
    using FileError::FileError;
};

} // namespace orbelin::daemon
