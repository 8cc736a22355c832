/*
 * Callback type for a Result, with helpers that wrap a value or an error and call it synchronously
 * on the calling thread.
 */
#pragma once

#include "connection/Result.h"

#include <functional>

template<typename T>
using Callback = std::function<void(const Result<T> &)>;

// An empty callback swallows the outcome.
template<typename T>
void invokeCallback(const Callback<T> &callback, const T &value)
{
    if (callback)
        callback(Result<T>(value));
}

template<typename T>
void invokeCallbackWithError(const Callback<T> &callback, ErrorCode code, const QString &message)
{
    if (callback)
        callback(Result<T>(code, message));
}
