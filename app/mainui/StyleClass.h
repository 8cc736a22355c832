#pragma once

#include <QString>

class QWidget;

// Named style classes in a widget's "class" property, which the style sheets
// select with [class~="name"]. Both re-polish only when the list changed.
void addStyleClass(QWidget *widget, const QString &name);
void removeStyleClass(QWidget *widget, const QString &name);
