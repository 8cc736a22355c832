// The application object, started offscreen against the stand-in service.

#include "DevService.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "connection/login/LoginController.h"
#include "connection/R9Session.h"
#include "core/application/R9Application.h"
#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"
#include "core/ServerList.h"
#include "mainui/CrashReportDialog.h"
#include "mainui/MainWindow.h"
#include "mainui/LoginView.h"
#include "mainui/StatusBarView.h"
#include "mainui/ProxyAuthDialog.h"
#include "mainui/SessionTerminatedDialog.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The tests drive one application object against a local service whose only account is this one.
// initTestCase starts the service, points the application at it and runs the start-up; the later
// slots change the service through its control addresses, trigger slots of the application and
// compare signals, log lines and dialogs. They share login state, settings and open dialogs, so
// their order matters and each one tidies up what the next would trip over.
const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";

// Answers the next modal message box: ticks its check box when asked, then
// clicks the button.
void answerNextBox(bool tick, QMessageBox::StandardButton button, QString *text = nullptr)
{
    // A modal box blocks its caller in a nested event loop, so the answer is queued before the
    // call that opens the box and runs inside that loop. While no message box is active, the
    // function queues itself again. The text pointer is copied into the lambda and must stay valid
    // until the box is answered.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return answerNextBox(tick, button, text);
        // The text is read before the click, which ends the box.
        if (text)
            *text = box->text();
        if (box->checkBox())
            box->checkBox()->setChecked(tick);
        // The box must have the requested standard button; button() returns null otherwise.
        box->button(button)->click();
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, and a slot with a matching
// _data function once per row. Moving a slot can change its result: passwordHash expects that no
// hash was saved before it, and addSettingViewIsFresh has to stay last.
class TestApplication : public QObject
{
    Q_OBJECT
public:
    explicit TestApplication(R9Application *app, ConfigurationManager *config)
        : app(app)
        , config(config)
    {
    }

private:
    // Both objects belong to main and outlive the test object.
    R9Application *app;
    ConfigurationManager *config;
    DevService service;
    // The states emitted while initApp ran, copied from a spy local to initTestCase for
    // startsLoggedOutOnce to compare.
    QList<int> statesAtStart;

    bool loginAndWait()
    {
        // The spy exists before the login starts. wait() looks for an emission after it begins, so
        // the answer has to arrive through the event loop; after 20 seconds without one the result
        // is false.
        QSignalSpy in(app->loginController(), &LoginController::loggedIn);
        app->loginController()->doLogin("plain", "plain-pw");
        return in.wait(20000);
    }

    void logoutAndWait()
    {
        // Without a login there is no logout to wait for, and the spy would use up its full 20
        // seconds.
        if (!app->loginController()->isLoggedIn())
            return;
        QSignalSpy out(app->loginController(), &LoginController::loggedOut);
        app->loginController()->doLogout();
        out.wait(20000);
    }

    void setVersion(const QString &compatible, const QString &latest)
    {
        // Sets the two version numbers the service reports from now on; they stay until the next
        // call, so tests that need a supported client set them again.
        service.control("/__control/version", {{"version_compatible", compatible}, {"version_latest", latest}});
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the other test functions, which could do nothing
        // without the service.
        QVERIFY2(service.start(kAccounts), qPrintable(service.error()));
        app->serverList()->setCustomServerUrl(service.url());
        // These values have to be stored before initApp, whose log line about automatic login is
        // checked below. The default constructor uses the organization and application names set
        // in main.
        QSettings settings;
        // Automatic login is asked for, but no password was saved.
        settings.setValue("app/auto_login", true);
        settings.setValue("account/saved_username", "plain");
        config->setBool("feature/encryption", false);
        QSignalSpy states(app, &R9Application::appStateChanged);
        QSignalSpy confirmed(app, &R9Application::serverConnectionConfirmed);
        LogCapture log;
        QCOMPARE(app->appState(), STATE_INITIAL);
        app->initApp();
        // The copy is made as soon as initApp returns, so state changes that arrive during the
        // later waits are not counted as part of the start.
        for (const QList<QVariant> &args : states)
            statesAtStart << args.at(0).toInt();
        QVERIFY(log.texts().contains("R9Application::initApp: autoLogin is 1"));
        QVERIFY(confirmed.wait(20000));
        // The crash check of the start has run on an empty cache.
        QTest::qWait(1100);
        // One hour, 3,600,000 ms: a repeated check by timer would otherwise disturb the tests that
        // count failures and confirmations.
        app->setVersionRetryInterval(60 * 60 * 1000);
    }

    void startsLoggedOutOnce()
    {
        // Exactly one change is expected, from the initial state to logged out; a repeated or
        // intermediate state would lengthen the list.
        QCOMPARE(statesAtStart, QList<int>({STATE_LOGGED_OUT}));
        QVERIFY(app->mainWindow()->isVisible());
    }

    // initTestCase saw the setting logged as 1, yet the application must report automatic login as
    // off because the account has no stored password.
    void autoLoginNeedsASavedPassword() { QVERIFY(!app->autoLogin()); }

    void encryptionOffServesNoDrives()
    {
        // With an empty variable the path would become "/qelo" and the check would pass without
        // proving anything.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QVERIFY(!runtime.isEmpty());
        QVERIFY(!QFile::exists(runtime + "/qelo"));
    }

    void sameStateTwiceEmitsOnce()
    {
        // The application is already logged out at this point, so setting that state again must be
        // silent.
        QSignalSpy states(app, &R9Application::appStateChanged);
        app->setAppState(STATE_LOGGED_OUT);
        QCOMPARE(states.count(), 0);
    }

    void versionVerdicts_data()
    {
        // The rows fit a client of version 1.1.0, the number also found in the dump names of
        // checkCrashOffersNewDumpsOnce. A compatible version of 1.2 lies above it and makes the
        // update required; 1.2.0 as the latest is only an offer; 1.1.0 as the latest means up to
        // date. An empty status means the line is not checked, not that it must be empty.
        QTest::addColumn<QString>("compatible");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<int>("offers");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("status");
        QTest::newRow("not supported") << "1.2" << "1.3" << 1 << true << "";
        QTest::newRow("newer available") << "1.0" << "1.2.0" << 1 << false << "";
        QTest::newRow("up to date") << "1.0" << "1.1.0" << 0 << false << "Client version is up to date";
    }

    // The login view is not connected again afterwards, so in the tests that follow it no longer
    // reacts to serverConnectionConfirmed.
    void versionVerdicts()
    {
        QFETCH(QString, compatible);
        QFETCH(QString, latest);
        QFETCH(int, offers);
        QFETCH(bool, required);
        QFETCH(QString, status);
        setVersion(compatible, latest);
        // Clears what an earlier check left in the line, so that the text compared below comes
        // from this one.
        app->mainWindow()->setStatusMessage(QString());
        // The login page empties the status line once the service is confirmed;
        // what is checked here is the verdict the line got.
        QObject::disconnect(app, &R9Application::serverConnectionConfirmed,
                            app->mainWindow()->findChild<LoginView *>(), nullptr);
        QSignalSpy offered(app, &R9Application::newClientAvailable);
        QSignalSpy confirmed(app, &R9Application::serverConnectionConfirmed);
        // The slot is invoked by name through the meta-object. The spies are created first, and
        // the offer must have been emitted by the time the confirmation arrives, since its count
        // is read right after that wait.
        QMetaObject::invokeMethod(app, "doGetClientVersion");
        QVERIFY(confirmed.wait(20000));
        QCOMPARE(offered.count(), offers);
        // The second argument of the signal says whether the update is required; without an offer
        // there is no entry to read.
        if (offers)
            QCOMPARE(offered.at(0).at(1).toBool(), required);
        if (!status.isEmpty())
            QCOMPARE(app->mainWindow()->findChild<StatusBarView *>()->findChild<QLabel *>(QStringLiteral("statusLabel"))->text(), status);
        QCOMPARE(app->versionCheckFailures(), 0);
        // The upgrade dialog is a child of the main window; close it for the next row.
        for (QDialog *dialog : app->mainWindow()->findChildren<QDialog *>())
            dialog->hide();
    }

    void failuresAreCounted()
    {
        setVersion("1.0", "1.1.0");
        QSignalSpy failed(app, &R9Application::connectionFailed);
        // The fault covers two requests. The first two checks therefore fail and raise the counter
        // to 1 and 2, and the third gets a normal answer, which must set it back to 0.
        service.control("/__control/fault", {{"endpoint", "version"}, {"httpStatus", 503}, {"times", 2}});
        QMetaObject::invokeMethod(app, "doGetClientVersionRetry");
        QVERIFY(failed.wait(20000));
        QCOMPARE(app->versionCheckFailures(), 1);
        QCOMPARE(failed.last().at(0).toInt(), int(EC_SERVICE_UNAVAILABLE));
        QMetaObject::invokeMethod(app, "doGetClientVersionRetry");
        // wait() needs a new emission, so the failure recorded by the first check cannot satisfy
        // this one.
        QVERIFY(failed.wait(20000));
        QCOMPARE(app->versionCheckFailures(), 2);
        QSignalSpy confirmed(app, &R9Application::serverConnectionConfirmed);
        QMetaObject::invokeMethod(app, "doGetClientVersionRetry");
        QVERIFY(confirmed.wait(20000));
        QCOMPARE(app->versionCheckFailures(), 0);
    }

    // A time-out while logged in logs out; without automatic login the
    // user is told, with it the version check runs again and the login view
    // logs in. When the view declines (no stored password, say), the user is
    // told; a view that declines with no renewed login awaited tells nothing.
    void sessionTimeout_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<bool>("viewDeclines");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<int>("versionChecks");
        // Nothing happens without a session, even when the view declines: no renewed login is
        // awaited. In the last row the version check succeeds first and the refusal then leads to
        // the dialog, hence 1 and 1.
        QTest::newRow("logged out") << false << false << true << 0 << 0;
        QTest::newRow("logged in, no auto-login") << true << false << false << 1 << 0;
        QTest::newRow("logged in, auto-login") << true << true << false << 0 << 1;
        QTest::newRow("logged in, auto-login the view declines") << true << true << true << 1 << 1;
    }

    void sessionTimeout()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, autoLogin);
        QFETCH(bool, viewDeclines);
        QFETCH(int, dialogs);
        QFETCH(int, versionChecks);
        setVersion("1.0", "1.1.0");
        // The login view's answer to the check is played by the test.
        QObject::disconnect(app, &R9Application::serverConnectionConfirmed,
                            app->mainWindow()->findChild<LoginView *>(), nullptr);
        // The login comes before setAutoLogin and the spies, so they record nothing but the
        // effects of the time-out.
        if (loggedIn)
            QVERIFY(loginAndWait());
        QCOMPARE(app->appState(), loggedIn ? STATE_LOGGED_IN : STATE_LOGGED_OUT);
        app->setAutoLogin(autoLogin);
        QSignalSpy told(app, &R9Application::sessionTimeout);
        QSignalSpy confirmed(app, &R9Application::serverConnectionConfirmed);
        QSignalSpy out(app->loginController(), &LoginController::loggedOut);
        LogCapture log;
        // invokeMethod compares the argument type names with the slot's signature as text. After a
        // rename it returns false without calling anything, and the waits and counts below would
        // fail.
        QMetaObject::invokeMethod(app, "on_sessionTimeout", Q_ARG(R9Session::SessionState, R9Session::SessionState(1)),
                                  Q_ARG(ErrorCode, ErrorCode(5)));
        if (loggedIn)
            QVERIFY(out.wait(20000));
        // Order matters: the logout comes first, then the version check that automatic login
        // starts, and only after its confirmation is the view's refusal played.
        if (versionChecks)
            QVERIFY(confirmed.wait(20000));
        if (viewDeclines)
            app->automaticLoginDeclined();
        QCOMPARE(told.count(), dialogs);
        QCOMPARE(confirmed.count(), versionChecks);
        QCOMPARE(app->appState(), STATE_LOGGED_OUT);
        // The handler writes two log lines when there was a session to end and one when there was
        // none.
        QCOMPARE(log.texts().filter("R9Application::on_sessionTimeout").size(), loggedIn ? 2 : 1);
        if (dialogs)
            QVERIFY(app->mainWindow()->findChild<SessionTerminatedDialog *>()->isVisible());
        // The dialogs remain children of the window, so a visible one from this row could satisfy
        // the visibility check of the next.
        for (QDialog *dialog : app->mainWindow()->findChildren<QDialog *>())
            dialog->hide();
        // Later logins and time-outs expect automatic login to be off.
        app->setAutoLogin(false);
    }

    // The service's time-out reaches the application through the login controller.
    void serviceTimeoutIsRouted()
    {
        QVERIFY(loginAndWait());
        QSignalSpy out(app->loginController(), &LoginController::loggedOut);
        service.control("/__control/session-invalid", {{"invalid", true}});
        R9Session::instance()->requestSuccessful();
        R9Session::instance()->requestFailed(EC_TIMEOUT);
        QVERIFY(out.wait(20000));
        // The service accepts sessions again; quitStoresGeometry still needs a login.
        service.control("/__control/session-invalid", {{"invalid", false}});
        for (QDialog *dialog : app->mainWindow()->findChildren<QDialog *>())
            dialog->hide();
    }

    void passwordHash()
    {
        // With no hash saved, no password may match, so this line has to come before the save.
        QVERIFY(!app->checkPasswordHash("anything"));
        QVERIFY(app->savePasswordHash(QString::fromUtf8("pässwörd€")));
        QVERIFY(app->checkPasswordHash(QString::fromUtf8("pässwörd€")));
        // The two passwords differ in the last character alone. The euro sign is outside Latin-1,
        // so a conversion that lost such characters could go unnoticed with plain ASCII text.
        QVERIFY(!app->checkPasswordHash(QString::fromUtf8("pässwörd$")));
    }

    void deletionWarning_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asksAgain");
        // The answer is remembered in one case, the box ticked together with Yes. A ticked No must
        // not silence later warnings.
        QTest::newRow("yes") << false << true << true;
        QTest::newRow("no") << false << false << true;
        QTest::newRow("ticked, no") << true << false << true;
        QTest::newRow("ticked, yes") << true << true << false;
    }

    void deletionWarning()
    {
        QFETCH(bool, tick);
        QFETCH(bool, yes);
        QFETCH(bool, asksAgain);
        // Forgets the choice an earlier run stored; without the box the first call below would
        // give the queued helper nothing to answer.
        QSettings().remove("ui/show_delete_files_warning");
        QString text;
        answerNextBox(tick, yes ? QMessageBox::Yes : QMessageBox::No, &text);
        QCOMPARE(app->promptForTooManyFilesDeleted("<b>Team</b>", 57), yes);
        // The name is given with tags and must appear escaped, so that it is shown as text in the
        // box. The help page below ends in "_en" because main sets the language to English.
        QVERIFY(text.contains("you will delete 57 of the files in your online safe '&lt;b&gt;Team&lt;/b&gt;'"));
        QVERIFY(text.contains("help/syncing_en.html"));
        // Without a box the answer would never come: a second call shows whether one opens.
        bool asked = false;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
            }
        });
        // True in each row: either the lambda clicks Yes or the remembered choice stands in for
        // it. What differs is whether a box opened, which asked records.
        QVERIFY(app->promptForTooManyFilesDeleted("Team", 50));
        QCOMPARE(asked, asksAgain);
    }

    // The proxy's question is answered before the signal returns.
    void proxyAuthentication_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("canceled");
        QTest::newRow("accepted") << true << "proxyuser" << false;
        QTest::newRow("rejected") << false << "" << true;
    }

    void proxyAuthentication()
    {
        QFETCH(bool, accept);
        QFETCH(QString, user);
        QFETCH(bool, canceled);
        QString info;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<ProxyAuthDialog *>(QApplication::activeModalWidget());
            // A failed QVERIFY inside the lambda records the failure and leaves the lambda, not
            // the test function.
            QVERIFY(dialog);
            info = dialog->findChild<QLabel *>("textLabel")->text();
            // The fields are told apart by their order among the dialog's children: user name
            // first, password second.
            const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
            edits.at(0)->setText("proxyuser");
            edits.at(1)->setText("secret");
            accept ? dialog->accept() : dialog->reject();
        });
        QAuthenticator auth;
        // Starts as the opposite of the expected value, so the comparison fails if the slot never
        // writes it.
        bool wasCanceled = !canceled;
        QNetworkProxy proxy(QNetworkProxy::HttpProxy, "proxy.example", 3128);
        // A direct call returns after the dialog is closed. The slot writes through pointers to
        // local variables, which are read right afterwards.
        QMetaObject::invokeMethod(app, "on_proxyAuthenticationRequired", Qt::DirectConnection,
                                  Q_ARG(QNetworkProxy, proxy), Q_ARG(QAuthenticator *, &auth),
                                  Q_ARG(bool *, &wasCanceled));
        QCOMPARE(wasCanceled, canceled);
        QCOMPARE(auth.user(), user);
        // After a rejection the authenticator must stay empty although both fields were filled in.
        QCOMPARE(auth.password(), accept ? QStringLiteral("secret") : QString());
        QVERIFY2(info.startsWith("The web proxy server 'proxy.example' (port: 3128 type: "), qPrintable(info));
    }

    void checkCrashOffersNewDumpsOnce()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(cache);
        // Empty files are enough, since the check is judged by names. The wait in initTestCase let
        // the start's own crash check pass before these files exist.
        for (const QString &name : QStringList{"a1.dmp", "b2.dmp"}) {
            QFile file(cache + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QMetaObject::invokeMethod(app, "checkCrash");
        const QStringList names = QDir(cache).entryList({"*.dmp"}, QDir::Files, QDir::Name);
        // Each new dump gets the application name and version in front: a1.dmp becomes
        // corvaneclient_1.1.0_crash_dump_a1.dmp. Both dumps share one dialog, which receives the
        // folder and not a file.
        QCOMPARE(names, QStringList({"corvaneclient_1.1.0_crash_dump_a1.dmp", "corvaneclient_1.1.0_crash_dump_b2.dmp"}));
        auto dialogs = app->mainWindow()->findChildren<CrashReportDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first()->dumpFilePath(), cache);
        QVERIFY(dialogs.first()->isVisible());
        // The renamed files still end in .dmp and lie in the same folder, but must not be offered
        // a second time.
        QMetaObject::invokeMethod(app, "checkCrash");
        QCOMPARE(app->mainWindow()->findChildren<CrashReportDialog *>().size(), 1);
    }

    void quitStoresGeometry()
    {
        // The login makes the state change visible: from logged out, setting the same state again
        // would emit nothing.
        QVERIFY(loginAndWait());
        QSignalSpy states(app, &R9Application::appStateChanged);
        QMetaObject::invokeMethod(app, "on_aboutToQuit");
        QVERIFY(QSettings().contains("ui/main_window_geometry"));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).toInt(), int(STATE_LOGGED_OUT));
        // Ends the session with the service if the login controller still holds one after the quit
        // handler.
        logoutAndWait();
    }

    // Last: the views ask the service for the safe list without a session, and
    // such a late answer brings a new session cookie that would break a login
    // started meanwhile.
    void addSettingViewIsFresh()
    {
        app->showAddSettingView();
        app->showAddSettingView();
        // Opening the view twice must leave one child with this object name, so the second call
        // may not add another beside the first.
        QCOMPARE(app->mainWindow()->findChildren<QDialog *>("AddSettingView").size(), 1);
    }
};

int main(int argc, char **argv)
{
    // The order is needed. The environment is set up first; the names are set before the default
    // QSettings, which reads them when constructed; the settings are attached before the
    // application starts using the tree; and the language is written before the translator is
    // installed. The test object comes last, so it is destroyed before the application and
    // configuration it points to.
    TestEnvironment environment;
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    QCoreApplication::setOrganizationName("Calvenor");
    QCoreApplication::setApplicationName("corvaneclient");
    AppLocations locations(&config);
    QSettings settings;
    config.attachSettings(&settings);
    ApplicationLog log(locations);
    R9Application app(&log, &locations, argc, argv);
    config.setString("ui/language", "en");
    BrandingTranslator::install(&config);
    TestApplication test(&app, &config);
    // The exit code is the number of failed test functions, 0 when they pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
