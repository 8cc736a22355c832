#pragma once

#include "database/FileObject.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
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

    // The entry's modification time in milliseconds, rounded down; also a
    // time at the epoch, which Qt reports as no time.
    static QDateTime modificationTime(const QFileInfo &info);

    // Files whose names match are the engine's own temporary files: they are
    // left out of the map and listed in leftovers() (paths as on disk).
    void setLeftoverPattern(const QRegularExpression &pattern) { m_leftoverPattern = pattern; }
    const QStringList &leftovers() const { return m_leftovers; }
    // Entries left out because an earlier name of their folder normalises to
    // the same key (they differ only in Unicode form); paths as on disk.
    const QStringList &unicodeTwins() const { return m_twins; }

private:
    void walk(const QString &absoluteDir, const QString &prefix, const QString &diskPrefix, int depth,
              FileObjectHash &result);

    QStringList *m_undecodable = nullptr;
    QRegularExpression m_leftoverPattern;
    QStringList m_leftovers;
    QStringList m_twins;
};
