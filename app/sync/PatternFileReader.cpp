/*
 * Streams a pattern list line by line through a callback; the result tells only whether the file
 * could be opened, not whether its lines were accepted.
 */
#include "sync/PatternFileReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

bool PatternFileReader::read(const QString &path, const char *logPrefix,
                             const std::function<bool(const QString &)> &accept, QString &errorString)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errorString = file.errorString();
        return false;
    }
    // '  # x' matches and is skipped; 'a # x' does not and reaches accept whole.
    static const QRegularExpression comment(QStringLiteral("^\\s*(|#.*)$"));
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Counted before the skip, so the logged number matches the file.
        ++lineNumber;
        if (comment.match(line).hasMatch())
            continue;
        if (!accept(line))
            qWarning("%s: invalid pattern (line: %d): %s", logPrefix, lineNumber, qUtf8Printable(line));
    }
    return true;
}
