#pragma once

#include <QString>

class QWidget;

// Named style classes live in the widget's dynamic property "class" (a list
// of texts); style sheets select on them with [class~="name"]. Both functions
// re-polish the widget only when the list really changed.
void addStyleClass(QWidget *widget, const QString &name);
void removeStyleClass(QWidget *widget, const QString &name);
