#pragma once

#include <QComboBox>

// A combo box whose drop-down is always a QListView, so the style sheets can
// reach its items ("ComboBox QListView::item"), and whose single entries can
// be hidden without removing them from the model.
class ComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ComboBox(QWidget *parent = nullptr);

    bool isItemVisible(int row) const;
    void setItemVisible(int row, bool visible);
};
