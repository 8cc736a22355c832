/*
 * Expands "${NAME}" from a table whose values are expanded first. The constructor and
 * addVariables() both insert and then call resolve(), which rewrites the values through
 * expandPlaceholders() itself. Text that lookup() returns is therefore not scanned again within
 * the same call.
 */
#include "core/PlaceholderExpander.h"

#include <QStringList>

PlaceholderExpander::PlaceholderExpander(const QMap<QString, QString> &variables)
{
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
        this->variables.insert(it.key(), it.value());
    resolve();
}

void PlaceholderExpander::addVariables(const QMap<QString, QString> &more)
{
    for (auto it = more.constBegin(); it != more.constEnd(); ++it)
        variables.insert(it.key(), it.value());
    resolve();
}

QString PlaceholderExpander::expandPlaceholders(const QString &text, bool *complete) const
{
    if (complete)
        *complete = true;
    if (!text.contains(QLatin1Char('$')))
        return text;

    QStringList pieces;
    int start = 0;
    int p = text.indexOf(QLatin1Char('$'), start);
    while (p >= 0) {
        pieces << text.mid(start, p - start);
        if (p + 1 < text.size() && text.at(p + 1) == QLatin1Char('{')) {
            const int close = text.indexOf(QLatin1Char('}'), p + 2);
            // With no closing brace, start goes back to the dollar sign, so the append after the
            // loop copies the rest unchanged.
            if (close < 0) {
                if (complete)
                    *complete = false;
                start = p;
                break;
            }
            // For "${AB}" at p = 0, close is 4 and the length 4 - 0 - 2 = 2 gives "AB".
            pieces << lookup(text.mid(p + 2, close - p - 2), complete);
            start = close + 1;
        } else {
            pieces << QStringLiteral("$");
            start = p + 1;
        }
        p = text.indexOf(QLatin1Char('$'), start);
    }
    pieces << text.mid(start);
    return pieces.join(QString());
}

QString PlaceholderExpander::lookup(const QString &name, bool *complete) const
{
    // QMultiMap::value gives the value inserted last.
    auto it = variables.constFind(name);
    if (it != variables.constEnd())
        return it.value();
    qWarning("Unable to find expansion for '%s'", qUtf8Printable(name));
    if (complete)
        *complete = false;
    // An unknown name goes back in as it was written, so a table value that holds it can still be
    // resolved after a later addVariables().
    return QStringLiteral("${") + name + QLatin1Char('}');
}

void PlaceholderExpander::resolve()
{
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        // Only the newest value of a name is ever looked up.
        if (variables.constFind(it.key()) != QMultiMap<QString, QString>::const_iterator(it))
            continue;
        // With A = "${B}", B = "${C}" and C = "1", A becomes "${C}" in the first pass and "1" in
        // the second. A value with a lone "$" ends at the comparison below, since its pass changes
        // nothing.
        for (int pass = 0; pass < maxResolvePasses && it.value().contains(QLatin1Char('$')); ++pass) {
            const QString expanded = expandPlaceholders(it.value());
            if (expanded == it.value())
                break;
            it.value() = expanded;
        }
    }
}
