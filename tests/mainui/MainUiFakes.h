#pragma once

// Doubles for the pages the main page places, and the brand set-up the main
// window's tests share. The fakes record what the main page asks of them.

#include "mainui/widgets/IMainFileSafeView.h"
#include "mainui/widgets/IMainSettingsView.h"
#include "passwords/IPasswordsView.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"

#include <QList>
#include <memory>

class FakeFileSafeView : public IMainFileSafeView
{
public:
    using IMainFileSafeView::IMainFileSafeView;
    void setSelectedTab(FILE_SAFE_TAB tab) override { selectedTabs.append(tab); }
    void cleanup() override { ++cleanups; }
    void reportAttention(int count) { emit attentionCountChanged(count); }
    QList<int> selectedTabs;
    int cleanups = 0;
};

class FakeSettingsView : public IMainSettingsView
{
public:
    using IMainSettingsView::IMainSettingsView;
};

class FakePasswordsView : public IPasswordsView
{
public:
    using IPasswordsView::IPasswordsView;
    void requestPasswords() override { ++requests; }
    void addNewPassword() override {}
    int requests = 0;
};

// The built-in configuration with another brand key, as a brand's build has it.
struct BrandLocations
{
    explicit BrandLocations(const QString &brand = QStringLiteral("velto"))
    {
        config.load(QStringLiteral(":/config.json"));
        config.setString(QStringLiteral("brand/brand"), brand);
        locations = std::make_unique<AppLocations>(&config);
    }
    ConfigurationManager config;
    std::unique_ptr<AppLocations> locations;
};
