#pragma once

#include "syncui/widgets/ComboBox.h"

// The search choices beside the password list's search field.
class SearchComboBox : public ComboBox
{
    Q_OBJECT

public:
    explicit SearchComboBox(QWidget *parent = nullptr);
};
