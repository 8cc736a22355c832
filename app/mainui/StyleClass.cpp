/*
 * Edits the list of style names on a widget and writes it back only when it really changed.
 */
#include "mainui/StyleClass.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

void writeClasses(QWidget *widget, const QStringList &classes)
{
    widget->setProperty("class", classes);
    // Property selectors are evaluated when a widget is polished, so setting the property alone
    // would leave the old look in place.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

void addStyleClass(QWidget *widget, const QString &name)
{
    QStringList classes = widget->property("class").toStringList();
    if (classes.contains(name))
        return;
    classes.append(name);
    writeClasses(widget, classes);
}

void removeStyleClass(QWidget *widget, const QString &name)
{
    QStringList classes = widget->property("class").toStringList();
    if (!classes.contains(name))
        return;
    classes.removeOne(name);
    writeClasses(widget, classes);
}
