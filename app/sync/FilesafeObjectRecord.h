#pragma once

#include "database/FileObject.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// One remote object (file or folder) of a file-safe listing.
class FilesafeObjectRecord
{
public:
    FilesafeObjectRecord();

    // Reads all seven keys or changes nothing but the error text.
    bool fromJson(const QJsonObject &object);
    QString errorString() const { return m_error; }

    QString getName() const;
    bool isDirectChildOf(const QString &folderPath) const;
    bool isDirectChildOf(const FilesafeObjectRecord &folder) const { return isDirectChildOf(folder.path); }
    bool isWithin(const QString &folderPath) const;
    bool isWithin(const FilesafeObjectRecord &folder) const { return isWithin(folder.path); }

    FileObject toFileObject() const;
    QString toString() const;

    QString objectId;
    QString path;
    qint64 size = 0;
    QString mtime;
    QString access;
    QString type;
    QString checksum;

private:
    QString m_error;
};
