#pragma once

#include <QToolButton>

// A tool button the style sheets address by class name.
class ToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButton(QWidget *parent = nullptr);
    ~ToolButton() override;
};
