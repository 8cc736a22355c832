/*
 * Each constructor forwards its arguments to the matching QPushButton constructor; both look flags
 * start as false.
 */
#include "mainui/widgets/PushButton.h"

PushButton::PushButton(QWidget *parent)
    : QPushButton(parent)
{
}

PushButton::PushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

PushButton::PushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
}

PushButton::~PushButton() = default;
