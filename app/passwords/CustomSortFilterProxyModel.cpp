/*
 * Accepts a row as soon as one of the chosen columns matches the filter expression, and accepts
 * every row while no column is chosen.
 */
#include "passwords/CustomSortFilterProxyModel.h"

#include <QRegExp>

CustomSortFilterProxyModel::CustomSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

// Only stores the list; rows are tested against it at the next filtering, such as when a pattern
// is set afterwards.
void CustomSortFilterProxyModel::setColumns(const QList<int> &newColumns)
{
    columns = newColumns;
}

void CustomSortFilterProxyModel::setColumn(int column)
{
    columns = {column};
}

bool CustomSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (columns.isEmpty())
        return true;
    const QRegExp pattern = filterRegExp();
    for (int column : columns) {
        const QModelIndex index = sourceModel()->index(sourceRow, column, sourceParent);
        // Ids are compared whole: "12;7" accepts 7 but not 1. An empty pattern is handled first,
        // as splitting it gives one empty entry that matches no real id.
        if (column == 2) {
            if (pattern.pattern().isEmpty())
                return true;
            const QString id = index.data(Qt::UserRole).toString();
            if (pattern.pattern().split(QLatin1Char(';')).contains(id))
                return true;
        } else if (pattern.indexIn(index.data(Qt::DisplayRole).toString()) != -1) {
            return true;
        }
    }
    return false;
}
