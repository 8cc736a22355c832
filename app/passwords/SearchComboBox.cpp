/*
 * Fills the search chooser with five labels, each paired with its own position, and starts at the
 * first.
 */
#include "passwords/SearchComboBox.h"

SearchComboBox::SearchComboBox(QWidget *parent)
    : ComboBox(parent)
{
    addItem(tr("All fields"), 0);
    addItem(tr("Title"), 1);
    addItem(tr("Username"), 2);
    addItem(tr("Web Address"), 3);
    addItem(tr("Password"), 4);
    setCurrentIndex(0);
}
