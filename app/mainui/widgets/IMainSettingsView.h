#pragma once

#include <QFrame>

// The general settings page as the main page sees it; the settings views
// implement it.
class IMainSettingsView : public QFrame
{
    Q_OBJECT
public:
    explicit IMainSettingsView(QWidget *parent = nullptr)
        : QFrame(parent)
    {
    }
    ~IMainSettingsView() override = default;
};
