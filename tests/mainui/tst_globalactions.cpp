// The application-wide commands: which are offered in each tray state, the
// quit and logout flows around a running sync, and the menu commands.
#include "ClientFixture.h"
#include "TestTranslator.h"
#include "UrlRecorder.h"

#include "mainui/AboutDialog.h"
#include "mainui/LogDialog.h"
#include "mainui/MainTab.h"
#include "mainui/MainView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>

namespace {

// Compares with the text exactly as the action holds it, so "${APP_NAME}" is searched for with its
// placeholder. Gives null if nothing matches; apart from offered(), callers use the result
// unchecked and so need an action that exists.
QAction *action(GlobalActions *actions, const QString &text)
{
    for (QAction *a : actions->findChildren<QAction *>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The actions a user can use now, by text, in a fixed order.
QStringList offered(GlobalActions *actions)
{
    QStringList names;
    // This order is also the order of the result, so the lists in trayStates_data() have to follow
    // it.
    for (const char *text : {"Login", "Logout", "Sync All", "Cancel Sync", "Settings", "File Sync Activities",
                                "Password Safe"}) {
        QAction *a = action(actions, QLatin1String(text));
        // An action that doesn't exist counts as not offered, the same as one that is hidden or
        // disabled.
        if (a && a->isVisible() && a->isEnabled())
            names << QLatin1String(text);
    }
    return names;
}

// What a row of trayStates() does to the client, one after the other. All are signals emitted in
// place of the controller or scheduler, except CancelSync, which triggers the user's action.
enum Step { LogIn, LogOut, RunStarts, RunFinishes, RunCanceled, CancelSync };

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class TestGlobalActions : public QObject
{
    Q_OBJECT

private slots:
    // Clears the settings before each row, so the password safe choice written by one row of
    // trayStates() doesn't reach the next test.
    void init() { QSettings().clear(); }
    void trayStates_data();
    void trayStates();
    void quitFlow_data();
    void quitFlow();
    void otherClosesPass();
    void logoutFlow_data();
    void logoutFlow();
    void menuCommands();
};

void TestGlobalActions::trayStates_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<bool>("passwordSafe");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("actions");

    // What is offered while logged in with no run going. It is expected after the login and again
    // however a run ends, as long as the user stays logged in.
    const QStringList idle{"Logout", "Sync All", "Settings", "File Sync Activities", "Password Safe"};
    QTest::newRow("start") << QList<int>{} << true << 1 << QStringList{"Login"};
    QTest::newRow("logged in") << QList<int>{LogIn} << true << 2 << idle;
    QTest::newRow("syncing") << QList<int>{LogIn, RunStarts} << true << 3
                             << QStringList{"Logout", "Cancel Sync", "Settings", "File Sync Activities",
                                            "Password Safe"};
    QTest::newRow("run finished") << QList<int>{LogIn, RunStarts, RunFinishes} << true << 4 << idle;
    // A run reported as canceled by the scheduler ends in the same state as a finished one, 4. The
    // user's own Cancel Sync, in the next row, gives 5 with the same actions.
    QTest::newRow("run canceled") << QList<int>{LogIn, RunStarts, RunCanceled} << true << 4 << idle;
    QTest::newRow("cancel sync") << QList<int>{LogIn, RunStarts, CancelSync} << true << 5 << idle;
    // Logging out in the middle of a run leads straight back to the state and the single action of
    // the start, without any signal that the run has ended.
    QTest::newRow("logged out") << QList<int>{LogIn, RunStarts, LogOut} << true << 1 << QStringList{"Login"};
    // Turning the password safe off removes its one action and nothing else; the state is still 2,
    // as in "logged in".
    QTest::newRow("no password safe") << QList<int>{LogIn} << false << 2
                                      << QStringList{"Logout", "Sync All", "Settings", "File Sync Activities"};
    QTest::newRow("no password safe, syncing") << QList<int>{LogIn, RunStarts} << false << 3
                                               << QStringList{"Logout", "Cancel Sync", "Settings",
                                                              "File Sync Activities"};
}

void TestGlobalActions::trayStates()
{
    QFETCH(QList<int>, steps);
    QFETCH(bool, passwordSafe);
    QFETCH(int, state);
    QFETCH(QStringList, actions);
    // Written before the fixture exists, so the client already finds the value when it is built.
    QSettings().setValue(QStringLiteral("app/show_pwd_safe"), passwordSafe);

    ClientFixture f;
    QVERIFY(f.start());
    GlobalActions *g = f.window->globalActions();
    // The signals are emitted by hand, so neither a real login nor a real run takes place and each
    // state is reached at once.
    for (int step : steps) {
        switch (step) {
        case LogIn: emit f.controller().loggedIn(); break;
        case LogOut: emit f.controller().loggedOut(); break;
        case RunStarts: emit f.h.scheduler->syncStarted(); break;
        case RunFinishes: emit f.h.scheduler->syncFinished(0, 0, {}); break;
        case RunCanceled: emit f.h.scheduler->syncCanceled(); break;
        // Triggering a disabled action does nothing, so this step needs RunStarts before it, which
        // makes Cancel Sync available.
        case CancelSync: action(g, QStringLiteral("Cancel Sync"))->trigger(); break;
        }
    }
    QCOMPARE(g->currentTrayState(), state);
    QCOMPARE(offered(g), actions);
    // Always there, also in the menu bar.
    for (const char *text : {"Show Log", "Help", "About ${APP_NAME}", "Quit ${APP_NAME}"})
        QVERIFY2(action(g, QLatin1String(text))->isVisible() && action(g, QLatin1String(text))->isEnabled(), text);
    QStringList fileMenu;
    // Reads the first menu of the bar without regard to visibility, so Login and Logout are both
    // in the list in each state. Separators are left out.
    for (QAction *a : f.window->menuBar()->actions().first()->menu()->actions())
        if (!a->isSeparator())
            fileMenu << a->text();
    QCOMPARE(fileMenu, (QStringList{"Login", "Logout", "Settings", "Show Log", "Quit ${APP_NAME}"}));
}

void TestGlobalActions::quitFlow_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("answer"); // "ok", "cancel" or "" (none)
    QTest::addColumn<QString>("then");   // "finish", "cancelSync", "quitAgain" or ""
    // How often runQuit must be emitted. The column after it counts tryQuit, which comes once for
    // each time the user is asked.
    QTest::addColumn<int>("quits");
    QTest::addColumn<int>("boxes");

    QTest::newRow("no run") << false << "" << "" << 1 << 0;
    QTest::newRow("run, ok") << true << "ok" << "" << 1 << 1;
    // An open question doesn't have to be answered: when the run ends, by itself or by Cancel
    // Sync, the quit that was held back goes ahead.
    QTest::newRow("run, no answer, run ends") << true << "" << "finish" << 1 << 1;
    QTest::newRow("run, no answer, sync canceled") << true << "" << "cancelSync" << 1 << 1;
    // Cancel drops the quit for good, so the end of the run afterwards must not bring it back.
    QTest::newRow("run, cancel, run ends") << true << "cancel" << "finish" << 0 << 1;
    // The user can be asked again after a Cancel. The second question stays open, hence two boxes
    // and no quit.
    QTest::newRow("run, cancel, quit again") << true << "cancel" << "quitAgain" << 0 << 2;
}

void TestGlobalActions::quitFlow()
{
    QFETCH(bool, running);
    QFETCH(QString, answer);
    QFETCH(QString, then);
    QFETCH(int, quits);
    QFETCH(int, boxes);

    ClientFixture f;
    QVERIFY(f.start());
    GlobalActions *g = f.window->globalActions();
    if (running)
        QVERIFY(f.startHangingRun());
    // Both spies start after the client and the run have been set up, so they count just what the
    // quit sets off.
    QSignalSpy runQuit(f.window->cleanupHandler(), &CleanupHandler::runQuit);
    QSignalSpy asked(f.window->cleanupHandler(), &CleanupHandler::tryQuit);
    QAction *quit = action(g, QStringLiteral("Quit ${APP_NAME}"));

    quit->trigger();
    // The quit gets a pass of the event loop before its box is looked at; the logout box in
    // logoutFlow() is checked straight after the trigger.
    QCoreApplication::processEvents();
    // The box appears only if there is a run to wait for; without one the quit goes through
    // unasked.
    QCOMPARE(g->quitConfirmation()->isVisible(), running);
    if (answer == QLatin1String("ok")) {
        // Expected in the "ok" row alone. It must be announced before the click, and the row fails
        // if the message doesn't come.
        QTest::ignoreMessage(QtDebugMsg, "Quit requested");
        g->quitConfirmation()->button(QMessageBox::Ok)->click();
    } else if (answer == QLatin1String("cancel")) {
        g->quitConfirmation()->button(QMessageBox::Cancel)->click();
    }
    if (then == QLatin1String("finish"))
        emit f.h.scheduler->syncFinished(1, 0, {});
    else if (then == QLatin1String("cancelSync"))
        action(g, QStringLiteral("Cancel Sync"))->trigger();
    else if (then == QLatin1String("quitAgain")) {
        quit->trigger();
        QCoreApplication::processEvents();
        QVERIFY(g->quitConfirmation()->isVisible());
    }
    QCOMPARE(runQuit.count(), quits);
    QCOMPARE(asked.count(), boxes);
    clearPendingQuit();
}

void TestGlobalActions::otherClosesPass()
{
    ClientFixture f;
    QVERIFY(f.start());
    // The run has to be going, since without one no quit would ask and the count of 0 below would
    // prove nothing.
    QVERIFY(f.startHangingRun());
    QSignalSpy asked(f.window->cleanupHandler(), &CleanupHandler::tryQuit);
    QSignalSpy quits(f.window->cleanupHandler(), &CleanupHandler::runQuit);
    // Only a close of the application object is the quit; windows close.
    QWidget other;
    other.show();
    QVERIFY(other.close());
    QVERIFY(!other.isVisible());
    // May live on the stack: sendEvent delivers it before returning and doesn't take ownership.
    // The receiver is an ordinary object, so its close event must not count as a quit.
    QCloseEvent event;
    QCoreApplication::sendEvent(f.window->globalActions(), &event);
    QCOMPARE(asked.count(), 0);
    QCOMPARE(quits.count(), 0);
    // A run that ends without a held-back quit quits nothing.
    f.h.scheduler->stopSync();
    QCOMPARE(quits.count(), 0);
}

void TestGlobalActions::logoutFlow_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("answer");
    // Whether the run ends after the answer, or in place of one.
    QTest::addColumn<bool>("runEnds");
    QTest::addColumn<int>("logouts");

    QTest::newRow("no run: at once") << false << "" << false << 1;
    QTest::newRow("run, ok") << true << "ok" << false << 1;
    QTest::newRow("run, no answer, run ends") << true << "" << true << 1;
    // After Cancel the end of the run must not log out, in contrast to the row before, where the
    // question was still open.
    QTest::newRow("run, cancel, run ends") << true << "cancel" << true << 0;
    QTest::newRow("run, no answer yet") << true << "" << false << 0;
}

void TestGlobalActions::logoutFlow()
{
    QFETCH(bool, running);
    QFETCH(QString, answer);
    QFETCH(bool, runEnds);
    QFETCH(int, logouts);

    ClientFixture f;
    QVERIFY(f.start());
    GlobalActions *g = f.window->globalActions();
    // Logout is offered only after a login, and triggering it while disabled would do nothing.
    emit f.controller().loggedIn();
    if (running)
        QVERIFY(f.startHangingRun());
    QSignalSpy requested(g, &GlobalActions::logoutRequested);
    action(g, QStringLiteral("Logout"))->trigger();
    // Without a run there is no question and the logout is requested at once.
    QCOMPARE(g->logoutConfirmation()->isVisible(), running);
    if (answer == QLatin1String("ok"))
        g->logoutConfirmation()->button(QMessageBox::Ok)->click();
    else if (answer == QLatin1String("cancel"))
        g->logoutConfirmation()->button(QMessageBox::Cancel)->click();
    if (runEnds)
        emit f.h.scheduler->syncFinished(0, 0, {});
    QCOMPARE(requested.count(), logouts);
    // True in one row only, "run, no answer yet". In "run, no answer, run ends" the end of the run
    // has settled the question, so the box must have closed by itself.
    const bool undecided = running && answer.isEmpty() && !runEnds;
    QCOMPARE(g->logoutConfirmation()->isVisible(), undecided);
    // A later end of a run carries out only an undecided logout.
    emit f.h.scheduler->syncCanceled();
    // For "run, no answer yet" this expects 0 + 1 = 1. After OK the count stays 1, so the logout
    // isn't repeated, and after Cancel it stays 0.
    QCOMPARE(requested.count(), logouts + (undecided ? 1 : 0));
}

void TestGlobalActions::menuCommands()
{
    ClientFixture f;
    QVERIFY(f.start());
    GlobalActions *g = f.window->globalActions();
    QVERIFY(f.logIn());
    MainView *view = f.window->mainView();
    auto selected = [view](const char *tab) { return view->findChild<MainTab *>(QLatin1String(tab))->isSelected(); };

    // Minimized first, because a menu command has to bring the window back as well as select its
    // tab.
    f.window->showMinimized();
    action(g, QStringLiteral("Settings"))->trigger();
    QVERIFY(!f.window->isMinimized());
    QVERIFY(selected("settingsTab"));
    action(g, QStringLiteral("Password Safe"))->trigger();
    QVERIFY(selected("passwordTab"));
    action(g, QStringLiteral("File Sync Activities"))->trigger();
    QVERIFY(selected("fileSafeTab"));

    // Login while logged in only says so.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Already logged in"));
        box->accept();
    });
    // The action isn't offered while logged in. It is forced on here because a disabled action
    // would ignore the trigger.
    action(g, QStringLiteral("Login"))->setVisible(true);
    action(g, QStringLiteral("Login"))->setEnabled(true);
    action(g, QStringLiteral("Login"))->trigger();

    UrlRecorder recorder;
    TestTranslator brand;
    QCoreApplication::installTranslator(&brand);
    // The translator and the handler are in place for the Help command alone and are taken out
    // before the list is compared.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    action(g, QStringLiteral("Help"))->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCoreApplication::removeTranslator(&brand);
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl(QStringLiteral("https://help.example/sync"))});

    action(g, QStringLiteral("About ${APP_NAME}"))->trigger();
    QVERIFY(AboutDialog::instance()->isVisible());
    AboutDialog::instance()->close();
    // Once more after a close: the About window must come back, and it must be listed just once
    // among the top-level windows.
    action(g, QStringLiteral("About ${APP_NAME}"))->trigger();
    QVERIFY(AboutDialog::instance()->isVisible());
    QCOMPARE(QApplication::topLevelWidgets().count(AboutDialog::instance()), 1);
    AboutDialog::instance()->close();

    // Unlike About, each Show Log opens a window of its own, so two triggers must give two.
    action(g, QStringLiteral("Show Log"))->trigger();
    action(g, QStringLiteral("Show Log"))->trigger();
    QList<LogDialog *> logs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *log = qobject_cast<LogDialog *>(w))
            logs << log;
    QCOMPARE(logs.size(), 2);
    for (LogDialog *log : logs)
        log->close(); // deletes itself

    f.window->raiseApplication();
    // A shortcut works only in the active window, and activation takes time, so the key is sent
    // after the wait.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.window.get(), Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(f.window->windowState(), Qt::WindowMinimized);
}

CORVANE_R9_TEST_MAIN(TestGlobalActions)
#include "tst_globalactions.moc"
