#pragma once

#include "database/FilesafeTO_v2.h"
#include "sync/FilesafeObjectRecord.h"
#include "sync/FilesafeObjectsTO_v2.h"

#include <QList>
#include <QString>

// Tests an answer of the service against itself, against the request it
// answers and against what else the service said of the safes, before the
// engine acts on it. Each test gives an empty text for a sound answer, else
// what is wrong with it, for the log and the user.
class ServiceAnswerCheck
{
public:
    // A listing of remoteDir in the safe own, among the stored safes.
    static QString listing(const FilesafeObjectsTO_v2 &objects, const QString &remoteDir, const FilesafeTO_v2 &own,
                           const QList<FilesafeTO_v2> &safes);

    // The answer to the creation of the folder at remotePath (from the safe's
    // root).
    static QString createdFolder(const FilesafeObjectsTO_v2 &objects, const QString &remotePath);
};
