// The folder icon as the desktop's file manager reads it (gio info).

#include "LogCapture.h"
#include "TestMain.h"

#include "core/FolderIconSink.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Asks the gio tool in a separate process, so the answer comes from the desktop's metadata rather
// than from anything the sink remembers. The result is empty when the attribute is not set, but
// also when gio cannot be started or prints nothing in ten seconds.
QString gioIcon(const QString &folder)
{
    QProcess gio;
    gio.start("gio", {"info", "-a", "metadata::custom-icon", folder});
    gio.waitForFinished(10000);
    const QString out = QString::fromUtf8(gio.readAllStandardOutput());
    const int at = out.indexOf("metadata::custom-icon: ");
    // The label is 23 characters long, so at + 23 is where the value begins. The rest is cut at
    // the first line break.
    return at < 0 ? QString() : out.mid(at + 23).section('\n', 0, 0).trimmed();
}

} // namespace

class TestFolderIcon : public QObject
{
    Q_OBJECT

private slots:
    void setReadAndClear()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus (run under dbus-run-session)");
        QTemporaryDir dir;
        const QString folder = dir.path() + "/Synced";
        QDir().mkpath(folder);
        auto sink = FolderIconSink::create();
        // A new folder must start without an icon, otherwise the comparisons below would not show
        // that setIcon did the work.
        QVERIFY(sink->icon(folder).isEmpty());
        QVERIFY(sink->setIcon(folder, "file:///opt/client/folder_icon_win.ico"));
        QCOMPARE(sink->icon(folder), QStringLiteral("file:///opt/client/folder_icon_win.ico"));
        QCOMPARE(gioIcon(folder), QStringLiteral("file:///opt/client/folder_icon_win.ico"));
        // Nothing was written into the synced folder itself.
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        QVERIFY(sink->clearIcon(folder));
        QVERIFY(sink->icon(folder).isEmpty());
        QCOMPARE(gioIcon(folder), QString());
    }

    // Without a metadata store (no session bus) every setting fails alike;
    // the log says so once. Runs in a child of this test without the bus.
    void missingStoreLogsOnce()
    {
        // The first pass starts this same program again with the variable set and judges the exit
        // code. The variable sends the child to the real test below and keeps it from starting a
        // child of its own.
        if (qEnvironmentVariableIsEmpty("FOLDERICON_NO_STORE")) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove("DBUS_SESSION_BUS_ADDRESS");
            env.insert("FOLDERICON_NO_STORE", "1");
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {"missingStoreLogsOnce"});
            QVERIFY(child.waitForFinished(30000));
            // QtTest's exit code counts failures, so a skip in the child passes here too.
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        QTemporaryDir dir;
        auto sink = FolderIconSink::create();
        LogCapture log;
        int failed = 0;
        for (const char *name : {"A", "B", "C"}) {
            QDir().mkpath(dir.path() + "/" + name);
            // A refused setting adds 1, an accepted one adds 0.
            failed += !sink->setIcon(dir.path() + "/" + name, "file:///opt/client/folder_icon_win.ico");
        }
        if (failed == 0)
            QSKIP("a metadata store answers even without the session bus");
        // A mixture of one or two failures is an error: either the store answers or all three
        // settings fail, and then they share one log line.
        QCOMPARE(failed, 3);
        QCOMPARE(log.texts().filter("FolderIconSink: cannot set the icon").size(), 1);
    }
};

CORVANE_TEST_MAIN(TestFolderIcon)
#include "tst_foldericon.moc"
