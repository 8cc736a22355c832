#pragma once

#include "sync/FilesafeObjectRecord.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class QStandardItem;
class QStandardItemModel;

// The remote objects of one file safe as a listing, an upload or a folder
// creation answers them.
class FilesafeObjectsTO_v2
{
public:
    static const int objectIdRole = 257;

    bool fromJson(const QJsonObject &object);
    QString errorString() const { return error; }
    int size() const { return objects.size(); }
    int countByType(const QString &type) const;

    // One column: a "/" item with the folder tree below it, in reply order.
    void fillTreeModel(QStandardItemModel *model, const QString &typeFilter) const;
    // Name, Path, Type, Size, Modified: one read-only row per record.
    void fillTableModel(QStandardItemModel *model) const;
    QString toString() const;

    QList<FilesafeObjectRecord> objects;
    QString error;

private:
    static int appendChildItems(QStandardItem *parent, const QString &folderPath,
                                const QList<FilesafeObjectRecord> &records);
};
