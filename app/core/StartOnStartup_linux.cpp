/*
 * Writes, recognises and removes the desktop autostart entry of the running program. The entry
 * file is the only state: isEnabled() looks in it for the exact Exec line that execLine() builds.
 * enable() and disable() both ask isEnabled() first, so repeating either changes nothing.
 */
#include "core/StartOnStartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

StartOnStartup::StartOnStartup(QObject *parent)
    : QObject(parent)
{
}

QString StartOnStartup::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
           + QCoreApplication::applicationName() + QStringLiteral(".desktop");
}

QString StartOnStartup::execLine(const QString &program)
{
    // Desktop Entry quoting: the path in double quotes, with '"', '`', '$'
    // and '\' escaped by a backslash; '%' doubled; then the string escape
    // of the file format doubles every backslash once more.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Last, so that the backslashes added above are doubled too: /opt/a$b has become "/opt/a\$b"
    // and ends as "/opt/a\\$b", while a backslash in the path itself ends as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

bool StartOnStartup::isEnabled()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString expected = QStringLiteral("Exec=") + execLine(QCoreApplication::applicationFilePath());
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        // The whole line must match, so an entry that runs a program at another path counts as not
        // enabled.
        if (in.readLine() == expected)
            return true;
    }
    return false;
}

bool StartOnStartup::enable()
{
    if (isEnabled())
        return true;
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning("StartOnStartup::enable: cannot create folder of '%s'", qUtf8Printable(path));
        return false;
    }
    // The text goes to a temporary file that replaces the entry only in commit(), so a failed
    // write leaves an earlier entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning("StartOnStartup::enable: cannot write '%s': %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    QString name = QCoreApplication::applicationName();
    // Backslashes first: the other way round, the one in a new "\n" would be doubled.
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << name << "\n"
        << "Exec=" << execLine(QCoreApplication::applicationFilePath()) << "\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // QTextStream buffers, and text not flushed here would be missing from the committed file.
    out.flush();
    if (!file.commit()) {
        qWarning("StartOnStartup::enable: cannot write '%s': %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

bool StartOnStartup::disable()
{
    // Also covers an entry that runs another program: it is left in place.
    if (!isEnabled())
        return true;
    QFile file(entryPath());
    if (!file.remove()) {
        qWarning("StartOnStartup::disable: cannot remove '%s': %s", qUtf8Printable(entryPath()),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}
