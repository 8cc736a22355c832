/*
 * Runs the login controller against a local service that is started once, and checks what it
 * signals, what the session keeps and what the credential store holds. A login goes from doLogin()
 * to loggedIn or loginFailed; with a second factor, tanRequired, selectTanMethod(), a challenge
 * signal and setTanCode() come in between. The tests share one controller, one R9Session and the
 * stored Kestrix values, so init() clears faults and cleanup() logs out. Failures are provoked
 * through the service's control paths or the in-memory keychain. The last test sends one request
 * through a fake session instead.
 */
#include "DevService.h"
#include "FakeSession.h"
#include "LogCapture.h"
#include "LoginStack.h"
#include "MemoryKeychain.h"
#include "TestMain.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "connection/R9Session.h"
#include "connection/Request.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/CredentialStore.h"
#include "core/KeychainWrapper.h"
#include "core/ServerList.h"
#include "database/R9Database.h"
#include "database/UserDao.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <utility>

namespace {

// The accounts the service knows. "plain" logs in with a password alone, "sms" can also use
// Kestrix, "typed" has three methods with a typed code and challenges that tell them apart, and
// "old" and "heir" are turned away for their state. Codes and challenges are fixed so that the
// tests can type and compare them.
const QByteArray kAccounts = R"({"accounts": [
  {"username": "plain", "password": "plain-pw"},
  {"username": "sms", "password": "sms-pw", "mobileNumber": "+00 1",
   "secondFactor": {"SMS": {"state": "active", "code": "123456", "challenge": "REF-1"},
                    "kestrix": {"state": "active"}}},
  {"username": "typed", "password": "typed-pw",
   "secondFactor": {"MTAN": {"state": "active", "code": "ab12Cd", "challenge": "MT-1"},
                    "PHOTOTAN": {"state": "active", "code": "xY9z", "challenge": "PT-2"},
                    "ITAN": {"state": "active", "code": "q7w", "challenge": "IT-3"}}},
  {"username": "old", "password": "old-pw", "expired": true},
  {"username": "heir", "password": "heir-pw", "inherited": true}
]})";

// Turns the recorded progress signals into plain numbers, in the order they were emitted and with
// repeats kept, so that a whole sequence can be compared or searched.
QList<int> steps(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values << int(args.at(0).value<ILoginRI::Step>());
    return values;
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before all tests, and init() and cleanup() around each test and each
    // table row.
    void initTestCase();
    void init();
    void cleanup();
    void loginWithoutSecondFactor();
    void smsCodeThenKestrixChain();
    void wrongCodeThenRightOne();
    void typedCodeByMethod_data();
    void typedCodeByMethod();
    void kestrixNotUsable_data();
    void kestrixNotUsable();
    void accountStates_data();
    void accountStates();
    void badServerProof();
    void userKeyOfAnotherBrandIsRefused();
    void failedXsrfFetch_data();
    void failedXsrfFetch();
    void conclusionTransportFailureKeepsItsCode();
    void conclusionStates_data();
    void conclusionStates();
    void logoutAlwaysEnds_data();
    void logoutAlwaysEnds();
    void sessionTimeoutRoutedOnlyWhileLoggedIn();
    void loginAskedForWhileLoggingOut();
    void strayCodeOrMethodChoice_data();
    void strayCodeOrMethodChoice();
    void eventsDuringKeychainWait_data();
    void eventsDuringKeychainWait();
    void kestrixChainSurvivesFailedTokenFetch();
    void untrustedCertificate_data();
    void untrustedCertificate();

private:
    // Returns true if the login succeeded; a failed login and a timeout both give false. Tests
    // that need the reason put their own spy on loginFailed before the call.
    bool loginAndWait(const QString &user, const QString &password);
    void logoutAndWait();
    // Returns the Kestrix value the service holds for this device, or an empty string if it has
    // none.
    QString deviceKestrix(const QString &user);
    void forgetKestrix(const QString &user);
    // Arms a fault at the service. The spec names the endpoint and what to answer. If the check
    // fails, the test is marked as failed, but only this helper returns.
    void fault(const QJsonObject &spec) { QVERIFY(m_service.control(QStringLiteral("/__control/fault"), spec).value("ok").toBool()); }

    // Members are destroyed in reverse order. The login stack therefore goes before the server
    // list and the locations whose plain pointers it was given, and the locations go before the
    // configuration they point to. Keep that order when adding members.
    DevService m_service;
    ConfigurationManager m_config;
    std::unique_ptr<AppLocations> m_locations;
    std::unique_ptr<ServerList> m_servers;
    LoginStack m_login;
    DbInfo m_device;
};

void TestLogin::initTestCase()
{
    // The steps depend on each other: the service must run before its address is known, the
    // configuration must be loaded before the locations are used, and the database must be open
    // before the device data is read.
    QVERIFY2(m_service.start(kAccounts), qPrintable(m_service.error()));
    m_config.load(QStringLiteral(":/config.json"));
    m_locations.reset(new AppLocations(&m_config));
    m_login.open(m_locations.get());
    // The device id is the key under which the service files Kestrix values, so the tests use this
    // copy to set, clear and look them up.
    m_device = m_login.database.getDbInfo();
    QVERIFY(!m_device.deviceId().isEmpty());
    QVERIFY(!m_device.deviceName().isEmpty());
    m_servers.reset(new ServerList(m_locations.get()));
    m_servers->setCustomServerUrl(m_service.url());
    m_login.makeController(m_servers.get());
}

void TestLogin::init()
{
    // A fault that no request used up, or that was armed without a times entry as in
    // logoutAlwaysEnds(), would otherwise disturb the next test.
    m_service.control(QStringLiteral("/__control/faults/clear"));
}

void TestLogin::cleanup()
{
    // The session is shared by the whole program. This also covers a test that stopped halfway
    // because a check failed.
    if (m_login.controller->isLoggedIn())
        logoutAndWait();
}

bool TestLogin::loginAndWait(const QString &user, const QString &password)
{
    // The spies must exist before the call, since a spy does not see signals emitted earlier.
    QSignalSpy in(m_login.controller.get(), &LoginController::loggedIn);
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    m_login.controller->doLogin(user, password);
    // Either signal ends the wait, so an expected failure returns at once instead of after 20
    // seconds. The second half then tells success from failure.
    return QTest::qWaitFor([&]() { return in.count() + failed.count() > 0; }, 20000) && in.count() == 1;
}

void TestLogin::logoutAndWait()
{
    QSignalSpy out(m_login.controller.get(), &LoginController::loggedOut);
    m_login.controller->doLogout();
    QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, 20000);
}

QString TestLogin::deviceKestrix(const QString &user)
{
    const QJsonObject state = m_service.control(QStringLiteral("/__control/state"), QJsonObject(), false);
    for (const QJsonValue &account : state.value("accounts").toArray()) {
        const QJsonObject a = account.toObject();
        // A missing user, device or value is no special case: each lookup on an absent key gives
        // an empty value, and the last conversion an empty string.
        if (a.value("username").toString() == user)
            return a.value("kestrix").toObject().value(m_device.deviceId()).toString();
    }
    return QString();
}

void TestLogin::forgetKestrix(const QString &user)
{
    // Clears both ends, the service first and then the local store. A later comparison of the two
    // can then not succeed on a value left by an earlier test.
    m_service.control(QStringLiteral("/__control/kestrix"),
                      {{"username", user}, {"deviceIdentifier", m_device.deviceId()}, {"value", QJsonValue::Null}});
    // Stored values are kept per server and user. Taking the prefix from the server list means
    // that no login has to come first.
    m_login.store->removeKestrixValue(m_servers->selectedServer()->prefix(), user);
}

void TestLogin::loginWithoutSecondFactor()
{
    QSignalSpy progress(m_login.controller.get(), &LoginController::progress);
    QSignalSpy tan(m_login.controller.get(), &LoginController::tanRequired);
    QVERIFY(loginAndWait(QStringLiteral("Plain"), QStringLiteral("plain-pw"))); // sent in lower case
    // The entire sequence is compared, so a step that is dropped, doubled or moved fails the test.
    // A change to the reported steps needs a change here.
    QCOMPARE(steps(progress), QList<int>({0, 1, 1, 2, 14, 2, 8, 3}));
    QCOMPARE(tan.count(), 0);
    QVERIFY(m_login.controller->isLoggedIn());

    R9Session *session = R9Session::instance();
    // K without its leading zero bytes: usually 32 bytes, now and then fewer.
    QVERIFY(session->sessionKey().size() >= 16 && session->sessionKey().size() <= 32);
    QVERIFY(!session->xsrfToken().isEmpty());
    QVERIFY(session->userId() > 0);
    // The account name follows the lower-case form that was sent, not "Plain" as typed. The lookup
    // in the store below uses the same spelling.
    QCOMPARE(session->accountName(), QStringLiteral("plain"));
    // Without a second factor there is no chain to start, so nothing may be stored for this user.
    QCOMPARE(m_login.store->loadKestrixValue(session->serverId(), QStringLiteral("plain")), QString());
}

// Follows one device from its first typed code to logins with the stored value. Nothing clears
// that value here, so the test relies on running before the others that log in as "sms"; Qt Test
// runs the slots in the order of their declaration.
void TestLogin::smsCodeThenKestrixChain()
{
    QSignalSpy tan(m_login.controller.get(), &LoginController::tanRequired);
    QSignalSpy methods(m_login.controller.get(), &LoginController::twoFactorMethodsChanged);
    QSignalSpy reference(m_login.controller.get(), &LoginController::smsCodeReferenceChanged);
    QSignalSpy phone(m_login.controller.get(), &LoginController::mobileNumberChanged);
    QSignalSpy progress(m_login.controller.get(), &LoginController::progress);
    QSignalSpy in(m_login.controller.get(), &LoginController::loggedIn);

    // First login: no stored Kestrix value, so only SMS is offered to this device.
    m_login.controller->doLogin(QStringLiteral("sms"), QStringLiteral("sms-pw"));
    QTRY_COMPARE_WITH_TIMEOUT(tan.count(), 1, 20000);
    // The flag is false when a code is asked for the first time. It turns true after a wrong code,
    // as wrongCodeThenRightOne() checks.
    QCOMPARE(tan.at(0).at(0).toBool(), false);
    QCOMPARE(phone.at(0).at(0).toString(), QStringLiteral("+00 1"));
    const TwoFactorMethodMap offered = methods.at(0).at(0).value<TwoFactorMethodMap>();
    QVERIFY(offered.contains(TwoFactorMethod::SMS));
    QVERIFY(!offered.contains(TwoFactorMethod::KESTRIX));
    // Choosing the method is what brings the challenge. The code is typed only after its reference
    // has arrived.
    m_login.controller->selectTanMethod(TwoFactorMethod::SMS);
    QTRY_COMPARE_WITH_TIMEOUT(reference.count(), 1, 20000);
    QCOMPARE(reference.at(0).at(0).toString(), QStringLiteral("REF-1"));
    m_login.controller->setTanCode(QStringLiteral("123456"));
    QTRY_COMPARE_WITH_TIMEOUT(in.count(), 1, 20000);
    QVERIFY(steps(progress).contains(ILoginRI::AUTHENTICATING_KESTRIX_INITIAL));

    // The service could read the typed code, the initial Kestrix request and the device name.
    const QJsonObject state = m_service.control(QStringLiteral("/__control/state"), QJsonObject(), false);
    // The loop does not stop at a match, so the last conclude entry in the service's list is the
    // one that is checked.
    QJsonObject conclusion;
    for (const QJsonValue &e : state.value("logins").toArray()) {
        if (e.toObject().value("event").toString() == QLatin1String("conclude"))
            conclusion = e.toObject();
    }
    QCOMPARE(conclusion.value("tanOk").toBool(), true);
    QCOMPARE(conclusion.value("initKestrix").toBool(), true);
    QCOMPARE(conclusion.value("deviceName").toString(), m_device.deviceName());

    const QString serverId = R9Session::instance()->serverId();
    const QString first = m_login.store->loadKestrixValue(serverId, QStringLiteral("sms"));
    // Client and service each hold the value, and both must have the same 64 characters, or the
    // next login could not answer with it.
    QCOMPARE(first.size(), 64);
    QCOMPARE(first, deviceKestrix(QStringLiteral("sms")));
    logoutAndWait();

    // Two more logins answer with the stored value alone; each moves it one step on.
    QString previous = first;
    for (int round = 0; round < 2; ++round) {
        // The spies live through both rounds. Without clearing them, the waits for a count of 1
        // would be met at once by signals of the login before.
        tan.clear();
        methods.clear();
        progress.clear();
        in.clear();
        m_login.controller->doLogin(QStringLiteral("sms"), QStringLiteral("sms-pw"));
        QTRY_COMPARE_WITH_TIMEOUT(tan.count(), 1, 20000);
        // A stored value does not skip the question: tanRequired still comes, and the method must
        // be chosen, but no code is typed afterwards.
        QVERIFY(methods.at(0).at(0).value<TwoFactorMethodMap>().contains(TwoFactorMethod::KESTRIX));
        m_login.controller->selectTanMethod(TwoFactorMethod::KESTRIX);
        QTRY_COMPARE_WITH_TIMEOUT(in.count(), 1, 20000);
        QVERIFY(steps(progress).contains(ILoginRI::AUTHENTICATING_KESTRIX));
        const QString next = m_login.store->loadKestrixValue(serverId, QStringLiteral("sms"));
        // A value serves one login. The second round starts from what the first one stored, so it
        // proves that the new value really works and not just that it changed.
        QVERIFY(next != previous);
        QCOMPARE(next, deviceKestrix(QStringLiteral("sms")));
        previous = next;
        logoutAndWait();
    }
}

void TestLogin::wrongCodeThenRightOne()
{
    // Forget this device's Kestrix value so that the code is asked for.
    m_service.control(QStringLiteral("/__control/kestrix"),
                      {{"username", "sms"}, {"deviceIdentifier", m_device.deviceId()}, {"value", QJsonValue::Null}});
    // The spies cover the whole login, including the repeated question, so the counts below add up
    // over both attempts.
    QSignalSpy tan(m_login.controller.get(), &LoginController::tanRequired);
    QSignalSpy reference(m_login.controller.get(), &LoginController::smsCodeReferenceChanged);
    QSignalSpy progress(m_login.controller.get(), &LoginController::progress);
    QSignalSpy in(m_login.controller.get(), &LoginController::loggedIn);
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);

    m_login.controller->doLogin(QStringLiteral("sms"), QStringLiteral("sms-pw"));
    QTRY_COMPARE_WITH_TIMEOUT(tan.count(), 1, 20000);
    m_login.controller->selectTanMethod(TwoFactorMethod::SMS);
    QTRY_COMPARE_WITH_TIMEOUT(reference.count(), 1, 20000);
    m_login.controller->setTanCode(QStringLiteral("000000"));
    // A wrong code does not end the login. The question comes a second time, now with the flag set
    // to true.
    QTRY_COMPARE_WITH_TIMEOUT(tan.count(), 2, 20000);
    QCOMPARE(tan.at(1).at(0).toBool(), true);
    QVERIFY(steps(progress).contains(ILoginRI::INVALID_TAN));
    // The chosen method still holds, so the next code can be typed without another
    // selectTanMethod().
    m_login.controller->setTanCode(QStringLiteral("123456"));
    QTRY_COMPARE_WITH_TIMEOUT(in.count(), 1, 20000);
    // The mistyped code must not have been reported as a failed login along the way.
    QCOMPARE(failed.count(), 0);
}

void TestLogin::typedCodeByMethod_data()
{
    QTest::addColumn<TwoFactorMethod>("method");
    QTest::addColumn<QString>("code"); // as issued and typed, in mixed case
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("signal"); // the one challenge signal that carries it

    // The mobile TAN shares its challenge signal with SMS. The other two methods have one of their
    // own.
    QTest::newRow("mobile TAN") << TwoFactorMethod::MTAN << "ab12Cd" << "MT-1" << "sms";
    QTest::newRow("photoTAN") << TwoFactorMethod::PHOTOTAN << "xY9z" << "PT-2" << "photo";
    QTest::newRow("iTAN") << TwoFactorMethod::ITAN << "q7w" << "IT-3" << "itan";
}

void TestLogin::typedCodeByMethod()
{
    QFETCH(TwoFactorMethod, method);
    QFETCH(QString, code);
    QFETCH(QString, challenge);
    QFETCH(QString, signal);

    // Removes what the row before left at the service, so that this login asks for a typed code
    // again.
    m_service.control(QStringLiteral("/__control/kestrix"),
                      {{"username", "typed"}, {"deviceIdentifier", m_device.deviceId()}, {"value", QJsonValue::Null}});
    QSignalSpy tan(m_login.controller.get(), &LoginController::tanRequired);
    QSignalSpy sms(m_login.controller.get(), &LoginController::smsCodeReferenceChanged);
    QSignalSpy photo(m_login.controller.get(), &LoginController::photoTanChanged);
    QSignalSpy itan(m_login.controller.get(), &LoginController::iTanChanged);
    QSignalSpy progress(m_login.controller.get(), &LoginController::progress);
    QSignalSpy in(m_login.controller.get(), &LoginController::loggedIn);

    m_login.controller->doLogin(QStringLiteral("typed"), QStringLiteral("typed-pw"));
    QTRY_COMPARE_WITH_TIMEOUT(tan.count(), 1, 20000);
    m_login.controller->selectTanMethod(method);
    // Waits for the sum of all three signals. A challenge sent through the wrong signal ends the
    // wait too, and the check of the carrier then fails at once instead of timing out.
    QTRY_COMPARE_WITH_TIMEOUT(sms.count() + photo.count() + itan.count(), 1, 20000);
    const QSignalSpy &carrier = signal == QLatin1String("sms") ? sms : signal == QLatin1String("photo") ? photo : itan;
    QCOMPARE(carrier.count(), 1);
    QCOMPARE(carrier.at(0).at(0).toString(), challenge);

    m_login.controller->setTanCode(code);
    QTRY_COMPARE_WITH_TIMEOUT(in.count(), 1, 20000);
    QVERIFY(steps(progress).contains(ILoginRI::AUTHENTICATING_KESTRIX_INITIAL));
    // The service reads the code upper-cased, and chains the device's Kestrix value from it as issued.
    const QString stored = m_login.store->loadKestrixValue(R9Session::instance()->serverId(), QStringLiteral("typed"));
    QCOMPARE(stored.size(), 64);
    // Equal values show that both sides worked from the same spelling of the code. If the client
    // used "AB12CD" where the service used "ab12Cd", the two would differ.
    QCOMPARE(stored, deviceKestrix(QStringLiteral("typed")));
}

// Two reasons why the client has no value to answer with. If nothing is stored, the warning ends
// without a reason; if the store fails, a colon and the reason follow.
void TestLogin::kestrixNotUsable_data()
{
    QTest::addColumn<bool>("storeFails");
    QTest::addColumn<QString>("warning");
    QTest::newRow("nothing stored") << false
                                    << "LoginRI::onVerifyM1Response: Failed to retrieve previous kestrix value";
    QTest::newRow("store fails") << true << "LoginRI::onVerifyM1Response: Failed to retrieve previous kestrix value: ";
}

void TestLogin::kestrixNotUsable()
{
    QFETCH(bool, storeFails);
    QFETCH(QString, warning);

    // The service would take this device's Kestrix value, but the client cannot answer with one.
    m_service.control(QStringLiteral("/__control/kestrix"), {{"username", "sms"},
                                                             {"deviceIdentifier", m_device.deviceId()},
                                                             {"value", QString(64, QLatin1Char('a'))}});
    m_login.store->removeKestrixValue(m_servers->selectedServer()->prefix(), QStringLiteral("sms"));
    // The spies and the log capture start before the login, because the warning is written while
    // it runs.
    QSignalSpy tan(m_login.controller.get(), &LoginController::tanRequired);
    QSignalSpy methods(m_login.controller.get(), &LoginController::twoFactorMethodsChanged);
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    LogCapture log;

    // Makes the keychain fail its reads for the row that needs it. The count is set back before
    // anything is checked, so a failed check cannot leave the shared keychain failing for later
    // tests.
    m_login.keychain->failReads = storeFails ? 5 : 0;
    m_login.controller->doLogin(QStringLiteral("sms"), QStringLiteral("sms-pw"));
    const bool asked = QTest::qWaitFor([&]() { return tan.count() > 0; }, 20000);
    m_login.keychain->failReads = 0;
    QVERIFY(asked);
    const TwoFactorMethodMap offered = methods.at(0).at(0).value<TwoFactorMethodMap>();
    QVERIFY(offered.contains(TwoFactorMethod::SMS));
    // Kestrix is dropped from the offer although the service would accept it, so the user is not
    // led to a method that cannot work. SMS remains as the way in.
    QVERIFY(!offered.contains(TwoFactorMethod::KESTRIX));
    // The first row compares the whole text, because its warning is also the beginning of the
    // second one. The second row compares the start alone, as the reason after it comes from the
    // store.
    bool warned = false;
    for (const QString &text : log.texts(QtWarningMsg))
        warned = warned || (storeFails ? text.startsWith(warning) : text == warning);
    QVERIFY(warned);

    // A method the login does not offer is refused; the login waits for another choice.
    QSignalSpy refused(m_login.controller.get(), &LoginController::tanMethodFailed);
    QSignalSpy reference(m_login.controller.get(), &LoginController::smsCodeReferenceChanged);
    m_login.controller->selectTanMethod(TwoFactorMethod::KESTRIX);
    // There is no wait before these checks: the refusal must have been signalled by the time
    // selectTanMethod() returns.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).value<TwoFactorMethod>(), TwoFactorMethod::KESTRIX);
    QCOMPARE(int(refused.at(0).at(1).value<ErrorCode>()), 1);
    QCOMPARE(refused.at(0).at(2).toString(), QStringLiteral("Selected 2FA method is not supported"));
    QVERIFY(m_login.loginRI->waitsForMethodChoice());
    QVERIFY(!m_login.controller->isLoggedIn());
    // The same login goes on with the valid choice. The arrival of the reference shows that the
    // refusal did not damage it.
    m_login.controller->selectTanMethod(TwoFactorMethod::SMS);
    QTRY_COMPARE_WITH_TIMEOUT(reference.count(), 1, 20000);
    QCOMPARE(failed.count(), 0);
}

void TestLogin::accountStates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("expired") << "old" << "old-pw" << 19 << "Account expired";
    QTest::newRow("inherited") << "heir" << "heir-pw" << 20 << "Account inherited";
    // An empty message means that the text is not compared, only the code.
    QTest::newRow("wrong password") << "plain" << "nope" << 18 << QString();
    // An empty password gives the same code as a wrong one, but fails in another place, which the
    // message and the FAILED_K step show.
    QTest::newRow("empty password") << "plain" << "" << 18 << "Password missing when counting X";
}

void TestLogin::accountStates()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, message);

    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    QSignalSpy progress(m_login.controller.get(), &LoginController::progress);
    QVERIFY(!loginAndWait(user, password));
    QCOMPARE(failed.count(), 1);
    // Checked in both directions: the step must appear for the empty password and must be absent
    // in the other rows.
    QCOMPARE(steps(progress).contains(ILoginRI::FAILED_K), password.isEmpty());
    QCOMPARE(int(failed.at(0).at(0).value<ErrorCode>()), code);
    if (!message.isEmpty())
        QCOMPARE(failed.at(0).at(1).toString(), message);
    QVERIFY(!m_login.controller->isLoggedIn());
    // A login that fails must not leave a key behind in the shared session.
    QVERIFY(R9Session::instance()->sessionKey().isEmpty());
}

void TestLogin::badServerProof()
{
    // Empties the service's request log, so that the search at the end sees the requests of this
    // login and not those of earlier tests.
    m_service.control(QStringLiteral("/__control/requests/clear"));
    // The reply claims PRE_AUTHENTICATED but carries the proof abcdef, which does not match. The
    // client must go by the proof and not by the state.
    fault({{"endpoint", "login:VERIFY_M1"}, {"when", "after"}, {"serviceStatus", 0},
           {"data", QJsonObject{{"loginState", "PRE_AUTHENTICATED"}, {"m2", "abcdef"}}}, {"times", 1}});
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    QVERIFY(!loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw")));
    QCOMPARE(int(failed.at(0).at(0).value<ErrorCode>()), 18);
    QVERIFY(R9Session::instance()->sessionKey().isEmpty());
    // The client never sent its key after a proof that did not match.
    const QJsonObject log = m_service.control(QStringLiteral("/__control/requests"), QJsonObject(), false);
    for (const QJsonValue &r : log.value("requests").toArray())
        QVERIFY(!r.toObject().value("step").toString().startsWith(QLatin1String("CONCLUDE")));
}

void TestLogin::userKeyOfAnotherBrandIsRefused()
{
    // Another brand derives the user key with another iteration count; the key
    // still decrypts to 32 bytes, but it is not the account's.
    const QString brand = m_locations->brand;
    // The brand is changed for one login and put back before the first check. A failed check
    // returns from the test, and the wrong brand would then spoil every login after it.
    m_locations->brand = QStringLiteral("orbelin");
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    const bool in = loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw"));
    m_locations->brand = brand;
    QVERIFY(!in);
    QCOMPARE(int(failed.at(0).at(0).value<ErrorCode>()), 18);
    // The message tells this case from a wrong password, which gives the same code 18.
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("Incorrect login state"));
    QVERIFY(R9Session::instance()->sessionKey().isEmpty());

    QVERIFY(loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw"))); // with the built-in brand
}

// Ways in which the token request can go wrong. Each has its own code, so a caller can tell a
// transport error, an empty body, an unreadable body and a status from the service apart.
void TestLogin::failedXsrfFetch_data()
{
    QTest::addColumn<QJsonObject>("spec");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("messageStart");

    QTest::newRow("http failure") << QJsonObject{{"httpStatus", 500}} << 4 << "Network error: ";
    QTest::newRow("empty body") << QJsonObject{{"body", "empty"}} << 25 << "Received empty XSRF response";
    QTest::newRow("garbage") << QJsonObject{{"body", "garbage"}} << 26 << "Bad response: ";
    QTest::newRow("status") << QJsonObject{{"serviceStatus", 10904}, {"message", "gone"}} << 10
                            << "Response status: code:10904 message: gone";
}

void TestLogin::failedXsrfFetch()
{
    QFETCH(QJsonObject, spec);
    QFETCH(int, code);
    QFETCH(QString, messageStart);

    m_service.control(QStringLiteral("/__control/requests/clear"));
    // The row holds only what differs. QFETCH made a copy, so adding the endpoint and the count
    // does not change the table.
    spec.insert("endpoint", "xsrfToken");
    spec.insert("times", 1);
    fault(spec);
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    QVERIFY(!loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw")));
    QCOMPARE(int(failed.at(0).at(0).value<ErrorCode>()), code);
    // Only the start is compared, since the text after it comes from the network layer or the
    // parser. The full message is printed if the check fails.
    QVERIFY2(failed.at(0).at(1).toString().startsWith(messageStart), qPrintable(failed.at(0).at(1).toString()));
    // The token is fetched after the service has accepted the login. A failure this late must
    // still leave neither a token nor a key in the session.
    QVERIFY(R9Session::instance()->xsrfToken().isEmpty());
    QVERIFY(R9Session::instance()->sessionKey().isEmpty());
}

void TestLogin::conclusionTransportFailureKeepsItsCode()
{
    fault({{"endpoint", "login:CONCLUDE_WITH_KEY"}, {"httpStatus", 503}, {"times", 1}});
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    QVERIFY(!loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw")));
    // The transport's own code must come through and not be turned into the general login code 18.
    // It also depends on the HTTP status: 503 gives 7 here, while 500 gives 4 in
    // failedXsrfFetch().
    QCOMPARE(int(failed.at(0).at(0).value<ErrorCode>()), 7);
    QVERIFY(failed.at(0).at(1).toString().startsWith(QLatin1String("Network error: ")));
}

void TestLogin::conclusionStates_data()
{
    QTest::addColumn<int>("serviceStatus");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // A state the client does not accept at this point is quoted in the message, whether it is a
    // known word or not, as the next row shows. An empty state leaves nothing to quote and has a
    // fixed message.
    QTest::newRow("locked") << 0 << "LOCKED" << 18 << "Unexpected login state LOCKED";
    QTest::newRow("unknown text") << 0 << "SLEEPING" << 18 << "Unexpected login state SLEEPING";
    QTest::newRow("empty") << 0 << "" << 18 << "Incorrect login state";
    // The state decides before the status: 10004 alone would be an error of the service, but
    // "expired" makes it an expired account. The case of the word does not matter.
    QTest::newRow("expired in lower case, error status") << 10004 << "expired" << 19 << "Account expired";
}

void TestLogin::conclusionStates()
{
    QFETCH(int, serviceStatus);
    QFETCH(QString, state);
    QFETCH(int, code);
    QFETCH(QString, message);

    // The service answers the concluding step with this state and status once, whatever the
    // password was worth.
    fault({{"endpoint", "login:CONCLUDE_WITH_KEY"}, {"serviceStatus", serviceStatus},
           {"data", QJsonObject{{"loginState", state}}}, {"times", 1}});
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    QVERIFY(!loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw")));
    QCOMPARE(int(failed.at(0).at(0).value<ErrorCode>()), code);
    QCOMPARE(failed.at(0).at(1).toString(), message);
}

void TestLogin::logoutAlwaysEnds_data()
{
    QTest::addColumn<QJsonObject>("spec");
    // An empty spec means that no fault is armed and the service answers normally.
    QTest::newRow("answered") << QJsonObject();
    QTest::newRow("http failure") << QJsonObject{{"httpStatus", 500}};
    QTest::newRow("connection reset") << QJsonObject{{"body", "reset"}};
    QTest::newRow("service status") << QJsonObject{{"serviceStatus", 10000}};
}

void TestLogin::logoutAlwaysEnds()
{
    QFETCH(QJsonObject, spec);
    QVERIFY(loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw")));
    // The endpoint is added here so that the rows hold only the kind of failure. init() removes
    // the fault before the next row.
    if (!spec.isEmpty()) {
        spec.insert("endpoint", "logout");
        fault(spec);
    }
    QSignalSpy started(m_login.controller.get(), &LoginController::logoutStarted);
    QSignalSpy out(m_login.controller.get(), &LoginController::loggedOut);
    R9Session *session = R9Session::instance();
    // The markers tell a slot that never ran from one that ran and found an empty session. With
    // empty strings as start values, the checks below would pass without any signal.
    QString accountAtSignal = QStringLiteral("<no signal>");
    QByteArray keyAtSignal = "<no signal>";
    QByteArray tokenAtSignal = "<no signal>";
    // A spy records only the arguments of a signal. The session has to be read while the signal is
    // being delivered, so a slot of its own takes the copies.
    QMetaObject::Connection seen = connect(m_login.controller.get(), &LoginController::loggedOut, this, [&]() {
        accountAtSignal = session->accountName();
        keyAtSignal = session->sessionKey();
        tokenAtSignal = session->xsrfToken();
    });
    m_login.controller->doLogout();
    // logoutStarted must have come before doLogout() returns. The end of the logout may come later
    // and is waited for.
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, 20000);
    // The slot writes to local variables by reference, so it must not stay connected after the
    // test returns.
    disconnect(seen);
    QVERIFY(!m_login.controller->isLoggedIn());
    // Whatever reacts to the signal already sees no account.
    QCOMPARE(accountAtSignal, QString());
    QCOMPARE(keyAtSignal, QByteArray());
    QCOMPARE(tokenAtSignal, QByteArray());
    QVERIFY(session->sessionKey().isEmpty());
    QVERIFY(session->xsrfToken().isEmpty());
    QCOMPARE(session->userId(), qint64(0));
    // Gives a second loggedOut, for example from a late reply, the time to arrive before the count
    // is checked again.
    QTest::qWait(100);
    QCOMPARE(out.count(), 1);
}

void TestLogin::sessionTimeoutRoutedOnlyWhileLoggedIn()
{
    // The application object listens to the controller's signal.
    QSignalSpy timeouts(m_login.controller.get(), &LoginController::sessionTimeout);
    R9Session *session = R9Session::instance();
    QVERIFY(loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw")));
    // From here on the service treats the session as invalid, so the check that follows the failed
    // request finds that it has ended.
    m_service.control(QStringLiteral("/__control/session-invalid"), {{"invalid", true}});
    session->requestSuccessful();
    session->requestFailed(EC_TIMEOUT); // starts the status check
    QTRY_COMPARE_WITH_TIMEOUT(timeouts.count(), 1, 20000);
    logoutAndWait();

    // The same two calls as before, with the service still reporting an invalid session. If the
    // signal stays away now, the reason is that nobody is logged in.
    session->requestSuccessful();
    session->requestFailed(EC_TIMEOUT);
    // Nothing marks the absence of a signal, so the test waits a fixed time and then expects the
    // count to be still 1.
    QTest::qWait(1000);
    QCOMPARE(timeouts.count(), 1);
    // Put back for the tests that follow, which use the same service.
    m_service.control(QStringLiteral("/__control/session-invalid"), {{"invalid", false}});
}

// What reacts to loggedOut may log in again at once (the automatic login
// after the service ended the session): that login goes out on the session
// the logout reset, and succeeds.
void TestLogin::loginAskedForWhileLoggingOut()
{
    QVERIFY(loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw")));
    // Ends the sessions at the service first, so the logout below is sent for a session that is
    // already gone.
    QVERIFY(m_service.control(QStringLiteral("/__control/sessions/expire")).value("ok").toBool());
    LoginController *controller = m_login.controller.get();
    // The new login is started from inside the signal, while the logout is still being finished.
    // Anything the logout cleared after emitting it would hit the new login.
    const QMetaObject::Connection again = connect(controller, &LoginController::loggedOut, controller, [controller] {
        controller->doLogin(QStringLiteral("plain"), QStringLiteral("plain-pw"));
    });
    QSignalSpy in(controller, &LoginController::loggedIn);
    QSignalSpy failed(controller, &LoginController::loginFailed);
    QSignalSpy out(controller, &LoginController::loggedOut);
    controller->doLogout();
    // wait() counts signals that arrive after it is called, so this also requires that the logout
    // ends later and not within doLogout().
    QVERIFY(out.wait(20000));
    // Must come before the final logout, or that one would start yet another login.
    disconnect(again);
    QTRY_VERIFY_WITH_TIMEOUT(in.count() + failed.count() > 0, 20000);
    // The login must succeed at the first try. A failure would mean that something of the old
    // session got into it or that the logout cut it off.
    QCOMPARE(failed.count(), 0);
    QVERIFY(controller->isLoggedIn());
    logoutAndWait();
}

void TestLogin::strayCodeOrMethodChoice_data()
{
    QTest::addColumn<bool>("afterLogin"); // else before any login
    QTest::addColumn<bool>("code");       // else a method choice
    QTest::addColumn<bool>("onLogin");    // called on the login itself, else through the controller
    QTest::addColumn<QString>("warning"); // what the login logs for it

    // The rows combine when the call comes, what is called and where it enters. An empty warning
    // means that the log is not checked for that row.
    QTest::newRow("code, no login") << false << true << false << QString();
    QTest::newRow("method, no login") << false << false << false << QString();
    QTest::newRow("second click after login") << true << true << false << QString();
    QTest::newRow("method after login") << true << false << false << QString();
    QTest::newRow("code on the login, no login")
        << false << true << true << "Login error: 1 (Supplied TAN code while no authentication is in progress)";
    QTest::newRow("method on the login after login")
        << true << false << true << "Login error: 1 (Selected 2FA method is not supported)";
}

void TestLogin::strayCodeOrMethodChoice()
{
    QFETCH(bool, afterLogin);
    QFETCH(bool, code);
    QFETCH(bool, onLogin);
    QFETCH(QString, warning);

    R9Session *session = R9Session::instance();
    if (afterLogin) {
        QVERIFY(loginAndWait(QStringLiteral("plain"), QStringLiteral("plain-pw")));
    } else {
        // Without a login the session would be empty and there would be nothing to lose. These
        // made-up values let the checks below see whether a stray call wipes it.
        session->setSessionKey(QByteArray(32, 'k'));
        session->setXsrfToken("token");
    }
    const QByteArray key = session->sessionKey();
    const QByteArray token = session->xsrfToken();
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    QSignalSpy progress(m_login.controller.get(), &LoginController::progress);
    LogCapture log;

    // Picks one of four calls. For example, code true with onLogin false types a code through the
    // controller, the way a second click on the button would.
    if (code && onLogin)
        m_login.loginRI->setTanCode(QStringLiteral("123456"));
    else if (code)
        m_login.controller->setTanCode(QStringLiteral("123456"));
    else if (onLogin)
        m_login.loginRI->selectTanMethod(TwoFactorMethod::SMS);
    else
        m_login.controller->selectTanMethod(TwoFactorMethod::SMS);
    // A stray call could also start something that takes effect later, so the checks wait a
    // moment.
    QTest::qWait(200);

    // Nothing of a logged-in session goes: the key encrypts every upload and password.
    QCOMPARE(session->sessionKey(), key);
    QCOMPARE(session->xsrfToken(), token);
    QCOMPARE(m_login.controller->isLoggedIn(), afterLogin);
    // The misplaced call may be logged as an error, but it is not a failed login. A loginFailed
    // here would tell listeners that a working session had ended.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(progress.count(), 0);
    if (!warning.isEmpty())
        QVERIFY(log.contains(QtWarningMsg, warning));
}

namespace {

// What happens while the login waits. The second-factor calls come in two kinds: made on the login
// itself, or through the controller, which stands in front of it.
enum class Interruption { NewLogin, MethodOnLogin, MethodOnController, CodeOnController };

} // namespace

// Lets the enum be stored in a QVariant, as the test table needs. The macro must stand at global
// scope and before the first use, so the unnamed namespace is closed above it.
Q_DECLARE_METATYPE(Interruption)

void TestLogin::eventsDuringKeychainWait_data()
{
    // While the login waits for the credential store, other events run: the user
    // starts another login, or a second-factor call arrives. The login that
    // waited must not go on as if nothing had happened.
    QTest::addColumn<bool>("duringWrite"); // else while the stored value is read
    QTest::addColumn<Interruption>("interruption");
    QTest::addColumn<QString>("loggedInAs"); // empty: no login succeeds
    QTest::addColumn<int>("failedCode");

    // A new login takes over. The one that waited must end silently: "plain" is logged in, and no
    // failure is reported for "sms".
    QTest::newRow("new login while reading") << false << Interruption::NewLogin << "plain" << 0;
    QTest::newRow("new login while storing") << true << Interruption::NewLogin << "plain" << 0;
    // A method choice made on the login itself while it stores the value ends it with code 1. The
    // same choice through the controller, in the next row, has no effect, and "sms" gets in.
    QTest::newRow("method on the login while storing") << true << Interruption::MethodOnLogin << QString() << 1;
    QTest::newRow("method through the controller while storing")
        << true << Interruption::MethodOnController << "sms" << 0;
    QTest::newRow("code through the controller while storing") << true << Interruption::CodeOnController << "sms" << 0;
}

void TestLogin::eventsDuringKeychainWait()
{
    QFETCH(bool, duringWrite);
    QFETCH(Interruption, interruption);
    QFETCH(QString, loggedInAs);
    QFETCH(int, failedCode);

    forgetKestrix(QStringLiteral("sms"));
    QSignalSpy tan(m_login.controller.get(), &LoginController::tanRequired);
    QSignalSpy reference(m_login.controller.get(), &LoginController::smsCodeReferenceChanged);
    QSignalSpy in(m_login.controller.get(), &LoginController::loggedIn);
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);

    // Records that the keychain really called the function. Otherwise a row could pass without any
    // interruption.
    bool interrupted = false;
    // Runs inside the keychain job, while the login is still waiting for it, and so calls back
    // into a controller that is in the middle of its work.
    const auto interrupt = [&]() {
        interrupted = true;
        switch (interruption) {
        case Interruption::NewLogin:
            m_login.controller->doLogin(QStringLiteral("plain"), QStringLiteral("plain-pw"));
            break;
        case Interruption::MethodOnLogin:
            m_login.loginRI->selectTanMethod(TwoFactorMethod::PHOTOTAN);
            break;
        case Interruption::MethodOnController:
            m_login.controller->selectTanMethod(TwoFactorMethod::SMS);
            break;
        case Interruption::CodeOnController:
            m_login.controller->setTanCode(QStringLiteral("123456"));
            break;
        }
    };
    // The keychain calls the function during a job of the chosen type: the read before the methods
    // are offered, or the write after the code was accepted.
    m_login.keychain->duringType = duringWrite ? KeychainWrapper::JobType::Write : KeychainWrapper::JobType::Read;
    m_login.keychain->duringNext = interrupt;

    m_login.controller->doLogin(QStringLiteral("sms"), QStringLiteral("sms-pw"));
    // The write comes late, so these rows must first go through the question, the choice and the
    // code. In the reading rows the interruption comes before anything is asked.
    if (duringWrite) {
        QTRY_COMPARE_WITH_TIMEOUT(tan.count(), 1, 20000);
        m_login.controller->selectTanMethod(TwoFactorMethod::SMS);
        QTRY_COMPARE_WITH_TIMEOUT(reference.count(), 1, 20000);
        m_login.controller->setTanCode(QStringLiteral("123456"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(in.count() + failed.count() > 0, 20000);
    QTest::qWait(500); // late continuations would act now
    // The function refers to local variables of this test, so the keychain must not keep it any
    // longer.
    m_login.keychain->duringNext = nullptr;

    QVERIFY(interrupted);
    // Exactly one login may succeed. If the old one had also carried on, the count would be 2.
    QCOMPARE(in.count(), loggedInAs.isEmpty() ? 0 : 1);
    QCOMPARE(failed.count(), failedCode == 0 ? 0 : 1);
    if (failedCode != 0)
        QCOMPARE(int(failed.at(0).at(0).value<ErrorCode>()), failedCode);
    // In the reading rows the login for "sms" is replaced before it can ask, and "plain" has no
    // second factor, so the question never comes.
    QCOMPARE(tan.count(), duringWrite ? 1 : 0);
    QCOMPARE(m_login.controller->isLoggedIn(), !loggedInAs.isEmpty());
    R9Session *session = R9Session::instance();
    if (!loggedInAs.isEmpty()) {
        // The name shows whose session it is. Key and token must be there as well, which fails if
        // the replaced login cleared the session on its way out.
        QCOMPARE(session->accountName(), loggedInAs);
        QVERIFY(!session->sessionKey().isEmpty());
        QVERIFY(!session->xsrfToken().isEmpty());
    }
    // This holds for every writing row, even where the login failed or was replaced. The service
    // has moved on by then, and losing the new value would break the chain for the next login.
    if (duringWrite) {
        // The service let the device in: its next value is the one kept here.
        const QString stored = m_login.store->loadKestrixValue(m_servers->selectedServer()->prefix(), QStringLiteral("sms"));
        QCOMPARE(stored.size(), 64);
        QCOMPARE(stored, deviceKestrix(QStringLiteral("sms")));
    }
}

void TestLogin::kestrixChainSurvivesFailedTokenFetch()
{
    // Starts without a value on either side, so that the first login has to ask for a code and
    // begins a new chain.
    forgetKestrix(QStringLiteral("sms"));
    QSignalSpy tan(m_login.controller.get(), &LoginController::tanRequired);
    QSignalSpy reference(m_login.controller.get(), &LoginController::smsCodeReferenceChanged);
    QSignalSpy failed(m_login.controller.get(), &LoginController::loginFailed);
    QSignalSpy in(m_login.controller.get(), &LoginController::loggedIn);

    // Used up by the first login. The second one fetches its token normally.
    fault({{"endpoint", "xsrfToken"}, {"httpStatus", 500}, {"times", 1}});
    m_login.controller->doLogin(QStringLiteral("sms"), QStringLiteral("sms-pw"));
    QTRY_COMPARE_WITH_TIMEOUT(tan.count(), 1, 20000);
    m_login.controller->selectTanMethod(TwoFactorMethod::SMS);
    QTRY_COMPARE_WITH_TIMEOUT(reference.count(), 1, 20000);
    m_login.controller->setTanCode(QStringLiteral("123456"));
    // The code was right, so this failure comes from the token request that follows it.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);

    // The service took the code and moved the chain on; so did the client.
    const QString serverId = m_servers->selectedServer()->prefix();
    QCOMPARE(m_login.store->loadKestrixValue(serverId, QStringLiteral("sms")), deviceKestrix(QStringLiteral("sms")));

    // So the next login answers with the stored value alone.
    tan.clear();
    m_login.controller->doLogin(QStringLiteral("sms"), QStringLiteral("sms-pw"));
    QTRY_COMPARE_WITH_TIMEOUT(tan.count(), 1, 20000);
    m_login.controller->selectTanMethod(TwoFactorMethod::KESTRIX);
    // The failure of the first login is still counted, so the sum has to reach 2 for the second
    // one to be over. One success then leaves exactly the one old failure.
    QTRY_COMPARE_WITH_TIMEOUT(in.count() + failed.count(), 2, 20000);
    QCOMPARE(in.count(), 1);
    // The second login moved the chain on again, and both sides must have followed.
    QCOMPARE(m_login.store->loadKestrixValue(serverId, QStringLiteral("sms")), deviceKestrix(QStringLiteral("sms")));
}

void TestLogin::untrustedCertificate_data()
{
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<int>("code");
    // With the check in force, the certificate of the test service is refused and the request
    // fails with code 13. With the switch on, the same request goes through with code 0.
    QTest::newRow("refused") << false << 13;
    QTest::newRow("let pass by the switch") << true << 0;
}

void TestLogin::untrustedCertificate()
{
    QFETCH(bool, ignore);
    QFETCH(int, code);

    // A session of its own, so that the trust settings can be changed without touching the shared
    // one the controller uses.
    FakeSession session;
    session.url = m_service.url();
    // Only the system's certificate authorities remain, and the one that signed the service's
    // certificate is not among them.
    session.ssl.setCaCertificates(QSslConfiguration::systemCaCertificates()); // without the test CA
    session.ignoreSsl = ignore;
    int calls = 0;
    ErrorCode got = EC_OK;
    Request::get(QStringLiteral("/api/sync/1/public/version"))
        ->sendWithCallback<ClientVersionTO_v1>(&session, [&](const Result<ClientVersionTO_v1> &r) {
            // Counts the calls because the callback must run once, whether the request is refused
            // or answered. The count also shows that the result is not just the start value.
            ++calls;
            got = r.errorCode();
        });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
    // A refused connection could be reported a second time when the reply finishes. The wait gives
    // that second call time to show up.
    QTest::qWait(200);
    QCOMPARE(calls, 1);
    QCOMPARE(int(got), code);
    // The session itself is told about a failure as well, once for the refused request and not at
    // all for the one that passed.
    QCOMPARE(session.failures.size(), code == 0 ? 0 : 1);
}

CORVANE_TEST_MAIN(TestLogin)
#include "tst_login.moc"
