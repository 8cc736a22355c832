#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the XDG folders (config, data, cache, runtime) and Qt's standard
// paths at a private temporary folder, so a test never touches the real home.
// Create one before the QCoreApplication, e.g. in main via TEST_ENV_MAIN.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const;
    // A fresh, empty folder below root().
    QString newFolder(const QString &name) const;

private:
    QTemporaryDir m_dir;
};
