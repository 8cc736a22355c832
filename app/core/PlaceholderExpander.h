#pragma once

#include <QMap>
#include <QString>

// Replaces "${NAME}" variables in texts from a table of name/value pairs.
// Values may refer to other variables; the table is kept resolved.
class PlaceholderExpander
{
public:
    explicit PlaceholderExpander(const QMap<QString, QString> &variables = {});

    // A name already present is added again; the newest value wins.
    void addVariables(const QMap<QString, QString> &more);

    // complete (when given) turns false for an unknown name or an unclosed "${".
    QString expandPlaceholders(const QString &text, bool *complete = nullptr) const;

    // Bound on the passes that resolve one value, so that a value that
    // contains its own variable plus more text cannot loop for ever.
    static const int maxResolvePasses = 10;

private:
    QString lookup(const QString &name, bool *complete) const;
    void resolve();

    QMultiMap<QString, QString> variables;
};
