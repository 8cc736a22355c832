#pragma once

#include <QString>

class QWidget;

// Named style classes in a widget's "class" property, for the style sheets'
// [class~="name"] selectors; a change re-polishes the widget at once.
void addStyleClass(QWidget *widget, const QString &name);
void removeStyleClass(QWidget *widget, const QString &name);
