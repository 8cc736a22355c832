#include "syncui/widgets/ItemViewUtil.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>

void replaceModel(QAbstractItemView *view, QAbstractItemModel *model)
{
    QAbstractItemModel *old = view->model();
    if (old == model)
        return;
    QItemSelectionModel *oldSelection = view->selectionModel();
    // Setting a model resets the view, which releases the old index widgets.
    view->setModel(model);
    if (oldSelection && oldSelection != view->selectionModel())
        oldSelection->deleteLater();
    if (old)
        old->deleteLater();
}
