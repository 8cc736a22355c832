#pragma once

#include <QString>

#include <stdexcept>

// A failed job of the platform credential store, with the store's error code.
class KeychainException : public std::runtime_error
{
public:
    KeychainException(const QString &message, int errorCode)
        : std::runtime_error(message.toStdString())
        , m_errorCode(errorCode)
    {
    }

    int errorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};
