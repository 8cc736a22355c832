/*
 * Supplies a main function for login tests and the one configuration they share. The macro sets up
 * the environment and names first, then builds the application object over testLocations(), and
 * runs the test object last, so that it is destroyed before the application.
 */
#pragma once

// The application object of the login and wizard tests: the built-in
// configuration, its brand information and the client's application object,
// made in the order the program makes them.

#include "TestEnvironment.h"

#include "core/application/R9Application.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"

#include <QtTest>

struct LoginTestConfig
{
    LoginTestConfig()
    {
        // Read from the Qt resources, so the test binary must have this file compiled in.
        config.load(QStringLiteral(":/config.json"));
    }
    ConfigurationManager config;
};

inline AppLocations *testLocations()
{
    // Built on the first call, configuration before locations, and destroyed in reverse after main
    // returns. Callers share one object, so a changed brand lasts until it is set back.
    static LoginTestConfig holder;
    static AppLocations locations(&holder.config);
    return &locations;
}

// The test's class name becomes the application name, which gives each test its own default
// QSettings store.
#define LOGIN_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment testEnvironment;                                                           \
        QCoreApplication::setOrganizationName(QStringLiteral("CalvenorTest"));                     \
        QCoreApplication::setApplicationName(QStringLiteral(#TestObject));                         \
        R9Application app(nullptr, testLocations(), argc, argv);                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
