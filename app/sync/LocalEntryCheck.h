#pragma once

#include "database/FileObject.h"

#include <QSet>
#include <QString>

// Checks of the local entries behind a plan that the scan alone cannot
// make: what stands where the scan found no file, and whether a file still
// holds what was recorded of it.
class LocalEntryCheck
{
public:
    // Paths of files (recorded, or listed by the service) where the local
    // folder now holds a link, pipe, socket or device. The scan passes such
    // entries over, so without this they would read as deleted, or as free
    // for a download.
    static QSet<QString> specialEntries(const FileObjectHash &local, const FileObjectHash &last,
                                        const FileObjectHash &remote, const QString &base);

    // Whether the local file at path holds other content than the record
    // says; false when the record has no checksum or the file cannot be read.
    static bool differsFromRecord(const QString &path, const FileObject &record);
};
