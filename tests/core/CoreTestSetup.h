#pragma once

// Set-up shared by the tests of the application core: test files, the
// built-in configuration, and the tree with a user settings store over it.

#include "TestSettingsStore.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>

// The text of the exception f throws; "<no exception>" when it returns.
inline QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no exception>");
}

// Writes content to path; a test whose files cannot be set up stops at once.
inline QString writeTestFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qUtf8Printable(path));
    return path;
}

// The configuration tree as the program loads it from its built-in files.
inline ConfigurationManager builtInConfiguration()
{
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    return config;
}

// The program's start-up order: the built-in tree, the brand locations over
// it, then a private user settings store (holding the given values first)
// attached to the tree.
struct ConfiguredStore
{
    TestSettingsStore store;
    ConfigurationManager config = builtInConfiguration();
    std::unique_ptr<AppLocations> locations = std::make_unique<AppLocations>(&config);
    std::unique_ptr<QSettings> settings;

    explicit ConfiguredStore(const QVariantMap &stored = {})
    {
        {
            auto s = store.open();
            for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
                s->setValue(it.key(), it.value());
        }
        settings = store.open();
        config.attachSettings(settings.get());
    }
};
