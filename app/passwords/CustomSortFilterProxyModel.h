#pragma once

#include <QList>
#include <QSortFilterProxyModel>

// Filters the password table over chosen columns: a text pattern on the
// visible texts, or (column 2) a ";"-separated list of entry ids.
class CustomSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit CustomSortFilterProxyModel(QObject *parent = nullptr);

    void setColumns(const QList<int> &columns);
    void setColumn(int column);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QList<int> columns;
};
