/*
 * Passes the parent on to QToolButton and adds no behaviour.
 */
#include "ToolButton.h"

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
}

ToolButton::~ToolButton() = default;
