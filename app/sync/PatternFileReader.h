#pragma once

#include <QString>

#include <functional>

// Reads a pattern list: one regular expression a line; blank lines and lines
// starting with '#' are skipped. Each remaining line goes to the caller, which
// compiles it its own way; a line it rejects is logged as
// "<logPrefix>: invalid pattern (line: <n>): <line>" and skipped.
class PatternFileReader
{
public:
    // False, with the reason in errorString, when the file cannot be opened.
    static bool read(const QString &path, const char *logPrefix, const std::function<bool(const QString &)> &accept,
                     QString &errorString);
};
