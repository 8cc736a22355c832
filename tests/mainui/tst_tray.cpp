// The tray icon as a desktop's tray host sees it over D-Bus: picture and tool
// tip per state, the frames while syncing, the menu, and the message after a
// run.
#include "ClientFixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>

namespace {

// Asks the tray host without blocking: it calls back into this process.
QJsonObject describe()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("test.TrayHost"), QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("test.TrayHost"),
        QStringLiteral("Describe"));
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call, 10000));
    if (!QTest::qWaitFor([&] { return watcher.isFinished(); }, 12000))
        return QJsonObject();
    QDBusPendingReply<QString> reply = watcher;
    return QJsonDocument::fromJson(reply.value().toUtf8()).object();
}

QStringList menuOf(const QJsonObject &item)
{
    QStringList labels;
    for (const QJsonValue &v : item.value(QStringLiteral("menu")).toArray())
        labels << v.toString();
    return labels;
}

} // namespace

class TestTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void followsLoginAndRuns();

private:
    QProcess host;
};

void TestTray::initTestCase()
{
    host.start(qEnvironmentVariable("CORVANE_TRAY_HOST"), QStringList());
    QVERIFY(host.waitForReadyRead(10000));
    QCOMPARE(host.readLine().trimmed(), QByteArray("ready"));
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
}

void TestTray::cleanupTestCase()
{
    host.kill();
    host.waitForFinished();
}

void TestTray::followsLoginAndRuns()
{
    ClientFixture f;
    QVERIFY(f.start());
    QVERIFY(f.window->globalActions()->systemTrayIcon());
    QVERIFY(QTest::qWaitFor([] { return describe().contains(QStringLiteral("icon")); }, 10000));

    const QJsonObject loggedOut = describe();
    QCOMPARE(loggedOut.value(QStringLiteral("tooltip")).toString(), QString());
    QVERIFY(menuOf(loggedOut).contains(QStringLiteral("Login")));
    QVERIFY(!menuOf(loggedOut).contains(QStringLiteral("Logout")));

    f.h.scheduler->setSynchronize(false); // no automatic run: the test plays the runs
    QVERIFY(f.logIn());
    QTRY_VERIFY(describe().value(QStringLiteral("icon")) != loggedOut.value(QStringLiteral("icon")));
    const QJsonObject idle = describe();
    QCOMPARE(idle.value(QStringLiteral("tooltip")).toString(), QString());
    for (const char *shown : {"Logout", "Sync All", "Settings", "File Sync Activities", "Password Safe"})
        QVERIFY2(menuOf(idle).contains(QLatin1String(shown)), shown);
    QVERIFY(!menuOf(idle).contains(QStringLiteral("Login")));

    // A click on the icon raises the window and opens the menu at the cursor.
    f.window->hide(); // closed to the tray
    QMenu *menu = f.window->globalActions()->systemTrayMenu();
    bool menuShown = false;
    // The menu runs its own loop until it closes: close it once it shows.
    connect(menu, &QMenu::aboutToShow, this, [&] {
        menuShown = true;
        QTimer::singleShot(100, menu, &QMenu::hide);
    });
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
                                                idle.value(QStringLiteral("service")).toString(),
                                                idle.value(QStringLiteral("path")).toString(),
                                                QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"))
                                            << 0 << 0);
    QTRY_VERIFY(menuShown);
    QVERIFY(f.window->isVisible());

    // While syncing the picture moves through its frames.
    emit f.h.scheduler->syncStarted();
    QTRY_COMPARE(describe().value(QStringLiteral("tooltip")).toString(), QStringLiteral("Syncing ..."));
    QStringList frames;
    const auto sampled = [&] {
        frames << describe().value(QStringLiteral("icon")).toString();
        frames.removeDuplicates();
        return frames.size() >= 3;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(sampled(), qPrintable(frames.join(QLatin1Char(' '))), 20000);
    QVERIFY2(!frames.contains(idle.value(QStringLiteral("icon")).toString()),
             qPrintable(frames.join(QLatin1Char(' ')) + QStringLiteral(" idle ") + idle.value(QStringLiteral("icon")).toString()));
    QVERIFY(menuOf(describe()).contains(QStringLiteral("Cancel Sync")));

    // The run's end: idle picture again, and one message with the counts.
    emit f.h.scheduler->syncFinished(3, 1, {});
    QTRY_COMPARE(describe().value(QStringLiteral("icon")), idle.value(QStringLiteral("icon")));
    QTRY_COMPARE(describe().value(QStringLiteral("notifications")).toArray().size(), 1);
    const QJsonObject message = describe().value(QStringLiteral("notifications")).toArray().first().toObject();
    QCOMPARE(message.value(QStringLiteral("summary")).toString(), QStringLiteral("Synchronisation with errors"));
    QVERIFY2(message.value(QStringLiteral("body")).toString().startsWith(QStringLiteral("3 change")),
             qPrintable(message.value(QStringLiteral("body")).toString()));

    // No changes, no message.
    emit f.h.scheduler->syncStarted();
    emit f.h.scheduler->syncFinished(0, 2, {});
    QTest::qWait(300);
    QCOMPARE(describe().value(QStringLiteral("notifications")).toArray().size(), 1);
}

CORVANE_R9_TEST_MAIN(TestTray)
#include "tst_tray.moc"
