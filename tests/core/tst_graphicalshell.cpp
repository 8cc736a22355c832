// Revealing a file in the file manager never holds the window: the request
// goes out and the window's loop runs on while the file manager answers.

#include "LogCapture.h"
#include "TestMain.h"

#include "core/GraphicalShell.h"

#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// The file manager's side of the interface, served from this thread: a call
// that waited for its answer would wait for this very loop.
class StandInFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

} // namespace

class TestGraphicalShell : public QObject
{
    Q_OBJECT

private slots:
    void revealGoesOutWithoutWaiting()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus (run under dbus-run-session)");
        StandInFileManager manager;
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("files"));
        QVERIFY(other.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        QVERIFY(other.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                     QDBusConnection::ExportAllSlots));

        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/report.txt");
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        LogCapture log;
        GraphicalShell::create()->showFile(file);
        // Delivered only once the loop runs again: showFile did not wait.
        QCOMPARE(manager.shown, QStringList());
        QTRY_COMPARE(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
        QTest::qWait(50);
        // Answered, so the folder is not opened in its place.
        QVERIFY2(log.texts().filter(QStringLiteral("file manager interface unavailable")).isEmpty(),
                 qPrintable(log.texts().join('\n')));
        QDBusConnection::disconnectFromBus(QStringLiteral("files"));
    }
};

CORVANE_TEST_MAIN(TestGraphicalShell)
#include "tst_graphicalshell.moc"
