#pragma once

#include "connection/ErrorCode.h"

#include <QString>

// Outcome of an asynchronous operation: a value, or an error code with a message.
template<typename T>
class Result
{
public:
    // Needed by the meta-type system for queued signal arguments.
    Result()
        : m_code(EC_OK)
        , m_value()
    {
    }

    Result(const T &value)
        : m_code(EC_OK)
        , m_value(value)
    {
    }

    Result(ErrorCode code, const QString &message)
        : m_code(code)
        , m_message(message)
        , m_value()
    {
    }

    bool isOk() const { return m_code == EC_OK; }
    ErrorCode errorCode() const { return m_code; }
    const QString &errorMessage() const { return m_message; }
    const T &value() const { return m_value; }

private:
    ErrorCode m_code;
    QString m_message;
    T m_value;
};
