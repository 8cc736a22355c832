#include "LoginViewFixture.h"

#include "core/DirUtil.h"
#include "core/StartOnStartup.h"
#include "database/FileObjectDao.h"
#include "database/FileSafeDao.h"
#include "database/ISyncSettingKeyStore.h"
#include "database/SessionLoggedInUser.h"
#include "database/SyncHistoryDao.h"
#include "database/SyncSettingsDao.h"
#include "mainui/WizardView.h"
#include "sync/FilesafeRI.h"
#include "sync/IFileSystemDriverManager.h"
#include "sync/MultiSyncher.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The codes here are the ones the tests type: A4B2 for SMS, 654321 for mobileTAN and 1122334 for
// photoTAN. The locked ITAN of "tans" makes the service refuse that method in
// veltoLockedMethodRefusedAfterWrongTan().
const QByteArray kAccounts = R"({"accounts": [
  {"username": "plain", "password": "plain-pw"},
  {"username": "plainorb", "password": "plain-pw", "userKeyIterations": 500},
  {"username": "smsuser", "password": "sms-pw", "mobileNumber": "+00 5", "userKeyIterations": 500,
   "secondFactor": {"SMS": {"state": "active", "code": "A4B2", "challenge": "REF-9"},
                    "kestrix": {"state": "active"}}},
  {"username": "tans", "password": "tans-pw", "mobileNumber": "+00 7",
   "secondFactor": {"MTAN": {"state": "active", "code": "654321"},
                    "PHOTOTAN": {"state": "active", "code": "1122334"},
                    "ITAN": {"state": "temporarily.locked", "code": "998877"}}},
  {"username": "expired", "password": "old-pw", "expired": true},
  {"username": "heir", "password": "heir-pw", "inherited": true}
]})";

// An upper limit, not a delay: qWaitFor() returns as soon as its condition holds, so a generous
// value costs time only when a test is failing.
const int kLoginTimeoutMs = 20000;

// Keys live as long as this object. An id that was not saved gives an empty QByteArray, because
// QMap::value() returns a default value for a missing key.
struct MemoryKeys : ISyncSettingKeyStore
{
    QByteArray loadSyncSettingKey(int id) override { return keys.value(id); }
    // Saving the same id again replaces the earlier key.
    void saveSyncSettingKey(int id, const QByteArray &key) override { keys.insert(id, key); }
    QMap<int, QByteArray> keys;
};

// No encrypted drives in these runs.
class NoDrives : public IFileSystemDriverManager
{
public:
    // The answer does not depend on the setting, so a sync in these tests does not wait for a
    // daemon to come up.
    orbelin::daemon::api::status daemonStatus(const SyncSetting &) override { return orbelin::daemon::api::NO_DAEMON; }
    void setDecryptWhenOffline(bool) override {}
    void setOnline(bool) override {}
};

} // namespace

// Logins through the real widgets, the real login controller and the
// stand-in service, as a user makes them.
class TestLoginFlow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase() once before the tests and cleanup() after each test and each data
    // row, also after a failed one.
    void initTestCase();
    void cleanup();

    // QtTest runs the private slots in the order of declaration. A slot ending in _data only fills
    // the table for the slot of the same name.
    void loginWithoutSecondFactor();
    void refusedLogins_data();
    void refusedLogins();
    void smsCodeThenKestrix();
    void veltoPhotoTanWrongThenRight();
    void veltoMobileTan();
    void veltoRefusedRequestThenAnotherMethod();
    void veltoLockedMethodRefusedAfterWrongTan();
    void newAttemptShowsNoEarlierReference();
    void focusAfterLogout_data();
    void focusAfterLogout();
    void automaticLoginOnConfirmation();
    void cancelWhileAnswerIsDelayed();
    void firstLoginIntoWizardAndSync();

private:
    void typeCredentials(const QString &user, const QString &password);
    bool waitLoggedIn(QSignalSpy &in);
    // Looked up again at each call, so the result belongs to the view held at that moment. A view
    // must exist before this or onPage() is used.
    VeltoTwoFactorView *page() const { return f.view->findChild<VeltoTwoFactorView *>(); }
    // Finds a widget by object name below the page only. T has to fit the widget's class,
    // otherwise findChild() gives null.
    template <typename T>
    T *onPage(const char *name) const { return page()->findChild<T *>(QLatin1String(name)); }

    LoginViewFixture f;
};

// A failure here makes QtTest skip the tests of the class, as none could work without the service.
void TestLoginFlow::initTestCase()
{
    // The one file of the private safe of "plain", found by the stand-in at its start.
    QDir().mkpath(f.service.dataDir() + QStringLiteral("/private-plain/notes"));
    // QFile creates the file but no missing directories, hence the mkpath() before it.
    QFile file(f.service.dataDir() + QStringLiteral("/private-plain/notes/hello.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello from the safe\n");
    // Closing writes out the buffered bytes, so the file is complete before the service starts.
    // The last test compares the synced copy with exactly this text.
    file.close();
    QVERIFY2(f.start(kAccounts), qPrintable(f.service.error()));
}

// The logout has to come before the fixture is cleared, since it needs the controller and its
// loggedOut signal. The null check covers a test that ended without a controller.
void TestLoginFlow::cleanup()
{
    if (f.controller && f.controller->isLoggedIn()) {
        // Connected before doLogout(), so a signal sent from inside that call is counted as well.
        QSignalSpy out(f.controller.get(), &LoginController::loggedOut);
        f.controller->doLogout();
        QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, kLoginTimeoutMs);
    }
    f.clear();
}

// Only fills the two fields; the caller starts the attempt with a click or the Return key.
void TestLoginFlow::typeCredentials(const QString &user, const QString &password)
{
    f.type("usernameInput", user);
    f.type("passwordInput", password);
}

// Returns false on a time-out, for the caller to check. A spy that already holds a loggedIn lets
// this return at once, so it must be cleared before a second login in the same test.
bool TestLoginFlow::waitLoggedIn(QSignalSpy &in)
{
    return QTest::qWaitFor([&]() { return in.count() > 0; }, kLoginTimeoutMs);
}

// Starts the login with the button, where the other typed logins of this class use the Return key.
void TestLoginFlow::loginWithoutSecondFactor()
{
    f.makeView();
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    QSignalSpy steps(f.controller.get(), &LoginController::progress);
    typeCredentials(QStringLiteral("Plain"), QStringLiteral("plain-pw")); // sent lower-cased
    QTest::mouseClick(f.w("loginButton"), Qt::LeftButton);
    QVERIFY(waitLoggedIn(in));

    QVERIFY(f.controller->isLoggedIn());
    // The number of steps is left open, only the end is fixed: the compare fails if another step
    // is reported after the success.
    QCOMPARE(steps.last().at(0).value<ILoginRI::Step>(), ILoginRI::LOGIN_SUCCESSFUL);
    // The view resets itself for the next login.
    QCOMPARE(f.page(), 0);
    QCOMPARE(f.edit("passwordInput")->text(), QString());
    QVERIFY(f.edit("usernameInput")->isEnabled());
    QVERIFY(f.status().isEmpty());
}

// The text column is the whole status line with its markup. States travel as int, so the enum
// needs no metatype for QFETCH.
void TestLoginFlow::refusedLogins_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    // A wrong password and an unknown user give the same text and state, so the form does not tell
    // which of the two was wrong.
    QTest::newRow("wrong password") << "plain" << "wrong-pw" << "Invalid username or password"
                                    << int(LoginView::EnterUsernamePassword_Invalid);
    QTest::newRow("unknown user") << "nobody" << "plain-pw" << "Invalid username or password"
                                  << int(LoginView::EnterUsernamePassword_Invalid);
    // Here and in the next row the password is right and the account itself is refused. That ends
    // in LoginFailed, not in the state for bad input, and the ${...} marks are compared literally.
    QTest::newRow("expired")
        << "expired" << "old-pw"
        << "Account is expired. &nbsp;&nbsp;&nbsp;<a href=\"${URL_SUBSCRIPTION}\" style=\"color: black;\">More &gt;</a>"
        << int(LoginView::LoginFailed);
    QTest::newRow("inherited")
        << "heir" << "heir-pw"
        << "Inheritance executed. &nbsp;&nbsp;&nbsp;<a href=\"${URL_INHERITANCE}\" style=\"color: black;\">More &gt;</a>"
        << int(LoginView::LoginFailed);
}

void TestLoginFlow::refusedLogins()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, text);
    QFETCH(int, state);

    f.makeView();
    QSignalSpy failed(f.controller.get(), &LoginController::loginFailed);
    typeCredentials(user, password);
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&]() { return failed.count() > 0; }, kLoginTimeoutMs));

    QCOMPARE(f.status(), text);
    QCOMPARE(f.statusName(), QStringLiteral("progressInfoError"));
    QCOMPARE(int(f.view->uiState()), state);
    // The fields are disabled while an attempt runs; after a refusal the user must be able to type
    // again at once.
    QVERIFY(f.edit("usernameInput")->isEnabled());
    QVERIFY(f.edit("passwordInput")->isEnabled());
    QVERIFY(!f.controller->isLoggedIn());
}

// Two logins in one test: the first goes through a wrong and a right SMS code, the second shows
// what the accepted code has left behind on this device.
void TestLoginFlow::smsCodeThenKestrix()
{
    f.makeView(QStringLiteral("orbelin"));
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    QSignalSpy tan(f.controller.get(), &LoginController::tanRequired);
    typeCredentials(QStringLiteral("smsuser"), QStringLiteral("sms-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    // Waits for the reference and not just for tanRequired: the reference comes with the answer to
    // the method request, so by then the service has the SMS method selected.
    QVERIFY(QTest::qWaitFor([&]() { return f.w<QLabel>("smsRefText")->text() == QLatin1String("REF-9"); },
                            kLoginTimeoutMs));
    QVERIFY(f.shown("mtanFrame"));

    // Four letters and digits make a complete code, so the form sends it and the refusal comes
    // from the service. A shorter code would not leave the view.
    f.type("smsCodeInput", QStringLiteral("zz99"));
    QTest::keyClick(f.edit("smsCodeInput"), Qt::Key_Return);
    // The first tanRequired asked for the code, the second one reports that it was refused.
    QVERIFY(QTest::qWaitFor([&]() { return tan.count() == 2; }, kLoginTimeoutMs));
    QCOMPARE(f.view->uiState(), LoginView::BadMtanResponse);
    QCOMPARE(f.status(), QStringLiteral("Invalid 2-factor code"));

    // The field takes four characters at most, so a refused code left in it would keep out the new
    // one.
    f.edit("smsCodeInput")->clear();
    f.type("smsCodeInput", QStringLiteral("a4b2")); // typed lower-case, sent as shown
    QCOMPARE(f.edit("smsCodeInput")->text(), QStringLiteral("A4B2"));
    QTest::keyClick(f.edit("smsCodeInput"), Qt::Key_Return);
    QVERIFY(waitLoggedIn(in));

    // The typed code set the Kestrix method up for this device: the next
    // login answers the second factor by itself, without a form.
    QSignalSpy out(f.controller.get(), &LoginController::loggedOut);
    f.controller->doLogout();
    QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, kLoginTimeoutMs);
    // Both spies still hold the first login. Without clearing them waitLoggedIn() would return at
    // once and the count of one below would fail.
    tan.clear();
    in.clear();
    typeCredentials(QStringLiteral("smsuser"), QStringLiteral("sms-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QVERIFY(waitLoggedIn(in));
    // The controller still asks for the second factor once. A second request would mean that the
    // stored value had been refused.
    QCOMPARE(tan.count(), 1);
    QVERIFY(!f.shown("mtanFrame"));
}

// Follows the picture through a refusal: it appears, goes away when the wrong TAN is answered, and
// is requested again without a click.
void TestLoginFlow::veltoPhotoTanWrongThenRight()
{
    f.makeView();
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    QSignalSpy tan(f.controller.get(), &LoginController::tanRequired);
    typeCredentials(QStringLiteral("tans"), QStringLiteral("tans-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);

    // The label is a child of the page and exists before the page is shown, so the pointer can be
    // kept for the rest of the test.
    auto *image = onPage<QLabel>("phototanImage");
    QVERIFY(QTest::qWaitFor([&]() { return !image->pixmap(Qt::ReturnByValue).isNull(); }, kLoginTimeoutMs));
    QCOMPARE(f.page(), 1);
    // The box has its own order: 0 is photoTAN, 1 mobileTAN and 2 iTAN, although the account lists
    // MTAN first. The tests below select methods by these numbers.
    QCOMPARE(onPage<QComboBox>("tanMethodComboBox")->currentIndex(), 0);
    QCOMPARE(image->pixmap(Qt::ReturnByValue).size(), QSize(84, 84));

    QTest::keyClicks(onPage<QLineEdit>("tanInputLine"), QStringLiteral("0000000"));
    QTest::mouseClick(onPage<QPushButton>("proceedButton"), Qt::LeftButton);
    // No wait is needed: the click itself brings back the login page while the TAN is checked.
    QCOMPARE(f.page(), 0);
    QVERIFY(QTest::qWaitFor([&]() { return tan.count() == 2; }, kLoginTimeoutMs));
    QCOMPARE(f.page(), 1);
    // isVisibleTo() asks about the widget within the page, so the answer does not depend on the
    // window being on the screen.
    QVERIFY(onPage<QFrame>("errorFrame")->isVisibleTo(page()));
    // photoTAN asks for a new picture at once.
    QVERIFY(QTest::qWaitFor([&]() { return !image->pixmap(Qt::ReturnByValue).isNull(); }, kLoginTimeoutMs));

    // Typed without clearing the field first, so the page must have emptied it after the refusal;
    // otherwise the digits would follow 0000000.
    QTest::keyClicks(onPage<QLineEdit>("tanInputLine"), QStringLiteral("1122334"));
    QTest::keyClick(onPage<QLineEdit>("tanInputLine"), Qt::Key_Return);
    QVERIFY(waitLoggedIn(in));
}

void TestLoginFlow::veltoMobileTan()
{
    f.makeView();
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    typeCredentials(QStringLiteral("tans"), QStringLiteral("tans-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    // photoTAN is asked for by itself; its answer comes first, so the service
    // and the client agree that mobileTAN is the method chosen last.
    auto *image = onPage<QLabel>("phototanImage");
    QVERIFY(QTest::qWaitFor([&]() { return !image->pixmap(Qt::ReturnByValue).isNull(); }, kLoginTimeoutMs));

    // Choosing mobileTAN sends nothing by itself. The TAN is requested by the button, which must
    // therefore be visible and enabled.
    onPage<QComboBox>("tanMethodComboBox")->setCurrentIndex(1);
    auto *request = onPage<QPushButton>("requestTanButton");
    QVERIFY(request->isVisibleTo(page()));
    QVERIFY(request->isEnabled());
    QTest::mouseClick(request, Qt::LeftButton);
    // The input line appears only when the service has answered the request, which makes it the
    // sign to wait for.
    QVERIFY(QTest::qWaitFor([&]() { return onPage<QLineEdit>("tanInputLine")->isVisibleTo(page()); },
                            kLoginTimeoutMs));
    // The number is the account's mobileNumber, passed from the service through the controller to
    // the page.
    QCOMPARE(onPage<QLabel>("mtanLabel")->text(),
             QStringLiteral("The TAN was sent to +00 7. Please enter the TAN in the form field:"));
    QTest::keyClicks(onPage<QLineEdit>("tanInputLine"), QStringLiteral("654321"));
    QTest::keyClick(onPage<QLineEdit>("tanInputLine"), Qt::Key_Return);
    QVERIFY(waitLoggedIn(in));
}

// A refused method must not end the attempt: the page stays open and another method can still
// finish the same login.
void TestLoginFlow::veltoRefusedRequestThenAnotherMethod()
{
    // The service refuses the first method request (photoTAN, asked for by itself).
    f.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "login:SELECT_2FA_METHOD"}, {"serviceStatus", 10006}, {"times", 1}});
    f.makeView();
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    // Stays at zero to the end. The refusal is reported by tanMethodFailed, while loginFailed
    // would throw the user back to the password form.
    QSignalSpy failed(f.controller.get(), &LoginController::loginFailed);
    QSignalSpy refused(f.controller.get(), &LoginController::tanMethodFailed);
    typeCredentials(QStringLiteral("tans"), QStringLiteral("tans-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&]() { return refused.count() > 0; }, kLoginTimeoutMs));

    QCOMPARE(f.page(), 1);
    // With the spinner gone and the abort button enabled the user can act; a page still waiting
    // for the refused answer would be stuck.
    QVERIFY(!onPage<QFrame>("spinnerFrame")->isVisibleTo(page()));
    QCOMPARE(onPage<QLabel>("phototanLabel")->text(),
             QStringLiteral("The TAN could not be requested. Please try again or select another TAN procedure."));
    QVERIFY(onPage<QPushButton>("abortButton")->isEnabled());
    QCOMPARE(failed.count(), 0);

    // The user picks mobileTAN instead and logs in with it.
    onPage<QComboBox>("tanMethodComboBox")->setCurrentIndex(1);
    // Uses the same endpoint as the refused request. It gets through because the fault was set for
    // one time only.
    QTest::mouseClick(onPage<QPushButton>("requestTanButton"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&]() { return onPage<QLineEdit>("tanInputLine")->isVisibleTo(page()); },
                            kLoginTimeoutMs));
    QTest::keyClicks(onPage<QLineEdit>("tanInputLine"), QStringLiteral("654321"));
    QTest::keyClick(onPage<QLineEdit>("tanInputLine"), Qt::Key_Return);
    QVERIFY(waitLoggedIn(in));
    QCOMPARE(failed.count(), 0);
}

// Mixes a wrong TAN, a refused method and a return to the first method within one attempt, to show
// that none of them spoils the next.
void TestLoginFlow::veltoLockedMethodRefusedAfterWrongTan()
{
    f.makeView();
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    QSignalSpy tan(f.controller.get(), &LoginController::tanRequired);
    QSignalSpy refused(f.controller.get(), &LoginController::tanMethodFailed);
    typeCredentials(QStringLiteral("tans"), QStringLiteral("tans-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    auto *image = onPage<QLabel>("phototanImage");
    QVERIFY(QTest::qWaitFor([&]() { return !image->pixmap(Qt::ReturnByValue).isNull(); }, kLoginTimeoutMs));
    QTest::keyClicks(onPage<QLineEdit>("tanInputLine"), QStringLiteral("0000000"));
    QTest::keyClick(onPage<QLineEdit>("tanInputLine"), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&]() { return tan.count() == 2; }, kLoginTimeoutMs));
    // The second picture is awaited before the method is changed, so the answer to the photoTAN
    // request cannot arrive in the middle of the iTAN request.
    QVERIFY(QTest::qWaitFor([&]() { return !image->pixmap(Qt::ReturnByValue).isNull(); }, kLoginTimeoutMs));

    // After the wrong TAN the page no longer knows iTAN is locked; the service refuses it.
    onPage<QComboBox>("tanMethodComboBox")->setCurrentIndex(2);
    // Selecting iTAN sends its request at once, unlike mobileTAN, so the refusal arrives without a
    // click.
    QVERIFY(QTest::qWaitFor([&]() { return refused.count() > 0; }, kLoginTimeoutMs));
    QCOMPARE(refused.first().at(0).value<TwoFactorMethod>(), TwoFactorMethod::ITAN);
    QCOMPARE(f.page(), 1);
    QVERIFY(!onPage<QFrame>("spinnerFrame")->isVisibleTo(page()));
    QVERIFY(onPage<QLabel>("itanLabel")->text().startsWith(QStringLiteral("The TAN could not be requested.")));
    // The request button is offered after the refusal, so the user can ask again.
    QVERIFY(onPage<QPushButton>("requestTanButton")->isVisibleTo(page()));

    // Back to photoTAN, whose picture is still valid.
    onPage<QComboBox>("tanMethodComboBox")->setCurrentIndex(0);
    // Checked without a wait: the page still has the picture and shows the input line directly,
    // with no new request.
    QVERIFY(onPage<QLineEdit>("tanInputLine")->isVisibleTo(page()));
    QTest::keyClicks(onPage<QLineEdit>("tanInputLine"), QStringLiteral("1122334"));
    QTest::keyClick(onPage<QLineEdit>("tanInputLine"), Qt::Key_Return);
    QVERIFY(waitLoggedIn(in));
}

void TestLoginFlow::newAttemptShowsNoEarlierReference()
{
    f.makeView(QStringLiteral("orbelin"));
    QSignalSpy tan(f.controller.get(), &LoginController::tanRequired);
    auto *reference = f.w<QLabel>("smsRefText");
    typeCredentials(QStringLiteral("smsuser"), QStringLiteral("sms-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&]() { return reference->text() == QLatin1String("REF-9"); }, kLoginTimeoutMs));
    // Cancelling leaves the attempt open-ended and empties the fields, so the credentials are
    // typed again below.
    QTest::mouseClick(f.w("cancelButton"), Qt::LeftButton);

    // The next attempt's reference is late: until it comes the frame shows none.
    f.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "login:SELECT_2FA_METHOD"}, {"delayMs", 1500}, {"times", 1}});
    typeCredentials(QStringLiteral("smsuser"), QStringLiteral("sms-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    // The spy was not cleared: one count belongs to the cancelled attempt and the second to this
    // one.
    QVERIFY(QTest::qWaitFor([&]() { return tan.count() == 2; }, kLoginTimeoutMs));
    QVERIFY(f.shown("mtanFrame"));
    // tanRequired comes before the answer to the method request, and the delay of 1500 ms leaves
    // time to see the empty label in between.
    QCOMPARE(reference->text(), QString());
    QVERIFY(QTest::qWaitFor([&]() { return reference->text() == QLatin1String("REF-9"); }, kLoginTimeoutMs));
}

void TestLoginFlow::focusAfterLogout_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::newRow("name not remembered") << false;
    QTest::newRow("name remembered") << true;
}

// The focus belongs in the first field that still needs input: the password if the name is filled
// in, otherwise the name. This must hold for a new view and again after a logout.
void TestLoginFlow::focusAfterLogout()
{
    QFETCH(bool, remembered);
    if (remembered) {
        // The settings must be there before makeView(), because the view fills its fields from
        // them when it is built. No password is remembered, so that field stays empty.
        QSettings().setValue("account/save_username", true);
        QSettings().setValue("account/saved_username", QStringLiteral("plain"));
    }
    f.makeView();
    // QApplication::focusWidget() gives null while no window of the application is active.
    QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
    QCOMPARE(QApplication::focusWidget(), f.edit(remembered ? "passwordInput" : "usernameInput"));
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    if (!remembered)
        f.type("usernameInput", QStringLiteral("plain"));
    f.type("passwordInput", QStringLiteral("plain-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return); // the fields are disabled meanwhile
    QVERIFY(waitLoggedIn(in));

    QSignalSpy out(f.controller.get(), &LoginController::loggedOut);
    f.controller->doLogout();
    QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, kLoginTimeoutMs);
    QCOMPARE(QApplication::focusWidget(), f.edit(remembered ? "passwordInput" : "usernameInput"));
}

// All four values are needed for an automatic login: name and password remembered, the option
// itself, and a password in the store under the server prefix and the name.
void TestLoginFlow::automaticLoginOnConfirmation()
{
    QSettings().setValue("account/save_username", true);
    QSettings().setValue("account/saved_username", QStringLiteral("plain"));
    QSettings().setValue("account/save_password", true);
    QSettings().setValue("app/auto_login", true);
    f.store->savePassword(f.serverPrefix(), QStringLiteral("plain"), QStringLiteral("plain-pw"));
    f.makeView();
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    // Gives the event loop 50 ms, so that a login started too early would have a chance to show
    // itself.
    QTest::qWait(50);
    QCOMPARE(in.count(), 0); // nothing before the service confirmed the client
    emit R9Application::instance()->serverConnectionConfirmed();
    QVERIFY(waitLoggedIn(in));
}

void TestLoginFlow::cancelWhileAnswerIsDelayed()
{
    // The SMS selection of the left attempt is answered late, with a refusal;
    // the next attempt's last step is held long enough for it to land there.
    f.service.control(QStringLiteral("/__control/fault"), {{"endpoint", "login:SELECT_2FA_METHOD"},
                                                           {"serviceStatus", 10000},
                                                           {"delayMs", 1500},
                                                           {"times", 1}});
    // The numbers make the attempts overlap: the refusal comes about 1500 ms after the first
    // attempt's request, while the second attempt cannot end before its last step has been held
    // for 3500 ms.
    f.service.control(QStringLiteral("/__control/fault"),
                      {{"endpoint", "login:CONCLUDE_WITH_KEY"}, {"delayMs", 3500}, {"times", 1}});
    f.makeView(QStringLiteral("orbelin"));
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    QSignalSpy failed(f.controller.get(), &LoginController::loginFailed);
    QSignalSpy tan(f.controller.get(), &LoginController::tanRequired);
    typeCredentials(QStringLiteral("smsuser"), QStringLiteral("sms-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    // At this point the SMS selection is on its way and its answer is held back, so the cancel
    // hits an open request.
    QVERIFY(QTest::qWaitFor([&]() { return tan.count() == 1; }, kLoginTimeoutMs));
    QTest::mouseClick(f.w("cancelButton"), Qt::LeftButton);
    QVERIFY(f.shown("loginFrame"));

    typeCredentials(QStringLiteral("plainorb"), QStringLiteral("plain-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QVERIFY(waitLoggedIn(in));
    // The late refusal belongs to the cancelled attempt: it must neither fail the running one nor
    // put a reference in its form.
    QCOMPARE(failed.count(), 0);
    QVERIFY(f.w<QLabel>("smsRefText")->text().isEmpty());
}

// Joins the parts by hand that run after a login. The locals are destroyed in reverse order, so
// the syncher goes before the objects it was given pointers to.
void TestLoginFlow::firstLoginIntoWizardAndSync()
{
    FilesafeRI filesafeRI(testLocations(), R9Session::instance());
    FileSafeDao safes(&f.database, testLocations(), &filesafeRI);
    SyncSettingsDao settings(std::make_shared<MemoryKeys>(), &f.database, SessionLoggedInUser::shared());
    FileObjectDao objects(&f.database);
    SyncHistoryDao history(&f.database, SessionLoggedInUser::shared());
    NoDrives drives;
    MultiSyncher syncher(testLocations(), &objects, &history, &drives, &safes, &filesafeRI, &settings);
    DirUtil dirUtil(testLocations(), &settings);
    // Removes what an earlier run has synced, so that the file found at the end can only come from
    // this sync.
    QDir(dirUtil.getSyncRootPath()).removeRecursively();

    f.makeView();
    QSignalSpy in(f.controller.get(), &LoginController::loggedIn);
    typeCredentials(QStringLiteral("plain"), QStringLiteral("plain-pw"));
    QTest::keyClick(f.edit("passwordInput"), Qt::Key_Return);
    QVERIFY(waitLoggedIn(in));

    // A first login on this computer: no file safe stored yet, then the first fetch.
    QVERIFY(safes.getList().isEmpty());
    // The callback sets this only for a good result; an error leaves it false and the wait below
    // runs into its time limit.
    bool fetched = false;
    safes.getFilesafes([&](const Result<FileSafes> &result) { fetched = result.isOk(); });
    QVERIFY(QTest::qWaitFor([&]() { return fetched; }, kLoginTimeoutMs));
    syncher.loggedIn();

    WizardView wizard(&dirUtil, &safes, testLocations(), &settings);
    wizard.setPages({0, 5, 6, 7, 1, 2, 3, 4});
    wizard.show();
    // Connected before the clicks, because finishing the wizard is what starts the sync.
    connect(&wizard, &WizardView::wizardFinished, &syncher, &MultiSyncher::startAutoSync);
    QSignalSpy finished(&syncher, &MultiSyncher::syncFinished);
    // The eight pages need seven steps forward, with page running from 1 to 7; the eighth page is
    // left with the finish button.
    for (int page = 1; page < 8; ++page)
        QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
    QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("finishButton")), Qt::LeftButton);

    const QList<SyncSetting> made = settings.getList();
    // Checked before first() is used, which must not be called on an empty list.
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first().mode(), 0);
    // The wizard has turned this on for the real user account, so it is switched off again at the
    // end of the test.
    QVERIFY(StartOnStartup::isEnabled());
    QVERIFY(QTest::qWaitFor([&]() { return finished.count() > 0; }, 60000));
    // The path inside the safe, notes/hello.txt, is kept below the local directory that the wizard
    // chose.
    QFile synced(made.first().localDir() + QStringLiteral("/notes/hello.txt"));
    QVERIFY(synced.open(QIODevice::ReadOnly));
    QCOMPARE(synced.readAll(), QByteArray("hello from the safe\n"));
    syncher.loggedOut();
    StartOnStartup::disable();
}

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file.
LOGIN_TEST_MAIN(TestLoginFlow)
#include "tst_loginflow.moc"
