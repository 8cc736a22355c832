#pragma once

#include <QObject>

// Starts the client when the user logs in to the desktop: an XDG autostart
// entry "<application name>.desktop" that runs the program.
class StartOnStartup : public QObject
{
    Q_OBJECT
public:
    explicit StartOnStartup(QObject *parent = nullptr);

    // True when the entry exists and runs this very program.
    static bool isEnabled();
    // Both return whether the wish holds afterwards; a failed write warns.
    static bool enable();
    static bool disable();

    static QString entryPath();
    // The Exec value that runs the program at that path.
    static QString execLine(const QString &program);
};
