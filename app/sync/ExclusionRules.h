#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

class FileObject;
class SyncAction;

// The rules that keep paths out of a sync run: two built-in lists of name
// patterns (silent while planning, notifying while executing), the name
// length, the file size and the folder depth. The sync engine derives from
// this class, so the rules are reachable under its name as well.
class ExclusionRules
{
public:
    static const int maxNameLength = 128;
    static const qint64 maxFileSize = Q_INT64_C(2147483648);
    static const int maxFileDepth = 50;
    static const int maxDirDepth = 49;

    static QList<QRegularExpression> excludePatterns;
    static QList<QRegularExpression> silentExcludePatterns;

    // Fills each list from its resource while it is empty.
    static void loadPatternLists();
    static QList<QRegularExpression> loadExcludePatterns(const QString &resourcePath);

    // False when any non-empty part of the path fully matches a pattern.
    static bool isPathAllowed(const QString &path, const QList<QRegularExpression> &patterns);
    static bool isNameLengthValid(const QString &name, const QString &type);
    // On an invalid size: sets the action's type and status, logs, false.
    static bool isSizeValid(SyncAction &action, const QString &path, const FileObject &object);
    // True when a local object lies too deep to be synchronised.
    static bool isTooDeep(const FileObject &localObject);
};
