/*
 * Keeps the remote objects parsed from a reply and lays them out as a tree, a table or text.
 * fromJson parses the elements into a local list and replaces the current one only at the end. The
 * tree is built by recursion from the flat record paths alone, so the records may come in any
 * order. Both fill methods clear the model they are given before they add to it.
 */
#include "sync/FilesafeObjectsTO_v2.h"

#include "connection/base/JsonReader.h"

#include <QJsonArray>
#include <QStandardItemModel>
#include <QStringList>

bool FilesafeObjectsTO_v2::fromJson(const QJsonObject &object)
{
    bool ok = false;
    QString errorText;
    const QJsonArray array = JsonReader::getArray(object, QStringLiteral("filesafe_objects"), true, &ok, &errorText);
    if (!ok) {
        error = errorText;
        return false;
    }
    QList<FilesafeObjectRecord> list;
    for (const QJsonValue &value : array) {
        const QJsonObject element = JsonReader::toObject(value, &ok, &errorText);
        if (!ok) {
            error = errorText;
            return false;
        }
        FilesafeObjectRecord record;
        // One bad element rejects the whole reply, so objects does not end up with part of a
        // listing.
        if (!record.fromJson(element)) {
            error = record.errorString();
            return false;
        }
        list.append(record);
    }
    objects = list;
    return true;
}

int FilesafeObjectsTO_v2::countByType(const QString &type) const
{
    int count = 0;
    for (const FilesafeObjectRecord &record : objects)
        count += record.type == type ? 1 : 0;
    return count;
}

void FilesafeObjectsTO_v2::fillTreeModel(QStandardItemModel *model, const QString &typeFilter) const
{
    model->clear();
    model->setColumnCount(1);
    // clear() drops the columns too, and the model refuses header data for a column it does not
    // have, so the column count is set first.
    model->setHeaderData(0, Qt::Horizontal, QStringLiteral("Name"), Qt::EditRole);
    auto *top = new QStandardItem(QStringLiteral("/"));
    model->invisibleRootItem()->appendRow(top);

    QList<FilesafeObjectRecord> source;
    for (const FilesafeObjectRecord &record : objects) {
        // The filter works before the tree is built. With "f" the folder records are gone, so a
        // file inside a folder finds no parent item and does not appear; only files at the root
        // do.
        if (typeFilter.isEmpty() || record.type == typeFilter)
            source.append(record);
    }
    appendChildItems(top, QString(), source);
}

// Returns the number of items added below parent at all levels. For a, a/b, a/b/c and d, the call
// for the root returns 4: three from the branch of a, one for d. A record whose parent folder is
// not in the list gets no item.
int FilesafeObjectsTO_v2::appendChildItems(QStandardItem *parent, const QString &folderPath,
                                           const QList<FilesafeObjectRecord> &records)
{
    if (records.isEmpty())
        return 0;
    int count = 0;
    for (const FilesafeObjectRecord &child : records) {
        if (!child.isDirectChildOf(folderPath))
            continue;
        auto *item = new QStandardItem(child.getName());
        item->setData(child.objectId, objectIdRole);
        // The parent item takes ownership of the new one, and through it the model does.
        parent->appendRow(item);
        ++count;
        QList<FilesafeObjectRecord> inside;
        for (const FilesafeObjectRecord &record : records) {
            // Deeper levels search only the records of this branch. The child itself is among them
            // but is not its own direct child, so the recursion ends once nothing lies deeper.
            if (record.isWithin(child.path))
                inside.append(record);
        }
        if (!inside.isEmpty())
            count += appendChildItems(item, child.path, inside);
    }
    return count;
}

void FilesafeObjectsTO_v2::fillTableModel(QStandardItemModel *model) const
{
    model->clear();
    model->setColumnCount(5);
    const QStringList headers = {QStringLiteral("Name"), QStringLiteral("Path"), QStringLiteral("Type"),
                                 QStringLiteral("Size"), QStringLiteral("Modified")};
    for (int column = 0; column < headers.size(); ++column)
        model->setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);
    model->setRowCount(objects.size());
    for (int row = 0; row < objects.size(); ++row) {
        const FilesafeObjectRecord &record = objects.at(row);
        QStringList parts = record.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Taking the name off leaves the parent folder for the Path column: "/a/b/c.txt" gives
        // "c.txt" and "a/b", and an object at the root gets an empty path.
        const QString name = parts.isEmpty() ? QString() : parts.takeLast();
        // The cells must keep the order of the headers above, as both are placed by column index.
        const QStringList cells = {name, parts.join(QLatin1Char('/')), record.type, QString::number(record.size),
                                   record.mtime};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QStandardItem(cells.at(column));
            item->setEditable(false);
            model->setItem(row, column, item);
        }
    }
}

QString FilesafeObjectsTO_v2::toString() const
{
    QStringList texts;
    for (const FilesafeObjectRecord &record : objects)
        texts.append(record.toString());
    // An empty listing gives "filesafe_objects:[]".
    return QStringLiteral("filesafe_objects:[") + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}
