/*
 * Both heights live in the table's two headers, not in fields here: the horizontal header's widget
 * height and the vertical header's default section size.
 */
#include "TableView.h"

#include <QHeaderView>

TableView::TableView(QWidget *parent)
    : QTableView(parent)
{
}

int TableView::horizontalHeaderHeight() const
{
    return horizontalHeader()->height();
}

void TableView::setHorizontalHeaderHeight(int height)
{
    horizontalHeader()->setFixedHeight(height);
}

int TableView::rowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TableView::setRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}
