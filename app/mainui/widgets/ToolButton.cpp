/*
 * Hands the parent to QToolButton and adds nothing else.
 */
#include "mainui/widgets/ToolButton.h"

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
}

ToolButton::~ToolButton() = default;
