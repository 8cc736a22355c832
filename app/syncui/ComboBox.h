#pragma once

#include <QComboBox>

// A combo box whose drop-down list is a list view, so single rows can be hidden.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    // The row stays in the model and the current row is left alone.
    void setItemVisible(int row, bool visible);
    bool isItemVisible(int row) const;
};
