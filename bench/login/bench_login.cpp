// Where the time of a login goes: SRP arithmetic, user-key derivation, and the
// round trips to the service (everything else of a full login on loopback).

#include "DevService.h"
#include "MemoryKeychain.h"
#include "TestEnvironment.h"

#include "connection/login/LoginRI.h"
#include "connection/R9Session.h"
#include "connection/Request.h"
#include "connection/SrpClientSteps.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/CredentialStore.h"
#include "core/KeychainWrapper.h"
#include "core/ServerInfo.h"
#include "database/R9Database.h"
#include "database/UserDao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

template<typename F>
double averageMs(int rounds, F work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

void waitUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const int logins = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));

    DevService service;
    if (!service.start(R"({"accounts":[{"username":"bench","password":"bench-password"}]})")) {
        std::fprintf(stderr, "stand-in did not start: %s\n", qPrintable(service.error()));
        return 1;
    }

    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    AppLocations locations(&config);
    R9Session::s_appLocations = &locations;
    R9Session *session = R9Session::instance();
    ServerInfo entry(QStringLiteral("BENCH"), QStringLiteral("B"), QStringLiteral("Bench"), service.url(), true);
    session->preconnect(&entry);

    R9Database database;
    database.init(&locations);
    UserDao users(&database);
    CredentialStore store(&locations, std::make_shared<MemoryKeychain>(&locations));
    LoginRI login(&store, &users, &locations, session, database.getDbInfo());

    // SRP arithmetic of one login: A, then K and M1 from a server value and a salt.
    const double srpMs = averageMs(logins, []() {
        SrpClientSteps client(QStringLiteral("bench"), QStringLiteral("bench-password"));
        SrpClientSteps server(QStringLiteral("other"), QStringLiteral("x"));
        client.calculatePubA();
        client.setB(server.calculatePubA());
        client.setSalt(QStringLiteral("0123456789abcdef0123456789abcdef"));
        QByteArray key;
        client.calculateK(key);
        client.calculateM1();
    });

    // The user-key derivation at both iteration counts the brands use.
    SrpClientSteps keyed(QStringLiteral("bench"), QStringLiteral("bench-password"));
    {
        SrpClientSteps server(QStringLiteral("other"), QStringLiteral("x"));
        keyed.calculatePubA();
        keyed.setB(server.calculatePubA());
        keyed.setSalt(QStringLiteral("0123456789abcdef0123456789abcdef"));
        QByteArray key;
        keyed.calculateK(key);
    }
    const double key500Ms = averageMs(logins, [&]() { keyed.userKey(500); });
    const double key15000Ms = averageMs(qMax(1, logins / 5), [&]() { keyed.userKey(15000); });

    // One plain request, as a measure of a single round trip.
    const double requestMs = averageMs(logins, [&]() {
        bool done = false;
        session->getClientVersion([&](const Result<ClientVersionTO_v1> &) { done = true; });
        waitUntil(done);
    });

    // A small JSON POST (the first login step), as each login step is sent.
    const double postMs = averageMs(logins, [&]() {
        bool done = false;
        QJsonObject body{{"step", "CREATE_SESSION"}, {"deviceIdentifier", "bench"}, {"client", "SYNC"}, {"version", "1"}};
        Request::postJson(QStringLiteral("/api/sync/1/auth/login"), QJsonDocument(body))
            ->sendWithCallback<Nothing>(session, [&](const EmptyResult &) { done = true; });
        waitUntil(done);
    });

    // The same request on a fresh HTTP client, as every login after a logout has it.
    const double freshRequestMs = averageMs(logins, [&]() {
        session->resetSession();
        bool done = false;
        session->getClientVersion([&](const Result<ClientVersionTO_v1> &) { done = true; });
        waitUntil(done);
    });

    // The local user row that every login finds and stamps.
    const double userRowMs = averageMs(logins, [&]() { users.loadOrCreateUser(QStringLiteral("bench"), entry.prefix()); });

    // Full logins (no second factor), each followed by a logout and a session reset.
    int failures = 0;
    QElapsedTimer loginTimer;
    qint64 loginNs = 0;
    for (int i = 0; i < logins; ++i) {
        bool done = false;
        loginTimer.start();
        login.doLogin(QStringLiteral("bench"), QStringLiteral("bench-password"), [&](const EmptyResult &r) {
            failures += r.isOk() ? 0 : 1;
            done = true;
        });
        waitUntil(done);
        loginNs += loginTimer.nsecsElapsed();
        bool out = false;
        login.logout([&](const Result<LogoutTO_v1> &) { out = true; });
        waitUntil(out);
        session->resetSession();
    }
    const double loginMs = double(loginNs) / 1e6 / logins;
    // The login derives the user key with the brand's count, as LoginRI does.
    const bool velto = locations.isVeltoBrand();
    const double loginKeyMs = velto ? key15000Ms : key500Ms;
    const double roundTripsMs = loginMs - srpMs - loginKeyMs - userRowMs;

    std::printf("logins measured:                 %d (%d failed)\n", logins, failures);
    std::printf("full login:                      %8.2f ms\n", loginMs);
    std::printf("  SRP computation (A, K, M1):    %8.2f ms\n", srpMs);
    std::printf("  key derivation (%5d rounds): %8.2f ms\n", velto ? 15000 : 500, loginKeyMs);
    std::printf("  local user row:                %8.2f ms\n", userRowMs);
    std::printf("  round trips (the remainder):   %8.2f ms  (6 requests, service work included)\n", roundTripsMs);
    std::printf("key derivation (%5d rounds):   %8.2f ms\n", velto ? 500 : 15000, velto ? key500Ms : key15000Ms);
    std::printf("single request round trip:       %8.2f ms\n", requestMs);
    std::printf("single JSON POST round trip:     %8.2f ms\n", postMs);
    std::printf("  GET on a fresh HTTP client:    %8.2f ms\n", freshRequestMs);
    return failures == 0 ? 0 : 1;
}
