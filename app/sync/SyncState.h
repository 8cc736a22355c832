#pragma once

#include "database/FileObject.h"

#include <QString>
#include <QStringList>

// Turns the local folder of a sync setting into the local status map: one
// FileObject per file and folder below it, keyed by its normalised
// relative path. Symbolic links are left out, hidden entries kept.
class SyncState
{
public:
    static const int maxDepth = 50;

    // ok (when given) tells a usable base folder apart from a missing or
    // unreadable one: both give an empty map, but only the first means
    // that the folder is really empty.
    // undecodable (when given) receives the relative paths, as far as they
    // can be shown, of the names that the listing leaves out because they
    // are not valid in the file name encoding.
    FileObjectHash scan(const QString &baseDir, bool *ok = nullptr, QStringList *undecodable = nullptr);

private:
    void walk(const QString &absoluteDir, const QString &prefix, const QString &diskPrefix, int depth,
              FileObjectHash &result);
    void collectUndecodable(const QString &absoluteDir, const QString &childPrefix);

    QStringList *m_undecodable = nullptr;
};
