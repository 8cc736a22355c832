/*
 * Checks how the login replies, password lists and the texts for login states and 2FA methods are
 * read from JSON or plain text, including which error text a failed read leaves behind.
 * Table-driven slots pair with a "_data" slot of the same name, which Qt Test runs first to fill
 * the rows that the test then takes with QFETCH. JSON rows pass through one helper into the
 * fromJson() of a fresh object, whose return value, fields and errorString() are compared. Rows
 * for failed reads matter as much as the good ones, since they fix what an object holds after
 * fromJson() returned false.
 */
#include "LogCapture.h"
#include "TestMain.h"

#include "connection/ConcludeWithKeyTO.h"
#include "connection/EmptyPasswordsTO.h"
#include "connection/IdentifyUserTO.h"
#include "connection/login/LoginRI.h"
#include "connection/LogoutTO_v1.h"
#include "connection/PasswordIdListTO.h"
#include "connection/TanMethodResponseTO.h"
#include "connection/TwoFactorMethod.h"
#include "connection/VerifyM1TO.h"

#include <QJsonDocument>
#include <QtTest>


namespace {

// Text that does not parse, or whose top level is not an object, comes back as an empty object. A
// typo in a test's JSON therefore shows up as a "missing key" error and not as a parse failure.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestLoginTransfer : public QObject
{
    Q_OBJECT

private slots:
    void methodAndStateTexts_data();
    void methodAndStateTexts();
    void verifyM1Methods_data();
    void verifyM1Methods();
    void verifyM1WarnsOnUnknownMethod();
    void stepReplies_data();
    void stepReplies();
    void logoutAssignsOnlyWhenComplete();
    void passwordList_data();
    void passwordList();
    void passwordIds();
    void loginStates_data();
    void loginStates();
};

void TestLoginTransfer::loginStates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("empty") << "" << int(LoginRI::INVALID);
    QTest::newRow("lower case") << "logged_in" << int(LoginRI::LOGGED_IN);
    QTest::newRow("select method") << "PRE_AUTHENTICATED_SELECT_2FA_METHOD" << int(LoginRI::PRE_AUTHENTICATED_SELECT_2FA_METHOD);
    QTest::newRow("locked") << "LOCKED" << int(LoginRI::LOCKED);
    // The state column is a plain int because unknown text is expected to give the bare number -1,
    // while empty text gives INVALID.
    QTest::newRow("unknown") << "SLEEPING" << -1;
}

void TestLoginTransfer::loginStates()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QCOMPARE(LoginRI::parseLoginState(text), state);
}

// Each text goes through both parsers. A text that names a method must give state UNKNOWN, and one
// that names a state must give method NONE, so the two vocabularies may not overlap.
void TestLoginTransfer::methodAndStateTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("state");

    QTest::newRow("empty") << "" << int(TwoFactorMethod::NONE) << int(TwoFactorMethodState::UNKNOWN);
    QTest::newRow("MTAN") << "MTAN" << int(TwoFactorMethod::MTAN) << int(TwoFactorMethodState::UNKNOWN);
    QTest::newRow("lower phototan") << "phototan" << int(TwoFactorMethod::PHOTOTAN) << int(TwoFactorMethodState::UNKNOWN);
    QTest::newRow("kestrix any case") << "KesTrix" << int(TwoFactorMethod::KESTRIX) << int(TwoFactorMethodState::UNKNOWN);
    QTest::newRow("SMS") << "sms" << int(TwoFactorMethod::SMS) << int(TwoFactorMethodState::UNKNOWN);
    QTest::newRow("state upper") << "ACTIVE" << int(TwoFactorMethod::NONE) << int(TwoFactorMethodState::ACTIVE);
    // The state is written with a dot in the text, although the enumerator has an underscore.
    QTest::newRow("locked") << "temporarily.locked" << int(TwoFactorMethod::NONE)
                            << int(TwoFactorMethodState::TEMPORARILY_LOCKED);
}

void TestLoginTransfer::methodAndStateTexts()
{
    QFETCH(QString, text);
    QFETCH(int, method);
    QFETCH(int, state);
    QCOMPARE(int(methodFromText(text)), method);
    QCOMPARE(int(stateFromText(text)), state);
    // Converts the method to text and back, which must return the same method whatever case the
    // row used. Rows with NONE are left out, as their text is empty or names a state.
    if (method != int(TwoFactorMethod::NONE))
        QCOMPARE(methodFromText(methodToText(TwoFactorMethod(method))), TwoFactorMethod(method));
}

void TestLoginTransfer::verifyM1Methods_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<TwoFactorMethodMap>("methods");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("error");

    // The inside of a JSON object without its braces, so that each row can append keys and close
    // it. It carries loginState and m2, the keys a row needs to get as far as the method list.
    const QByteArray head = R"("loginState":"PRE_AUTHENTICATED_SELECT_2FA_METHOD","m2":"ab")";
    // Without "thirdParty" every recognised method counts as ACTIVE. "FAX" is dropped from the map
    // and does not make the read fail.
    QTest::newRow("no thirdParty: all active")
        << QByteArray("{" + head + R"(,"supported2faMethods":["MTAN","kestrix","FAX"]})") << true
        << TwoFactorMethodMap{{TwoFactorMethod::MTAN, TwoFactorMethodState::ACTIVE},
                              {TwoFactorMethod::KESTRIX, TwoFactorMethodState::ACTIVE}}
        << QString() << QString();
    // Once "thirdParty" is an object, each method takes its state from its own "_status" key. MTAN
    // has one and becomes TEMPORARILY_LOCKED; kestrix has none and becomes UNKNOWN, not ACTIVE as
    // in the row above.
    QTest::newRow("thirdParty states")
        << QByteArray("{" + head +
                      R"(,"supported2faMethods":["MTAN","kestrix"],"thirdParty":{"MTAN_status":"temporarily.locked"}})")
        << true
        << TwoFactorMethodMap{{TwoFactorMethod::MTAN, TwoFactorMethodState::TEMPORARILY_LOCKED},
                              {TwoFactorMethod::KESTRIX, TwoFactorMethodState::UNKNOWN}}
        << QString() << QString();
    // The number is read from the MTAN key even though SMS is the only supported method here.
    QTest::newRow("phone number")
        << QByteArray("{" + head +
                      R"(,"supported2faMethods":["SMS"],"thirdParty":{"SMS_status":"active","MTAN_mobilePhoneNumber":"+1"}})")
        << true << TwoFactorMethodMap{{TwoFactorMethod::SMS, TwoFactorMethodState::ACTIVE}} << "+1" << QString();
    // A "thirdParty" of the wrong type is treated like an absent one: the read succeeds and ITAN
    // stays ACTIVE.
    QTest::newRow("thirdParty not an object")
        << QByteArray("{" + head + R"(,"supported2faMethods":["ITAN"],"thirdParty":"x"})") << true
        << TwoFactorMethodMap{{TwoFactorMethod::ITAN, TwoFactorMethodState::ACTIVE}} << QString() << QString();
    QTest::newRow("no methods") << QByteArray("{" + head + "}") << true << TwoFactorMethodMap() << QString() << QString();
    // Methods are stored while the list is walked, so SMS at index 0 is already in the map when
    // the 3 at index 1 fails the read. A caller must look at the return value before using the
    // map.
    QTest::newRow("number in list") << QByteArray("{" + head + R"(,"supported2faMethods":["SMS",3]})") << false
                                    << TwoFactorMethodMap{{TwoFactorMethod::SMS, TwoFactorMethodState::ACTIVE}}
                                    << QString() << "json array: value 1 is not a string";
    QTest::newRow("methods not an array") << QByteArray("{" + head + R"(,"supported2faMethods":"SMS"})") << false
                                          << TwoFactorMethodMap() << QString()
                                          << "json object: key 'supported2faMethods': value is not a json array";
    // Does not use the shared head, because that would supply m2.
    QTest::newRow("m2 missing") << QByteArray(R"({"loginState":"X"})") << false << TwoFactorMethodMap() << QString()
                                << "json object: missing key: 'm2'";
}

void TestLoginTransfer::verifyM1Methods()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(TwoFactorMethodMap, methods);
    QFETCH(QString, phone);
    QFETCH(QString, error);

    LogCapture log;
    VerifyM1TO reply;
    // The fields are compared after failed reads too, so the rows also fix what a half-read object
    // contains.
    QCOMPARE(reply.fromJson(json(data)), ok);
    QCOMPARE(reply.supported2faMethods, methods);
    QCOMPARE(reply.mobilePhoneNumber, phone);
    QCOMPARE(reply.errorString(), error);
}

void TestLoginTransfer::verifyM1WarnsOnUnknownMethod()
{
    // The capture has to exist before fromJson() runs, as the messages are logged during the read.
    LogCapture log;
    VerifyM1TO reply;
    // The login state "S" is accepted here, so reading the reply does not depend on a known state
    // text.
    QVERIFY(reply.fromJson(json(R"({"loginState":"S","m2":"1","supported2faMethods":["FAX","SMS"]})")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Ignoring unknown 2FA method: 'FAX'")));
    // With no "thirdParty" the log shows 'default_active', which tells an assumed state from one
    // the server sent, though the map holds ACTIVE in that case.
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Available 2FA method: 'SMS' (state 'default_active')")));
}

void TestLoginTransfer::stepReplies_data()
{
    // Selects the reply class in stepReplies(): "identify" and "tan" are matched by name, and any
    // other text ends up at ConcludeWithKeyTO.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");

    QTest::newRow("identify ok") << "identify" << QByteArray(R"({"loginState":"IDENTIFIED","salt":"00ab","b":"ff"})")
                                 << true << QString();
    QTest::newRow("identify without b") << "identify" << QByteArray(R"({"loginState":"IDENTIFIED","salt":"00ab"})")
                                        << false << "json object: missing key: 'b'";
    // The code is optional and stays empty when absent, whereas loginState is required, as the
    // next row shows.
    QTest::newRow("tan without code") << "tan" << QByteArray(R"({"loginState":"PRE_AUTHENTICATED_2FA"})") << true
                                      << QString();
    QTest::newRow("tan without state") << "tan" << QByteArray(R"({"code":"x"})") << false
                                       << "json object: missing key: 'loginState'";
    QTest::newRow("conclude ok") << "conclude" << QByteArray(R"({"loginState":"LOGGED_IN"})") << true << QString();
    QTest::newRow("conclude state not text") << "conclude" << QByteArray(R"({"loginState":7})") << false
                                             << "json object: key 'loginState': value is not a string";
}

void TestLoginTransfer::stepReplies()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    // Each branch has its own reply type, so result and error are copied out for the two shared
    // comparisons at the end. Fields are checked only after a successful read.
    bool read = false;
    QString text;
    if (type == QLatin1String("identify")) {
        IdentifyUserTO to;
        read = to.fromJson(json(data));
        text = to.errorString();
        if (read)
            QCOMPARE(to.salt, QStringLiteral("00ab"));
    } else if (type == QLatin1String("tan")) {
        TanMethodResponseTO to;
        read = to.fromJson(json(data));
        text = to.errorString();
        if (read)
            QVERIFY(to.code.isEmpty());
    } else {
        ConcludeWithKeyTO to;
        read = to.fromJson(json(data));
        text = to.errorString();
    }
    QCOMPARE(read, ok);
    QCOMPARE(text, error);
}

void TestLoginTransfer::logoutAssignsOnlyWhenComplete()
{
    LogoutTO_v1 logout;
    // success starts out as true, and both JSON texts below carry false, so a changed value proves
    // that an assignment took place.
    QVERIFY(logout.success);
    // "success" is valid by itself here; the number in "message" is what fails the read. The same
    // object then reads a complete reply, so an earlier failure must not block a later read.
    QVERIFY(!logout.fromJson(json(R"({"success":false,"message":3})")));
    QVERIFY(logout.success); // nothing assigned from a failed read
    QVERIFY(logout.fromJson(json(R"({"success":false,"message":"bye"})")));
    QVERIFY(!logout.success);
    QCOMPARE(logout.message, QStringLiteral("bye"));
}

void TestLoginTransfer::passwordList_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("error");

    // Joins the pieces without JSON escaping, so id and title must not contain quotes or
    // backslashes.
    auto entry = [](const char *id, const char *title) {
        return QByteArray(R"({"id":")") + id + R"(","title":")" + title +
               R"(","username":"u","url":"w","comment":"c"})";
    };
    QTest::newRow("empty list") << QByteArray(R"({"passwordsMax":5,"passwords":[]})") << true << QStringList() << 5
                                << QString();
    // Input order b, A, a must come out as A, a, b. Plain character order gives this result, and
    // so does a case-insensitive sort that keeps equal titles in input order.
    QTest::newRow("sorted by title") << QByteArray(R"({"passwordsMax":9,"passwords":[)" + entry("1", "b") + "," +
                                                   entry("2", "A") + "," + entry("3", "a") + "]}")
                                     << true << QStringList({"A", "a", "b"}) << 9 << QString();
    // One bad entry rejects the whole list: the valid first entry is not kept, and passwordsMax
    // stays 0 although 9 was readable. This differs from the 2FA methods, where a partial result
    // remains.
    QTest::newRow("one entry without url")
        << QByteArray(R"({"passwordsMax":9,"passwords":[)" + entry("1", "b") +
                      R"(,{"id":"2","title":"t","username":"u","comment":"c"}]})")
        << false << QStringList() << 0 << "json object: missing key: 'url'";
    QTest::newRow("numeric id") << QByteArray(R"({"passwordsMax":9,"passwords":[{"id":1,"title":"t","username":"u","url":"w","comment":"c"}]})")
                                << false << QStringList() << 0 << "json object: key 'id': value is not a string";
    QTest::newRow("element not an object") << QByteArray(R"({"passwordsMax":9,"passwords":[3]})") << false
                                           << QStringList() << 0 << "json value: is not a json object";
    QTest::newRow("no max") << QByteArray(R"({"passwords":[]})") << false << QStringList() << 0
                            << "json object: missing key: 'passwordsMax'";
}

void TestLoginTransfer::passwordList()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QStringList, titles);
    QFETCH(int, max);
    QFETCH(QString, error);

    EmptyPasswordsTO list;
    QCOMPARE(list.fromJson(json(data)), ok);
    // Titles are collected in list order, so the comparison covers the sorting as well as the
    // content.
    QStringList got;
    for (const EmptyPasswordTO &e : list.passwords())
        got << e.title();
    QCOMPARE(got, titles);
    QCOMPARE(list.passwordsMax(), max);
    QCOMPARE(list.errorString(), error);
}

void TestLoginTransfer::passwordIds()
{
    PasswordIdListTO ids;
    // Elements that are not whole numbers become 0 and do not fail the read. "x" and 2.5 both turn
    // into 0 and keep their place, giving 5, 0, 0, 7. Only the missing key is an error.
    QVERIFY(ids.fromJson(json(R"({"password-ids":[5,"x",2.5,7]})")));
    QCOMPARE(ids.ids(), QList<int>({5, 0, 0, 7}));

    PasswordIdListTO missing;
    QVERIFY(!missing.fromJson(json(R"({"other":1})")));
    QCOMPARE(missing.errorString(), QStringLiteral("json object: missing key: 'password-ids'"));
}

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included below, after
// the class definition.
CORVANE_TEST_MAIN(TestLoginTransfer)
#include "tst_logintransfer.moc"
