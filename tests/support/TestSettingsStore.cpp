/*
 * Swaps the names that identify the application for the lifetime of the object and puts the
 * previous ones back at the end. The random part of the name gives each instance its own file.
 */
#include "TestSettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

TestSettingsStore::TestSettingsStore(const QString &organizationName)
    : m_organization(organizationName)
    , m_application(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128))
    , m_previousOrganization(QCoreApplication::organizationName())
    , m_previousApplication(QCoreApplication::applicationName())
{
    QCoreApplication::setOrganizationName(m_organization);
    QCoreApplication::setApplicationName(m_application);
}

TestSettingsStore::~TestSettingsStore()
{
    // Handles from open() should be gone by now: a QSettings with unsaved changes writes them when
    // destroyed, which would create the file again.
    const QString path = filePath();
    QFile::remove(path);
    QCoreApplication::setOrganizationName(m_previousOrganization);
    QCoreApplication::setApplicationName(m_previousApplication);
}

std::unique_ptr<QSettings> TestSettingsStore::open() const
{
    return std::make_unique<QSettings>(m_organization, m_application);
}

QString TestSettingsStore::filePath() const
{
    return open()->fileName();
}

void TestSettingsStore::clear() const
{
    auto settings = open();
    settings->clear();
    settings->sync();
}
