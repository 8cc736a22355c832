/*
 * Changes the list of names in the widget's "class" property, then takes the style off and applies
 * it again so that property selectors are evaluated anew.
 */
#include "mainui/widgets/StyleClass.h"

#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

const char *const classProperty = "class";

void writeClasses(QWidget *widget, const QStringList &classes)
{
    widget->setProperty(classProperty, classes);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

void addStyleClass(QWidget *widget, const QString &name)
{
    QStringList classes = widget->property(classProperty).toStringList();
    if (classes.contains(name))
        return;
    classes.append(name);
    writeClasses(widget, classes);
}

void removeStyleClass(QWidget *widget, const QString &name)
{
    QStringList classes = widget->property(classProperty).toStringList();
    // False means the name was absent; one removal is enough because addStyleClass adds no
    // duplicates.
    if (!classes.removeOne(name))
        return;
    writeClasses(widget, classes);
}
