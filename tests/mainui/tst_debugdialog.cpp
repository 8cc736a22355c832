// The hidden debug dialog: what its construction applies at start-up, the
// log level, the server choice with its typed URL, the switch that ignores
// TLS errors, and the test crash.
#include "ClientFixture.h"
#include "DevService.h"

#include "mainui/DebugDialog.h"
#include "mainui/LogDialog.h"

#include "core/ServerInfo.h"
#include "core/ServerList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks the dialog against the session, server list, log and settings of the whole process, not
// just against its own widgets. Some tests arrange that state first and build a dialog with
// newDialog() to see what construction alone changes; the others use the dialog the main window
// made, together with the window's warning label. The shared state outlives each test, so tests
// set what they rely on, and several put it back at the end.
ServerList *servers()
{
    return R9Application::instance()->serverList();
}

// Builds a dialog in addition to the window's own, so the fixture must have been started. Callers
// declare the result after the fixture, which destroys it before the window it was given.
std::unique_ptr<DebugDialog> newDialog(ClientFixture &f)
{
    return std::make_unique<DebugDialog>(R9TestContext::log, f.window->globalActions(), f.h.locations.get(),
                                         servers(), R9Session::instance(), f.window.get());
}

} // namespace

class TestDebugDialog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, so no stored choice carries
    // over.
    void init() { QSettings().clear(); }
    void startUpEffects_data();
    void startUpEffects();
    void levelChangesOnlyByChoice();
    void serverChoice();
    void storedIgnoreSwitchTrustsNoFakeServer();
    void ignoreSwitchWarnsWhileOn();
    void showsAndRaises();
    void crashEndsTheProcess();
};

void TestDebugDialog::startUpEffects_data()
{
    // The first three columns are the state before construction, the last two what is expected
    // after it. An invalid QVariant means that the setting is not written at all.
    QTest::addColumn<QVariant>("storedIgnoreSsl");
    QTest::addColumn<bool>("customSelected");
    QTest::addColumn<QVariant>("storedUrl");
    QTest::addColumn<bool>("ignoreSsl");
    QTest::addColumn<QString>("customUrl");

    QTest::newRow("nothing stored") << QVariant() << false << QVariant() << false << "";
    // A stored switch is an earlier run's choice: not applied, and cleared.
    QTest::newRow("ignore TLS stored") << QVariant(true) << false << QVariant() << false << "";
    // The stored URL differs from the one startUpEffects() puts on the server list, so finding it
    // there shows that construction applied it.
    QTest::newRow("custom with stored URL") << QVariant(false) << true << QVariant("https://10.0.0.7:9443") << false
                                            << "https://10.0.0.7:9443";
}

void TestDebugDialog::startUpEffects()
{
    QFETCH(QVariant, storedIgnoreSsl);
    QFETCH(bool, customSelected);
    QFETCH(QVariant, storedUrl);
    QFETCH(bool, ignoreSsl);
    QFETCH(QString, customUrl);

    ClientFixture f;
    QVERIFY(f.start());
    // Stored after f.start(), which has already built the window, so the dialog created below is
    // the one that reads these values.
    if (storedIgnoreSsl.isValid())
        QSettings().setValue(QStringLiteral("ui/dbg_dialog_ignore_ssl"), storedIgnoreSsl);
    if (customSelected)
        servers()->setCustomServerUrl(QStringLiteral("https://127.0.0.1:8443"));
    else
        servers()->setSelectedServer(servers()->serverAt(0));
    if (storedUrl.isValid())
        QSettings().setValue(QStringLiteral("ui/dbg_dialog_server_url"), storedUrl);
    // The session starts with the opposite of the expected value. That is false in all three rows,
    // so the switch is on here, and reading false later shows that construction turned it off.
    R9Session::instance()->setIgnoreSslErrors(!ignoreSsl);

    auto dialog = newDialog(f);
    QVERIFY(!dialog->isVisible()); // applied without being shown
    QCOMPARE(R9Session::instance()->ignoreSslErrors(), ignoreSsl);
    QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("ignoreSslErrorCheckBox"))->isChecked(), ignoreSsl);
    // The default of false lets a removed setting pass as well as a stored false.
    QCOMPARE(QSettings().value(QStringLiteral("ui/dbg_dialog_ignore_ssl"), false).toBool(), ignoreSsl);
    auto *url = dialog->findChild<QLineEdit *>(QStringLiteral("serverUrl"));
    // The URL can be edited for the custom server only; a named server shows its own address.
    QCOMPARE(url->isReadOnly(), !customSelected);
    if (customSelected) {
        QCOMPARE(servers()->selectedServer()->url(), customUrl);
        QCOMPARE(url->text(), customUrl);
    } else {
        QCOMPARE(url->text(), servers()->serverAt(0)->url());
    }
    // The session is shared with the tests that follow.
    R9Session::instance()->setIgnoreSslErrors(false);
}

void TestDebugDialog::levelChangesOnlyByChoice()
{
    ClientFixture f;
    QVERIFY(f.start());
    R9TestContext::log->setLogLevel(ApplicationLog::ERROR);
    // Attached after the level is set and before the dialog is built, so the count of 0 below
    // covers the construction: filling the box and preselecting ERROR must not count as a choice.
    QSignalSpy changes(R9TestContext::log, &ApplicationLog::logLevelChanged);
    auto dialog = newDialog(f);
    auto *box = dialog->findChild<QComboBox *>(QStringLiteral("logLevelComboBox"));
    QCOMPARE(box->count(), 5);
    QCOMPARE(box->currentText(), QStringLiteral("ERROR"));
    QCOMPARE(changes.count(), 0);
    // The entry is looked up by its text, so the test does not depend on the order of the five
    // levels.
    box->setCurrentIndex(box->findText(QStringLiteral("INFO")));
    QCOMPARE(R9TestContext::log->logLevel(), ApplicationLog::INFO);
    R9TestContext::log->setLogLevel(ApplicationLog::WARN);
}

void TestDebugDialog::serverChoice()
{
    ClientFixture f;
    QVERIFY(f.start());
    servers()->setSelectedServer(servers()->serverAt(0));
    auto dialog = newDialog(f);
    auto *box = dialog->findChild<QComboBox *>(QStringLiteral("selectServerComboBox"));
    auto *url = dialog->findChild<QLineEdit *>(QStringLiteral("serverUrl"));
    // "Custom" is last in the box, as it is in the server list, where the end of this test reads
    // its URL at count() - 1.
    QCOMPARE(box->itemText(box->count() - 1), QStringLiteral("Custom"));

    // Server 0 is selected already, and choosing the current entry again would emit no change, so
    // server 1 is used.
    ServerInfo *named = servers()->serverAt(1);
    box->setCurrentText(named->name());
    QCOMPARE(servers()->selectedServer(), named);
    QCOMPARE(url->text(), named->url());
    QVERIFY(url->isReadOnly());
    QCOMPARE(QSettings().value(QStringLiteral("net/server")).toString(), named->prefix());

    // "Custom" right after a named server takes the URL still in the field.
    box->setCurrentText(QStringLiteral("Custom"));
    QVERIFY(servers()->isCustomServerSelected());
    QCOMPARE(servers()->selectedServer()->url(), named->url());
    QVERIFY(!url->isReadOnly());
    url->clear();
    // No Return is sent and the focus is not moved, so the server and the setting must follow the
    // field while it is typed in.
    QTest::keyClicks(url, QStringLiteral("https://h:1"));
    QCOMPARE(servers()->selectedServer()->url(), QStringLiteral("https://h:1"));
    QCOMPARE(QSettings().value(QStringLiteral("ui/dbg_dialog_server_url")).toString(), QStringLiteral("https://h:1"));

    // Back to a named server: the field is read-only, "Custom" keeps its URL.
    box->setCurrentIndex(0);
    QVERIFY(url->isReadOnly());
    QCOMPARE(servers()->serverAt(servers()->count() - 1)->url(), QStringLiteral("https://h:1"));
}

void TestDebugDialog::storedIgnoreSwitchTrustsNoFakeServer()
{
    QTemporaryDir folder;
    QString certificate;
    QString key;
    // No authority vouches for a self-signed certificate, so the connection can succeed only if
    // TLS errors are ignored.
    QVERIFY(DevService::makeSelfSignedCertificate(folder.path(), &certificate, &key));
    DevService fake;
    fake.useCertificate(certificate, key);
    QVERIFY2(fake.start(R"({"accounts": [{"username": "alice", "password": "alice-pw"}]})"),
             qPrintable(fake.error()));

    // An earlier run stored the switch; the window builds the dialog as at start-up.
    QSettings().setValue(QStringLiteral("ui/dbg_dialog_ignore_ssl"), true);
    ClientFixture f;
    QVERIFY(f.start());
    QVERIFY(!R9Session::instance()->ignoreSslErrors());
    QVERIFY(!f.window->debugDialog()->findChild<QCheckBox *>(QStringLiteral("ignoreSslErrorCheckBox"))->isChecked());
    // isHidden() tells whether the label itself is hidden. isVisible() would also be false
    // whenever the window is not shown, and prove nothing.
    QVERIFY(f.window->findChild<QLabel *>(QStringLiteral("sslWarningLabel"))->isHidden());

    // A login of its own is aimed at the fake server, with the session the dialog has just
    // configured.
    servers()->setCustomServerUrl(fake.url());
    LoginRI remote(f.credentials.get(), f.users.get(), f.h.locations.get(), R9Session::instance(), DbInfo());
    LoginController login(servers(), nullptr, &remote);
    QSignalSpy failed(&login, &LoginController::loginFailed);
    login.doLogin(QStringLiteral("alice"), QStringLiteral("alice-pw"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    // The first argument of the first signal. EC_SSL sets a refused certificate apart from a wrong
    // password or a server that does not answer.
    QCOMPARE(failed.at(0).at(0).value<ErrorCode>(), EC_SSL);
    QVERIFY(!login.isLoggedIn());
    // The fake server's log answers the test, and holds no step of the login.
    QVERIFY(fake.control(QStringLiteral("/__control/requests"), QJsonObject(), false).contains(QStringLiteral("requests")));
    QCOMPARE(fake.requestedEndpoints(), QStringList());
    // The fake server ends with this test, so the shared list must not keep pointing at it.
    servers()->setSelectedServer(servers()->serverAt(0));
}

void TestDebugDialog::ignoreSwitchWarnsWhileOn()
{
    ClientFixture f;
    QVERIFY(f.start());
    auto *box = f.window->debugDialog()->findChild<QCheckBox *>(QStringLiteral("ignoreSslErrorCheckBox"));
    auto *warning = f.window->findChild<QLabel *>(QStringLiteral("sslWarningLabel"));
    QVERIFY(warning->isHidden());

    // click() toggles the box even while its dialog is hidden: the first turns the switch on, the
    // second off. The session and the warning must follow both times.
    box->click();
    QVERIFY(R9Session::instance()->ignoreSslErrors());
    QVERIFY(!warning->isHidden());
    QCOMPARE(warning->text(), QStringLiteral("SSL errors are ignored: the server is not verified"));
    // Style sheets select on this property, so the entry "error" is what gives the warning its
    // look.
    QVERIFY(warning->property("class").toStringList().contains(QStringLiteral("error")));

    box->click();
    QVERIFY(!R9Session::instance()->ignoreSslErrors());
    QVERIFY(warning->isHidden());
}

void TestDebugDialog::showsAndRaises()
{
    ClientFixture f;
    QVERIFY(f.start());
    DebugDialog *dialog = f.window->debugDialog();
    QVERIFY(dialog->isHidden());
    dialog->makeVisible();
    QVERIFY(dialog->isVisible());
    // The log window opens beside it; the dialog stays.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("showLogDialogButton")), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    int logs = 0;
    // The test has no pointer to the log window, so it is searched for by type. topLevelWidgets()
    // returns a list of its own, so closing a window inside the loop does not disturb the
    // iteration.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *log = qobject_cast<LogDialog *>(w)) {
            ++logs;
            log->close();
        }
    QCOMPARE(logs, 1);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    // Closing only hides the dialog: the same object must be able to show again.
    dialog->makeVisible();
    QVERIFY(dialog->isVisible());
}

void TestDebugDialog::crashEndsTheProcess()
{
    ClientFixture f;
    QVERIFY(f.start());
    DebugDialog *dialog = f.window->debugDialog();
    auto *crash = dialog->findChild<QPushButton *>(QStringLiteral("crashButton"));
    // The crash happens in a forked copy, so this process survives to read how the child ended.
    const pid_t child = fork();
    if (child == 0) {
        // The child ends by the fault; the crash handler sees it as any fault.
        std::signal(SIGSEGV, SIG_DFL);
        // A core size limit of 0 keeps the expected crash from leaving a core file.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        crash->click();
        // Reached only if the click returns. _exit skips the destructors and exit handlers copied
        // from the parent, and a normal end makes the WIFSIGNALED check fail.
        _exit(0);
    }
    // fork() gives -1 when no child could be made, and waitpid(-1) would wait for any child.
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // The signal number has a meaning only when a signal ended the child, so this is checked
    // first.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGSEGV);
}

CORVANE_R9_TEST_MAIN(TestDebugDialog)
#include "tst_debugdialog.moc"
