/*
 * Runs PasswordRI, directly and through PasswordController, against a local service process and
 * checks both what the callback delivers and what the service logged. The service, the login and
 * the remote object are set up once and shared by all tests; before each test the faults and the
 * request log are cleared and one entry is seeded. A test makes its call through waitFor, which
 * returns the result and counts the callback's calls, and then looks up the request in the log by
 * endpoint name. Changes to the shared objects, such as the API version, carry over into later
 * tests.
 */
#include "passwords/PasswordController.h"
#include "passwords/PasswordRI.h"

#include "LoggedInSession.h"
#include "PasswordTestSupport.h"
#include "TestMain.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"

#include <QtTest>

#include <memory>

class TestRemote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pathsByApiVersion_data();
    void pathsByApiVersion();
    void statusMapped();
    void listWithoutLimitIsUnreadable();
    void nonDecimalIdSendsNothing_data();
    void nonDecimalIdSendsNothing();
    void emptyCallbackStillSends();
    void nonAsciiRoundTrip();

private:
    // Members are destroyed in reverse order, so remote goes before the locations and session it
    // got as plain pointers, and the service ends last.
    DevService service;
    LoggedInSession session;
    std::unique_ptr<ConfigurationManager> config;
    std::unique_ptr<AppLocations> locations;
    std::unique_ptr<PasswordRI> remote;
    // Set anew by init() and kept as text, because model and path need text; calls that take a
    // number convert it.
    QString entryId;
};

void TestRemote::initTestCase()
{
    // A failure in this function makes Qt Test skip the test functions, so none of them runs
    // without a service or a login.
    QVERIFY2(startAlice(service), qPrintable(service.error()));
    // The service's address is known only once it runs, and login() needs it.
    session.url = service.url();
    QVERIFY(session.login(QStringLiteral("alice"), QStringLiteral("secret")));
    config.reset(new ConfigurationManager);
    locations.reset(new AppLocations(config.get()));
    remote.reset(new PasswordRI(locations.get(), &session));
    // The cast asks the meta-object system at run time, so this checks more than that the class
    // compiles.
    QVERIFY(qobject_cast<IPasswordRI *>(remote.get()));
}

// Qt Test calls this before each test function and again before each data row, so a planted fault
// ends with its own test.
void TestRemote::init()
{
    service.control(QStringLiteral("/__control/faults/clear"));
    // The seeding call below comes after this, yet nonDecimalIdSendsNothing() expects an empty
    // log: control calls must not show up in it.
    service.control(QStringLiteral("/__control/requests/clear"));
    const QJsonObject seeded = service.control(
        QStringLiteral("/__control/passwords"),
        QJsonObject{{"username", "alice"}, {"entries", QJsonArray{QJsonObject{{"title", "t"}, {"password", "p"}}}}});
    // The answer groups entries by account; the last of alice's is taken as the one just seeded.
    const QJsonArray entries = seeded.value("entries").toObject().value("alice").toArray();
    entryId = entries.last().toObject().value("id").toString();
}

void TestRemote::pathsByApiVersion_data()
{
    QTest::addColumn<int>("apiVersion");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("suffix");

    const QList<QPair<int, QString>> versions{{1, "/rest/loggedin/2/passwords"}, {3, "/api/sync/1/passwords"}};
    for (const auto &v : versions) {
        // Puts the version in front of the row name, as in "1 list" and "3 list", so that names
        // stay unique.
        const QByteArray tag = QByteArray::number(v.first) + ' ';
        QTest::newRow(tag + "list") << v.first << "list" << "passwords" << "";
        // The id stays a placeholder because Qt Test builds the rows before init() has seeded the
        // entry. The third column is the name the service logs the request under, not a part of
        // the path.
        QTest::newRow(tag + "get") << v.first << "get" << "password" << "/{id}";
        QTest::newRow(tag + "create") << v.first << "create" << "passwordCreate" << "";
        QTest::newRow(tag + "search") << v.first << "search" << "passwordBreached" << "/breached";
        QTest::newRow(tag + "update") << v.first << "update" << "passwordUpdate" << "/{id}";
        QTest::newRow(tag + "delete padded") << v.first << "delete" << "passwordDelete" << "/{id}";
    }
}

void TestRemote::pathsByApiVersion()
{
    QFETCH(int, apiVersion);
    QFETCH(QString, operation);
    QFETCH(QString, endpoint);
    QFETCH(QString, suffix);

    // Stays set on the shared object when the test ends; later tests therefore take their expected
    // path from basePath().
    locations->apiVersion = apiVersion;
    // The controller puts the passwords into transport form, as in the program.
    PasswordController controller(&session, remote.get());
    PasswordViewModel model(QStringLiteral("T"), QStringLiteral("pw"));
    // Create gets this model too: although it carries an id, its request must go to the path
    // without one.
    model.setPwdId(entryId);
    int calls = 0;
    bool ok = false;
    QString message;
    if (operation == "list") {
        // The lambda passes on the callback that waitFor supplies; calls receives how often it
        // ran.
        const auto r = waitFor<EmptyPasswordsTO>([&](Callback<EmptyPasswordsTO> cb) { remote->getPasswords(cb); }, &calls);
        ok = r.isOk(), message = r.errorMessage();
    } else if (operation == "get") {
        const auto r = waitFor<SinglePasswordTO>(
            [&](Callback<SinglePasswordTO> cb) { remote->getPassword(entryId.toInt(), cb); }, &calls);
        ok = r.isOk(), message = r.errorMessage();
        // The password arrives in transport form and can be read only together with the IV sent
        // beside it. The result must be the "p" that init() seeded.
        QCOMPARE(controller.decryptPassword(r.value().password(), r.value().transportIv()), QStringLiteral("p"));
    } else if (operation == "create") {
        const auto r = waitFor<EmptyPasswordTO>(
            [&](Callback<EmptyPasswordTO> cb) { controller.createPassword(model, cb); }, &calls);
        ok = r.isOk(), message = r.errorMessage();
    } else if (operation == "search") {
        const auto r = waitFor<PasswordIdListTO>(
            [&](Callback<PasswordIdListTO> cb) { controller.checkBreached(QStringLiteral("p"), cb); }, &calls);
        ok = r.isOk(), message = r.errorMessage();
        // The seeded entry has the password "p", so a search for "p" has to report its id.
        QVERIFY(r.value().ids().contains(entryId.toInt()));
    } else if (operation == "update") {
        const auto r = waitFor<EmptyPasswordTO>(
            [&](Callback<EmptyPasswordTO> cb) { controller.updatePassword(model, cb); }, &calls);
        ok = r.isOk(), message = r.errorMessage();
    } else {
        // Delete accepts spaces around the id but must not send them: for an id of 7, "  7 " goes
        // in and the path ends in "/7".
        const auto r = waitFor<Nothing>(
            [&](Callback<Nothing> cb) { remote->deletePassword(QStringLiteral("  ") + entryId + " ", cb); }, &calls);
        ok = r.isOk(), message = r.errorMessage();
    }
    QVERIFY2(ok, qPrintable(message));
    // One call means that the callback was neither dropped nor run twice.
    QCOMPARE(calls, 1);
    const QJsonObject request = lastRequest(service, endpoint);
    QString expected = remote->basePath() + suffix;
    expected.replace(QStringLiteral("{id}"), entryId);
    QCOMPARE(request.value("path").toString(), expected);
}

void TestRemote::statusMapped()
{
    // The fault makes the service answer with a status of its own; the client must turn it into
    // its error 28 and keep status and text in the message.
    service.control(QStringLiteral("/__control/fault"),
                    QJsonObject{{"endpoint", "password"}, {"serviceStatus", 10904}, {"message", "gone"}});
    int calls = 0;
    // A negative number is still a decimal id, so it is sent, and the logged path ends in "/-7".
    const auto r = waitFor<SinglePasswordTO>([&](Callback<SinglePasswordTO> cb) { remote->getPassword(-7, cb); }, &calls);
    QCOMPARE(calls, 1);
    QCOMPARE(int(r.errorCode()), 28);
    QCOMPARE(r.errorMessage(), QStringLiteral("Response status: code:10904 message: gone"));
    QCOMPARE(lastRequest(service, "password").value("path").toString(), remote->basePath() + "/-7");
}

void TestRemote::listWithoutLimitIsUnreadable()
{
    // The envelope reports success with status 0 and has a password list, but no limit. The client
    // must fail with error 26 and name the missing key instead of assuming a value.
    service.control(QStringLiteral("/__control/fault"),
                    QJsonObject{{"endpoint", "passwords"},
                                {"envelope", QJsonObject{{"status", 0}, {"message", ""}, {"data", QJsonObject{{"passwords", QJsonArray()}}}}}});
    int calls = 0;
    const auto r = waitFor<EmptyPasswordsTO>([&](Callback<EmptyPasswordsTO> cb) { remote->getPasswords(cb); }, &calls);
    QCOMPARE(calls, 1);
    QCOMPARE(int(r.errorCode()), 26);
    QCOMPARE(r.errorMessage(), QStringLiteral("Response data: json object: missing key: 'passwordsMax'"));
}

void TestRemote::nonDecimalIdSendsNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("id");
    // Put into a path unchecked, this id would climb to another endpoint, the next one would add a
    // query, and the empty one would leave the path of the list.
    QTest::newRow("delete, path") << "delete" << "../account/logout";
    QTest::newRow("delete, query") << "delete" << "5?mode=all";
    QTest::newRow("delete, empty") << "delete" << "";
    QTest::newRow("update, letters") << "update" << "12a";
    // Unlike delete, update refuses an id with a space around it.
    QTest::newRow("update, padded") << "update" << " 12";
}

void TestRemote::nonDecimalIdSendsNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, id);
    PasswordController controller(&session, remote.get());
    PasswordViewModel model(QStringLiteral("T"), QStringLiteral("pw"));
    model.setPwdId(id);
    int calls = 0;
    bool ok = true;
    if (operation == "delete") {
        ok = waitFor<Nothing>([&](Callback<Nothing> cb) { remote->deletePassword(id, cb); }, &calls).isOk();
    } else {
        ok = waitFor<EmptyPasswordTO>([&](Callback<EmptyPasswordTO> cb) { controller.updatePassword(model, cb); }, &calls)
                 .isOk();
    }
    QVERIFY(!ok);
    // The refusal still reaches the caller through the callback, exactly once.
    QCOMPARE(calls, 1);
    QCOMPARE(requestLog(service).size(), 0);
}

void TestRemote::emptyCallbackStillSends()
{
    // A default-constructed callback has nothing to call. The request must go out all the same,
    // and its answer must not bring the process down.
    remote->getPasswords(Callback<EmptyPasswordsTO>());
    // No callback reports the end here, so the log is polled while the event loop runs.
    QTRY_VERIFY(!lastRequest(service, "passwords").isEmpty());
}

void TestRemote::nonAsciiRoundTrip()
{
    PasswordController controller(&session, remote.get());
    // Mixes characters of one to four bytes in UTF-8; the last one is a surrogate pair in a
    // QString, so code that counts units or cuts bytes would damage it.
    const QString typed = QStringLiteral("Pässwörd ✓ 密码 \U0001F511");
    const auto created = waitFor<EmptyPasswordTO>([&](Callback<EmptyPasswordTO> cb) {
        controller.createPassword(PasswordViewModel(QStringLiteral("Ünï"), typed), cb);
    });
    QVERIFY2(created.isOk(), qPrintable(created.errorMessage()));
    QCOMPARE(created.value().title(), QStringLiteral("Ünï"));
    bool stored = false;
    // Looks at the service's side: the entry with the new id must hold the typed text itself,
    // which shows that the service could read the transport form.
    for (const QJsonValue &e : storedEntries(service))
        stored |= e.toObject().value("id").toString() == created.value().id()
                  && e.toObject().value("password").toString() == typed;
    QVERIFY(stored);
    // The way back: the same entry is fetched and decrypted, and must equal the typed text.
    const auto fetched = waitFor<SinglePasswordTO>(
        [&](Callback<SinglePasswordTO> cb) { controller.getPassword(created.value().id().toInt(), cb); });
    QVERIFY(fetched.isOk());
    QCOMPARE(controller.decryptPassword(fetched.value().password(), fetched.value().transportIv()), typed);
}

CORVANE_GUI_TEST_MAIN(TestRemote)
#include "tst_remote.moc"
