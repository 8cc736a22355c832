// What the login page adds to a login: the same stand-in account logged in
// through LoginController::doLogin and through the real view, in one run.
// The 1200 ms pause after "Login successful" and the in-memory password hash
// are reported apart. Run by hand: bench_loginview [logins]

#include "DevService.h"
#include "LoginStack.h"
#include "TestEnvironment.h"

#include "connection/login/LoginController.h"
#include "connection/R9Session.h"
#include "core/application/R9Application.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/ServerList.h"
#include "mainui/LoginView.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>

namespace {

// The count is the spy's running total, so callers pass the current count plus one. They read it
// after starting the action, so the signal must come later, from the event loop that qWaitFor
// runs, and not from inside the starting call. After 30 seconds without it the result is false.
bool waitFor(const QSignalSpy &spy, int count)
{
    return QTest::qWaitFor([&]() { return spy.count() >= count; }, 30000);
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    AppLocations locations(&config);
    QCoreApplication::setOrganizationName(QStringLiteral("CalvenorBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_loginview"));
    R9Application app(nullptr, &locations, argc, argv);
    // atoi turns text that is no number into 0, and qMax lifts that to 1, so the averages below
    // never divide by zero.
    const int logins = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));

    DevService service;
    if (!service.start(R"({"accounts":[{"username":"bench","password":"bench-password"}]})")) {
        std::fprintf(stderr, "stand-in did not start: %s\n", qPrintable(service.error()));
        return 1;
    }
    LoginStack login;
    login.open(&locations);
    app.serverList()->setCustomServerUrl(service.url());
    login.makeController(app.serverList());
    LoginController &controller = *login.controller;
    // The spies are never cleared. They watch the one controller that both loops log in through,
    // so their counts keep growing across both.
    QSignalSpy in(&controller, &LoginController::loggedIn);
    QSignalSpy out(&controller, &LoginController::loggedOut);

    // Both loops read their timer before calling this, so the time of a logout is in neither
    // figure.
    auto logout = [&]() {
        controller.doLogout();
        waitFor(out, out.count() + 1);
    };

    // The controller alone.
    qint64 controllerNs = 0;
    for (int i = 0; i < logins; ++i) {
        QElapsedTimer timer;
        timer.start();
        controller.doLogin(QStringLiteral("bench"), QStringLiteral("bench-password"));
        if (!waitFor(in, in.count() + 1))
            return 1;
        controllerNs += timer.nsecsElapsed();
        logout();
    }

    // The same login typed into the view and started with its button.
    LoginView view(&locations, &controller, login.store.get(), app.serverList());
    view.show();
    // The widgets are looked up by object name, so renaming one in the view means renaming it here
    // too.
    auto *user = view.findChild<QLineEdit *>(QStringLiteral("usernameInput"));
    auto *password = view.findChild<QLineEdit *>(QStringLiteral("passwordInput"));
    auto *button = view.findChild<QPushButton *>(QStringLiteral("loginButton"));
    qint64 viewNs = 0;
    for (int i = 0; i < logins; ++i) {
        user->setText(QStringLiteral("bench"));
        password->setText(QStringLiteral("bench-password"));
        // The clock starts once both fields are filled, so the figure runs from the click to
        // loggedIn.
        QElapsedTimer timer;
        timer.start();
        button->click();
        if (!waitFor(in, in.count() + 1))
            return 1;
        viewNs += timer.nsecsElapsed();
        logout();
    }

    QElapsedTimer hashTimer;
    hashTimer.start();
    for (int i = 0; i < logins; ++i)
        app.savePasswordHash(QStringLiteral("bench-password"));
    const double hashMs = double(hashTimer.nsecsElapsed()) / 1e6 / logins;

    const double controllerMs = double(controllerNs) / 1e6 / logins;
    const double viewMs = double(viewNs) / 1e6 / logins;
    // A constant, not a measurement: if the view's pause changes, this must follow, or the
    // difference shows up as the view's own cost.
    const double pauseMs = 1200.0;
    std::printf("brand %s, %d logins each\n", qPrintable(locations.brand), logins);
    std::printf("login through LoginController::doLogin   %8.1f ms\n", controllerMs);
    std::printf("login through the login view             %8.1f ms\n", viewMs);
    std::printf("  of which the pause after success       %8.1f ms\n", pauseMs);
    std::printf("  of which savePasswordHash              %8.1f ms\n", hashMs);
    // With 1500 ms through the view, 200 ms for the controller and 50 ms for the hash, 1500 - 200
    // - 1200 - 50 leaves 50 ms. The terms come from separate runs, so noise can push a small
    // remainder below zero.
    std::printf("  the view's own cost                    %8.1f ms\n", viewMs - controllerMs - pauseMs - hashMs);
    return 0;
}
