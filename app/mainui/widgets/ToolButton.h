#pragma once

#include <QToolButton>

// A tool button that style sheets can address by its own class name.
class ToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolButton(QWidget *parent = nullptr);
    ~ToolButton() override;
};
