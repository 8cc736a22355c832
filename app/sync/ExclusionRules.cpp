/*
 * Decides whether a path, name, size or depth may take part in a sync run. The pattern lists are
 * shared statics that loadPatternLists has to fill before they are passed to isPathAllowed,
 * because an empty list excludes nothing. The checks return a verdict, and isSizeValid also writes
 * the outcome into the action it is given.
 */
#include "sync/ExclusionRules.h"

#include "core/TextUtil.h"
#include "database/FileObject.h"
#include "sync/PatternFileReader.h"
#include "sync/SyncAction.h"

QList<QRegularExpression> ExclusionRules::excludePatterns;
QList<QRegularExpression> ExclusionRules::silentExcludePatterns;

void ExclusionRules::loadPatternLists()
{
    if (excludePatterns.isEmpty())
        excludePatterns = loadExcludePatterns(QStringLiteral(":/res/patterns/exclude.txt"));
    if (silentExcludePatterns.isEmpty())
        silentExcludePatterns = loadExcludePatterns(QStringLiteral(":/res/patterns/exclude_silently.txt"));
}

QList<QRegularExpression> ExclusionRules::loadExcludePatterns(const QString &resourcePath)
{
    QList<QRegularExpression> patterns;
    QString error;
    // The reader passes lines to this callback, which answers false for one that does not compile
    // as a regular expression.
    const auto accept = [&patterns](const QString &line) {
        const QRegularExpression pattern(QLatin1Char('^') + line + QLatin1Char('$'));
        if (!pattern.isValid())
            return false;
        patterns.append(pattern);
        return true;
    };
    if (!PatternFileReader::read(resourcePath, "Syncher::loadExcludePatterns", accept, error)) {
        qWarning("Syncher::loadExcludePatterns: Failed to read exclude patterns: %s", qUtf8Printable(error));
        return patterns;
    }
    qDebug("Syncher::loadExcludePatterns: exclude patterns found: %d", patterns.size());
    return patterns;
}

bool ExclusionRules::isPathAllowed(const QString &path, const QList<QRegularExpression> &patterns)
{
    // Parts are tested one by one, so an excluded folder name also excludes what lies below it: a
    // pattern for "tmp" rejects "a/tmp/b". A path without parts, such as "/", is allowed.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        for (const QRegularExpression &pattern : patterns) {
            if (pattern.match(part).hasMatch())
                return false;
        }
    }
    return true;
}

bool ExclusionRules::isNameLengthValid(const QString &name, const QString &type)
{
    if (name.isEmpty())
        return false;
    // The size counts UTF-16 units, not bytes: 128 pass, 129 do not. Other types need only a name
    // that is not empty.
    if (type == QLatin1String("f") || type == QLatin1String("d"))
        return name.size() <= maxNameLength;
    return true;
}

bool ExclusionRules::isSizeValid(SyncAction &action, const QString &path, const FileObject &object)
{
    const qint64 size = object.getSize();
    const char *why = nullptr;
    // Negative and zero sizes end with STATUS_OK, so the object is passed over without an error;
    // only a file that is too big gets an error status. Exactly 2147483648 bytes still pass.
    if (size < 0) {
        why = "negative";
        action.status = SyncAction::STATUS_OK;
    } else if (size == 0) {
        why = "zero";
        action.status = SyncAction::STATUS_OK;
    } else if (size > maxFileSize) {
        why = "too big";
        action.status = SyncAction::ERR_FILE_TOO_BIG;
    } else {
        return true;
    }
    action.actionType = SyncAction::NoAction;
    qDebug("Syncher::isSizeValid: invalid size: %lld (%s) '%s'", size, why,
           qUtf8Printable(escapeNonPrintable(path)));
    return false;
}

bool ExclusionRules::isTooDeep(const FileObject &localObject)
{
    const int depth = localObject.getDepth();
    // Files may lie one level deeper than folders, so a folder at the limit of 49 can still hold
    // files at 50.
    return localObject.isFile() ? depth > maxFileDepth : depth > maxDirDepth;
}
