#include "core/StartOnStartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

QString execLine()
{
    // Quoted so a path with blanks stays one argument (desktop entry quoting rules).
    QString path = QCoreApplication::applicationFilePath();
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    path.replace(QLatin1Char('`'), QStringLiteral("\\`")).replace(QLatin1Char('$'), QStringLiteral("\\$"));
    return QStringLiteral("Exec=\"%1\"").arg(path);
}

} // namespace

QString StartOnStartup::entryPath()
{
    // The XDG base directory rules: $XDG_CONFIG_HOME, else ~/.config.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    QString name = QCoreApplication::applicationName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return config + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

bool StartOnStartup::isEnabled()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    return lines.contains(execLine());
}

bool StartOnStartup::enable()
{
    if (isEnabled())
        return true;
    QDir().mkpath(QFileInfo(entryPath()).absolutePath());
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return true;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << QCoreApplication::applicationName() << "\n"
        << execLine() << "\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    file.commit();
    return true;
}

bool StartOnStartup::disable()
{
    if (isEnabled())
        QFile::remove(entryPath());
    return true;
}
