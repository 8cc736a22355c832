/*
 * Hides single rows of the popup through a QListView installed as its view; without a list view
 * each row counts as visible.
 */
#include "syncui/ComboBox.h"

#include <QListView>

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setView(new QListView(this));
}

void ComboBox::setItemVisible(int row, bool visible)
{
    auto *list = qobject_cast<QListView *>(view());
    if (list)
        list->setRowHidden(row, !visible);
}

bool ComboBox::isItemVisible(int row) const
{
    auto *list = qobject_cast<QListView *>(view());
    return !list || !list->isRowHidden(row);
}
