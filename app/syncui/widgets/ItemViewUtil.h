#pragma once

class QAbstractItemModel;
class QAbstractItemView;

// Gives the view a new model and disposes of the old model and its selection
// model: the view owns neither, so every reload would otherwise keep a whole
// table (with its row widgets) until the view goes.
void replaceModel(QAbstractItemView *view, QAbstractItemModel *model);
