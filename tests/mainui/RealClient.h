#pragma once

// The real client program on the X display of the test (a virtual one with a
// window manager), against a stand-in service: its own home, settings and log,
// driven by xdotool as a user at mouse and keyboard drives it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <signal.h>

class RealClient
{
public:
    static constexpr int kStepMs = 30000;

    // Empty when the machine lacks what the client needs to show its window.
    static QString missing()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return QStringLiteral("needs an X display (run under xvfb-run)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return QStringLiteral("needs xdotool (scripts/setup.sh installs it)");
        return QString();
    }

    // keepBus: the client may use the test's D-Bus session (its keyring).
    RealClient(const QString &serviceUrl, const QString &caPath, bool keepBus = false)
    {
        for (const char *folder : {"home", "cache", "config", "data", "run"})
            QDir().mkpath(m_home.path() + "/" + folder);
        QFile::setPermissions(m_home.path() + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", m_home.path() + "/home");
        m_env.insert("XDG_CACHE_HOME", m_home.path() + "/cache");
        m_env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        m_env.insert("XDG_DATA_HOME", m_home.path() + "/data");
        m_env.insert("XDG_RUNTIME_DIR", m_home.path() + "/run");
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("SSL_CERT_FILE", caPath);
        m_env.insert("LANGUAGE", "en");
        if (!keepBus)
            m_env.remove("DBUS_SESSION_BUS_ADDRESS");
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("net/server", "CUSTOM");
        settings.setValue("ui/dbg_dialog_server_url", serviceUrl);
        settings.setValue("app/log_level", "DBG");
        settings.setValue("feature/encryption", false);
    }

    ~RealClient() { stop(); }

    // The client's settings file; write it only while the client does not run.
    QString settingsPath() const { return m_home.path() + "/config/Calvenor/corvaneclient.conf"; }
    QString home() const { return m_home.path() + "/home"; }

    QString log() const
    {
        QFile file(m_home.path() + "/cache/Calvenor/corvaneclient/corvaneclient.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int mark() const { return log().size(); }
    // Waits until the log, from mark on, holds the line.
    bool waitForLog(int mark, const QString &line, int ms = kStepMs) const
    {
        return QTest::qWaitFor([&]() { return log().mid(mark).contains(line); }, ms);
    }
    bool waitForLog(int mark, const QRegularExpression &line, int ms = kStepMs) const
    {
        return QTest::qWaitFor([&]() { return line.match(log().mid(mark)).hasMatch(); }, ms);
    }

    // Starts the program and waits for its window, then gives it the focus.
    bool start()
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(m_env);
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);
        m_process->start(QStringLiteral(CLIENT_PROGRAM), QStringList());
        if (!m_process->waitForStarted(10000))
            return false;
        const bool found = QTest::qWaitFor(
            [&]() {
                m_window = xdotool({"search", "--onlyvisible", "--pid", QString::number(m_process->processId()),
                                    "--name", "Calvenor Corvane Client"})
                               .section(QLatin1Char('\n'), 0, 0);
                return !m_window.isEmpty();
            },
            kStepMs);
        if (found)
            xdotool({"windowactivate", "--sync", m_window});
        return found;
    }

    // Ends the program as the session's end does; true when it ended cleanly.
    bool stop()
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return true;
        ::kill(pid_t(m_process->processId()), SIGTERM);
        if (!m_process->waitForFinished(kStepMs)) {
            m_process->kill();
            m_process->waitForFinished(kStepMs);
            return false;
        }
        return m_process->exitStatus() == QProcess::NormalExit;
    }

    QString window() const { return m_window; }

    // Runs xdotool on the test's display; its output without the line end.
    static QString xdotool(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
        if (!tool.waitForFinished(15000))
            return QString();
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // A left click at a point of the screen, with the pointer moved there first.
    static void click(const QPoint &point)
    {
        xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())});
        xdotool({"click", "1"});
    }

    static void key(const QString &name) { xdotool({"key", "--clearmodifiers", name}); }

    // The colour of one pixel of the screen as "#RRGGBB"; empty without ImageMagick.
    static QString pixel(const QPoint &point)
    {
        const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
        if (import.isEmpty())
            return QString();
        QProcess tool;
        tool.start(import, {"-window", "root", "-crop",
                            QStringLiteral("1x1+%1+%2").arg(point.x()).arg(point.y()), "-depth", "8", "txt:-"});
        if (!tool.waitForFinished(15000))
            return QString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}")).match(QString::fromLatin1(tool.readAll()));
        return m.hasMatch() ? m.captured(0).toUpper() : QString();
    }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_process;
    QString m_window;
};
