// The main window: which page a login leads to, the refresh of the file safes,
// the session's end, connection and version reports, geometry and triggers.
#include "ClientFixture.h"

#include "connection/Request.h"

#include "mainui/DebugDialog.h"
#include "mainui/LoginView.h"
#include "mainui/MainTab.h"
#include "mainui/MainView.h"
#include "mainui/StatusBarView.h"
#include "mainui/WizardView.h"
#include "syncui/NewFileSafeAvailableDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>


namespace {

// The label is looked up by its object name in the status bar's widget tree. A rename there has to
// be followed here, because findChild() would return null and the call to text() would crash.
QString statusLine(MainWindow *window)
{
    return window->statusBarView()->findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
}

} // namespace

// Each test builds at least one ClientFixture of its own on the stack, so window and service state
// end with its scope. Logins run through logIn() where the result of a real login matters.
// Elsewhere the tests emit the signals of the login controller or the application themselves,
// which runs just the slots connected to them and lets a test choose the exact order of events.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. Stored settings outlive a fixture, so without this
    // the introduction flag or the window geometry of one row would decide the outcome of the
    // next; geometry() needs it to find the default size.
    void init() { QSettings().clear(); }
    void pageAfterLogin_data();
    void pageAfterLogin();
    void wizardFinishOpensMainPage();
    void staleAnswerIsDropped();
    void refreshRepeatsUntilLogout();
    void logoutEndsRunningSync();
    void logoutReleasesMainView();
    void connectionReports_data();
    void connectionReports();
    void upgrade_data();
    void upgrade();
    void geometry();
    void debugTriggers();
    void quitKeysPostOneClose();
    void closeWithoutTray();
};

// Page 0 is the login page, 1 the main page and 2 the wizard. The rows cover this order of
// decisions: a first login leads to the wizard in all cases, a later one only if encryption is on
// and the introduction has not been stored as false. A new safe is offered only where the main
// page opens and the fetch succeeded.
void TestMainWindow::pageAfterLogin_data()
{
    QTest::addColumn<bool>("firstLogin");
    QTest::addColumn<bool>("encryption");
    // Three states, hence no bool: an invalid QVariant leaves the key unset. With encryption on, a
    // later login with the key unset goes to the wizard, with a stored false to the main page.
    QTest::addColumn<QVariant>("introduction"); // "ui/show_encryption_introduction"
    QTest::addColumn<bool>("newSafe");
    QTest::addColumn<bool>("fetchFails");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("wizardPages"); // how many pages the wizard runs through
    QTest::addColumn<bool>("counter");
    QTest::addColumn<bool>("newSafeDialog");

    // Marks rows that end on the main page, where the test does not read the page count.
    const int none = 0;
    // The wizard counts 8 pages here and 5 without encryption; the difference of 3 is the length
    // of the wizard that shows the introduction alone.
    QTest::newRow("first login, encryption") << true << true << QVariant() << false << false << 2
                                             << 8 << true << false;
    QTest::newRow("first login, no encryption") << true << false << QVariant() << false << false << 2
                                                << 5 << true << false;
    // A stored false does not shorten the wizard of a first login, which still has 8 pages, and
    // the failed fetch does not keep the user from it.
    QTest::newRow("first login, fetch fails") << true << true << QVariant(false) << false << true << 2
                                              << 8 << true << false;
    // The wizard goes first: the new safe exists on the service, but no dialog may open over the
    // introduction. The page counter is hidden in this short run.
    QTest::newRow("introduction pending, new safe") << false << true << QVariant() << true << false << 2
                                                    << 3 << false << false;
    // Even an introduction stored as true is skipped when encryption is switched off.
    QTest::newRow("introduction pending, no encryption") << false << false << QVariant(true) << false << false << 1
                                                         << none << false << false;
    QTest::newRow("later login, new safe") << false << true << QVariant(false) << true << false << 1 << none
                                           << false << true;
    QTest::newRow("later login, nothing new") << false << true << QVariant(false) << false << false << 1 << none
                                              << false << false;
    // A new safe is waiting on the service, but the failed fetch cannot report it, so the main
    // page opens without an offer.
    QTest::newRow("later login, fetch fails") << false << false << QVariant(false) << true << true << 1 << none
                                              << false << false;
}

void TestMainWindow::pageAfterLogin()
{
    QFETCH(bool, firstLogin);
    QFETCH(bool, encryption);
    QFETCH(QVariant, introduction);
    QFETCH(bool, newSafe);
    QFETCH(bool, fetchFails);
    QFETCH(int, page);
    QFETCH(int, wizardPages);
    QFETCH(bool, counter);
    QFETCH(bool, newSafeDialog);

    ClientFixture f;
    QVERIFY(f.start());
    f.h.config->setBool(QStringLiteral("feature/encryption"), encryption);
    // An invalid variant must not be written, or the key would exist and the unset case would go
    // untested.
    if (introduction.isValid())
        QSettings().setValue(QStringLiteral("ui/show_encryption_introduction"), introduction);
    if (firstLogin)
        f.forgetStoredSafes();
    if (newSafe)
        f.addRemoteSafe(QStringLiteral("team-1"));
    // The fault is set before the login, so the fetch that follows the login gets the 500. The
    // login itself must still succeed, as the checks on page and state below hold for these rows
    // too.
    if (fetchFails)
        f.h.service.control(QStringLiteral("/__control/fault"),
                            {{QStringLiteral("endpoint"), QStringLiteral("filesafes")},
                             {QStringLiteral("httpStatus"), 500}});

    QVERIFY(f.logIn());
    QCOMPARE(f.page(), page);
    QCOMPARE(R9Application::instance()->appState(), STATE_LOGGED_IN);
    QVERIFY(f.window->mainView());
    if (firstLogin) {
        QCOMPARE(f.window->loginView()->findChild<QLabel *>(QStringLiteral("progressInfo"))->text(),
                 QStringLiteral("Getting Your file safes"));
        // The main page behind the wizard waits on the settings tab.
        QVERIFY(f.window->mainView()->findChild<MainTab *>(QStringLiteral("settingsTab"))->isSelected());
    }
    if (page == 2) {
        QVERIFY(f.window->wizardView());
        // The text is checked even where the counter is hidden. isVisibleTo() asks whether the
        // label would show if the wizard did, so the result does not depend on the window being on
        // screen.
        auto *counterLabel = f.window->wizardView()->findChild<QLabel *>(QStringLiteral("pageNumLabel"));
        QCOMPARE(counterLabel->text(), QStringLiteral("1 of %1").arg(wizardPages));
        QCOMPARE(counterLabel->isVisibleTo(f.window->wizardView()), counter);
    }
    QCOMPARE(f.window->newFileSafeDialog()->isVisible(), newSafeDialog);
    if (newSafeDialog) {
        QCOMPARE(f.window->newFileSafeDialog()->offered().size(), 1);
        QCOMPARE(f.window->newFileSafeDialog()->offered().first().safeId, QStringLiteral("team-1"));
    }
}

void TestMainWindow::wizardFinishOpensMainPage()
{
    ClientFixture f;
    QVERIFY(f.start());
    f.forgetStoredSafes();
    QVERIFY(f.logIn());
    // A QPointer turns null when its object is destroyed, which is how the release is observed
    // without touching freed memory.
    QPointer<WizardView> first = f.window->wizardView();
    // Logout while the wizard is open, then a new first login: the old
    // wizard is released when the next is built.
    emit f.controller().loggedOut();
    QCOMPARE(f.page(), 0);
    // Needed a second time: only a login without stored safes counts as a first one and leads to
    // the wizard again.
    f.forgetStoredSafes();
    QVERIFY(f.logIn());
    // An object given to deleteLater() lives until its DeferredDelete event is delivered. Sending
    // these events here makes the check below independent of when an event loop would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QPointer<WizardView> second = f.window->wizardView();
    QVERIFY(second);
    // Stands in for clicking through the pages; only the window's reaction to the signal is
    // tested.
    emit second->wizardFinished();
    QCOMPARE(f.page(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
}

void TestMainWindow::staleAnswerIsDropped()
{
    ClientFixture f;
    QVERIFY(f.start());
    // Short enough that a refresh chain started by mistake would show up many times during the
    // wait below.
    f.window->setFileSafeRefreshInterval(50);
    f.h.service.control(QStringLiteral("/__control/fault"), {{QStringLiteral("endpoint"), QStringLiteral("filesafes")},
                                                              {QStringLiteral("delayMs"), 300},
                                                              {QStringLiteral("times"), 1}});
    QSignalSpy started(f.h.scheduler.get(), &MultiSyncher::syncStarted);
    const int fetchesBefore = requestsTo(f.h, QStringLiteral("filesafes"));
    // Both signals go out without returning to the event loop in between, so the delayed answer
    // cannot be handled before the logout.
    emit f.controller().loggedIn();
    emit f.controller().loggedOut();
    // The answer arrives for a login that has ended: no page switch, no
    // scheduler start, no refresh chain.
    QTest::qWait(1800);
    QCOMPARE(f.page(), 0);
    QVERIFY(!f.window->mainView());
    // Exactly the one fetch of the login. The answer is held back for 300 ms, so the 1800 ms wait
    // leaves about 1500 ms, in which a surviving chain of 50 ms steps could add up to some 30
    // requests.
    QCOMPARE(requestsTo(f.h, QStringLiteral("filesafes")), fetchesBefore + 1);
    QCOMPARE(started.count(), 0);
}

void TestMainWindow::refreshRepeatsUntilLogout()
{
    ClientFixture f;
    QVERIFY(f.start());
    f.window->setFileSafeRefreshInterval(20);
    const int before = requestsTo(f.h, QStringLiteral("filesafes"));
    QVERIFY(f.logIn());
    // The login accounts for one fetch, as in staleAnswerIsDropped(), so three show that the
    // refresh also schedules its own successor.
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(f.h, QStringLiteral("filesafes")) >= before + 3, 10000);
    // A refresh that finds a new safe offers it.
    f.addRemoteSafe(QStringLiteral("team-2"));
    QTRY_VERIFY_WITH_TIMEOUT(f.window->newFileSafeDialog()->isVisible(), 10000);
    QCOMPARE(f.window->newFileSafeDialog()->offered().first().safeId, QStringLiteral("team-2"));

    // The service keeps its last 1,000 requests only, so each window below
    // counts from an emptied log.
    const auto clearRequests = [&f] { f.h.service.control(QStringLiteral("/__control/requests/clear")); };
    emit f.controller().loggedOut();
    // A refresh sent just before the logout may still reach the service:
    // the count starts once its answer is in.
    QTRY_VERIFY_WITH_TIMEOUT(f.h.session.networkAccessManager()->findChildren<Request *>().isEmpty(), 20000);
    clearRequests();
    QTest::qWait(300);
    // 300 ms are 15 intervals of 20 ms, so a chain that outlived the logout would be seen.
    QCOMPARE(requestsTo(f.h, QStringLiteral("filesafes")), 0);

    // The next login has one chain again, not two.
    QVERIFY(f.logIn());
    // A run's pauses may stretch the wait; the bound follows the real time,
    // counted from before the clearing (the chain goes on while it is asked
    // for), with one refresh that was on its way already.
    QElapsedTimer window;
    window.start();
    clearRequests();
    QTest::qWait(400);
    const int perLogin = requestsTo(f.h, QStringLiteral("filesafes"));
    const qint64 elapsed = window.elapsed();
    // A window of 400 ms can hold 21 ticks that lie 20 ms apart, counting both ends, plus the
    // refresh already on its way: 400 / 20 + 2 = 22. Two chains would send about 40.
    QVERIFY2(perLogin <= elapsed / 20 + 2, qPrintable(QStringLiteral("%1 in %2 ms").arg(perLogin).arg(elapsed)));
}

void TestMainWindow::logoutEndsRunningSync()
{
    ClientFixture f;
    QVERIFY(f.start());
    QVERIFY(f.logIn());
    // The run has to be still going when the logout comes, otherwise there would be nothing to
    // cancel.
    QVERIFY(f.startHangingRun());
    QSignalSpy canceled(f.h.scheduler.get(), &MultiSyncher::syncCanceled);
    emit f.controller().loggedOut();
    // Checked without running the event loop: the sync must have ended by the time the signal's
    // slots return, and it may report its cancellation only once.
    QVERIFY(!f.h.scheduler->isSyncing());
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(R9Application::instance()->appState(), STATE_LOGGED_OUT);
}

void TestMainWindow::logoutReleasesMainView()
{
    ClientFixture f;
    QVERIFY(f.start());
    QVERIFY(f.logIn());
    QPointer<MainView> view = f.window->mainView();
    emit f.controller().loggedOut();
    // The window gives up its pointer at once, while the view itself may live on until its
    // deferred deletion is delivered below. Code that runs in between must not find the old view.
    QVERIFY(!f.window->mainView());
    QCOMPARE(f.page(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!view);
    // The main page's placeholder stays for the next login, hidden.
    QVERIFY(!f.window->findChild<QLabel *>(QStringLiteral("dummyMainPageLabel"))->isVisibleTo(f.window.get()));
}

// The rows map the cause given to the application's signal to the code and text that reach the
// login page. Unknown, time-out and network causes collapse into EC_CONNECTION_FAILED; only EC_SSL
// keeps its own code and wording.
void TestMainWindow::connectionReports_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no cause known") << 0 << int(EC_CONNECTION_FAILED) << "Timeout";
    QTest::newRow("time-out") << int(EC_TIMEOUT) << int(EC_CONNECTION_FAILED) << "Timeout";
    QTest::newRow("refused address") << int(EC_NETWORK) << int(EC_CONNECTION_FAILED) << "Timeout";
    // A failed certificate check is not passed off as a time-out.
    QTest::newRow("certificate") << int(EC_SSL) << int(EC_SSL) << "Server identity not verified";
}

void TestMainWindow::connectionReports()
{
    QFETCH(int, cause);
    QFETCH(int, code);
    QFETCH(QString, message);
    ClientFixture f;
    QVERIFY(f.start());
    QSignalSpy failed(&f.controller(), &LoginController::loginFailed);
    emit R9Application::instance()->connectionFailed(cause);
    QCOMPARE(statusLine(f.window.get()), QStringLiteral("Connection failed ..."));
    QCOMPARE(failed.count(), 1);
    // The spy stores arguments as QVariant, so the enum is taken out by its type first and then
    // compared as the int of the data column.
    QCOMPARE(int(failed.first().at(0).value<ErrorCode>()), code);
    QCOMPARE(failed.first().at(1).toString(), message);
    // A later success must clear the status line, or the failure text would stay on a working
    // connection.
    emit R9Application::instance()->connectionSucceeded();
    QVERIFY(statusLine(f.window.get()).isEmpty());
}

void TestMainWindow::upgrade_data()
{
    QTest::addColumn<bool>("required");
    QTest::newRow("required") << true;
    QTest::newRow("optional") << false;
}

void TestMainWindow::upgrade()
{
    QFETCH(bool, required);
    ClientFixture f;
    QVERIFY(f.start());
    ClientVersionTO_v1 version;
    version.versionLatest = QStringLiteral("9.9.9");
    // ignoreMessage() also fails the test if the warning never comes. So it is set for the
    // required case alone, where it proves that a logout was requested although nobody is logged
    // in.
    if (required)
        QTest::ignoreMessage(QtWarningMsg, "Not logged in!"); // the logout it asks for
    f.window->on_newClientAvailable(version, required);
    LoginView *login = f.window->loginView();
    // A required upgrade blocks the whole login form, an optional one leaves it usable.
    for (const char *name : {"usernameInput", "passwordInput", "loginButton"})
        QCOMPARE(login->findChild<QWidget *>(QLatin1String(name))->isEnabled(), !required);
    QLabel *error = login->findChild<QLabel *>(QStringLiteral("progressInfoError"));
    // The error label does not exist at all in the optional case, so its absence is the check and
    // its text is read only when required.
    QCOMPARE(error != nullptr, required);
    if (required)
        QVERIFY(error->text().contains(QStringLiteral("is not supported anymore.")));
}

void TestMainWindow::geometry()
{
    {
        // The inner scope destroys this window before the next one is built, so the next can know
        // its state only from the settings.
        ClientFixture f;
        QVERIFY(f.start());
        // The size without stored geometry; init() has emptied the settings.
        QCOMPARE(f.window->size(), QSize(800, 600));
        f.window->show();
        // The geometry is stored while the window is full screen, to show that the next start does
        // not come back in that state.
        f.window->setWindowState(Qt::WindowFullScreen);
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->resize(640, 480); // every resize is stored
        QVERIFY(!QSettings().value(QStringLiteral("ui/main_window_geometry")).toByteArray().isEmpty());
    }
    ClientFixture again;
    QVERIFY(again.start());
    QVERIFY(!(again.window->windowState() & Qt::WindowFullScreen));
    QVERIFY(!(again.window->windowFlags() & Qt::WindowFullscreenButtonHint));

    // A window opens where and as large as it was left, start after start.
    QRect left(QPoint(140, 90), QSize(720, 540));
    again.window->setGeometry(left);
    again.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(again.window.get()));
    // The window system may place the window differently from what was asked, so the values to
    // compare with are read back once it is exposed.
    left = again.window->geometry();
    const QRect leftFrame = again.window->frameGeometry();
    again.window->close();
    // Several starts, because a small error in restoring, such as an offset by the window frame,
    // would add up from one start to the next. Comparing the frame as well as the inner area tells
    // such a shift apart.
    for (int start = 1; start <= 3; ++start) {
        ClientFixture next;
        QVERIFY(next.start());
        next.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(next.window.get()));
        QCOMPARE(next.window->geometry(), left);
        QCOMPARE(next.window->frameGeometry(), leftFrame);
        next.window->close();
    }
}

void TestMainWindow::debugTriggers()
{
    ClientFixture f;
    QVERIFY(f.start());
    f.window->show();
    // Key events reach shortcuts only in the active window, so the sequence must wait for the
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QVERIFY(!f.window->debugDialog()->isVisible());
    QTest::keySequence(f.window.get(), QKeySequence(QStringLiteral("Ctrl+D, Ctrl+E, Ctrl+B, Ctrl+U")));
    QTRY_VERIFY(f.window->debugDialog()->isVisible());
    // Closed again so that the second trigger, five clicks with Alt held on the status bar, has to
    // open the dialog by itself.
    f.window->debugDialog()->close();

    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(f.window->statusBarView(), Qt::LeftButton, Qt::AltModifier);
    QVERIFY(f.window->debugDialog()->isVisible());
}

void TestMainWindow::quitKeysPostOneClose()
{
    ClientFixture f;
    QVERIFY(f.start());
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QSignalSpy quits(f.window->cleanupHandler(), &CleanupHandler::runQuit);
    QSignalSpy logouts(f.window->globalActions(), &GlobalActions::logoutRequested);
    // The quit also asks for a logout, which warns because no login took place; the warning is
    // expected and must appear.
    QTest::ignoreMessage(QtWarningMsg, "Not logged in!");
    QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_COMPARE(quits.count(), 1);
    // Gives a second close that might still be queued the chance to arrive, so that the count of
    // one below means something.
    QCoreApplication::processEvents();
    QCOMPARE(quits.count(), 1);
    QCOMPARE(logouts.count(), 1);
    clearPendingQuit();
}

void TestMainWindow::closeWithoutTray()
{
    ClientFixture f;
    QVERIFY(f.start());
    // A precondition rather than a result: the behaviour below belongs to platforms without a
    // tray, and on one with a tray the test stops here.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    f.window->showAtStartUp(true);
    // Qt reports a minimised window as visible, so both checks together tell minimised from
    // hidden.
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->isMinimized());
    f.window->raiseApplication();
    QVERIFY(!f.window->isMinimized());
    // Closing keeps the window reachable: minimised, not hidden.
    f.window->close();
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->isMinimized());
}

CORVANE_R9_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
