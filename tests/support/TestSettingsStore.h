#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// An empty per-user settings store of its own for one test. It gives the
// application a unique identity, so QSettings() built with the default
// constructor and open() reach the same store, and removes the store again
// when it goes away. Needs a TestEnvironment (the store lives in its
// temporary config folder) and an application object.
class TestSettingsStore
{
public:
    explicit TestSettingsStore(const QString &organizationName = QStringLiteral("Calvenor"));
    ~TestSettingsStore();

    TestSettingsStore(const TestSettingsStore &) = delete;
    TestSettingsStore &operator=(const TestSettingsStore &) = delete;

    QString organizationName() const { return m_organization; }
    QString applicationName() const { return m_application; }

    // A new handle on the store (as a restarted program would open it).
    std::unique_ptr<QSettings> open() const;
    // The store's file.
    QString filePath() const;
    // Removes every key.
    void clear() const;

private:
    QString m_organization;
    QString m_application;
    QString m_previousOrganization;
    QString m_previousApplication;
};
