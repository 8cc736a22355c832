/*
 * Hidden rows are recorded in the popup's list view alone, so the model and its indexes stay
 * unchanged.
 */
#include "ComboBox.h"

#include <QListView>

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setView(new QListView(this));
}

bool ComboBox::isItemVisible(int row) const
{
    auto *list = qobject_cast<QListView *>(view());
    // With any other view every row counts as visible.
    return !(list && list->isRowHidden(row));
}

void ComboBox::setItemVisible(int row, bool visible)
{
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setRowHidden(row, !visible);
}
