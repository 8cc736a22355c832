#pragma once

#include <QProcessEnvironment>
#include <QString>

// The variables a drive daemon starts from, added to env: its mount point,
// its storage folder, and an aes128 key as hex text.
inline QProcessEnvironment daemonEnvironment(QProcessEnvironment env, const QString &mount, const QString &storage,
                                             const QString &keyHex)
{
    env.insert(QStringLiteral("VANTOREL_MOUNT"), mount);
    env.insert(QStringLiteral("VANTOREL_STORAGE"), storage);
    env.insert(QStringLiteral("VANTOREL_METHOD"), QStringLiteral("aes128"));
    env.insert(QStringLiteral("VANTOREL_KEY"), keyHex);
    return env;
}
