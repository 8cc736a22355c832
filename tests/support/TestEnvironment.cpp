/*
 * Makes one folder for each variable inside a temporary directory and exports the paths in the
 * process environment, which child processes inherit. The directory is deleted with the object.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

TestEnvironment::TestEnvironment()
{
    const QString base = m_dir.path();
    const struct { const char *var; const char *sub; } folders[] = {
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"HOME", "home"},
    };
    for (const auto &f : folders) {
        const QString path = base + QLatin1Char('/') + QLatin1String(f.sub);
        QDir().mkpath(path);
        // The XDG rules ask for owner-only access (0700) on the runtime folder; the other folders
        // simply get the same mode.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(f.var, path.toLocal8Bit());
    }
    QStandardPaths::setTestModeEnabled(true);
}

TestEnvironment::~TestEnvironment() = default;

QString TestEnvironment::root() const
{
    return m_dir.path();
}

QString TestEnvironment::newFolder(const QString &name) const
{
    const QString path = m_dir.path() + QStringLiteral("/work/") + name;
    // A second call with the same name deletes what the first one's folder held.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}
