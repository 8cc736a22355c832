#pragma once

// The main window and the global actions reach the application object as the
// client's own; these tests run under one, built as start-up builds it.

#include "TestEnvironment.h"

#include "core/application/R9Application.h"
#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/ConfigurationManager.h"

#include <QtTest>

struct R9TestContext
{
    static inline ApplicationLog *log = nullptr;
    static inline AppLocations *locations = nullptr;
};

// A quit outside the application's loop stays pending and would end every
// later local event loop at once; a short run of the loop clears it.
inline void clearPendingQuit()
{
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

// Plays the main window's part: the application object enters the state and
// tells its listeners, even when it was in that state already.
inline void announceAppState(AppState state)
{
    R9Application *app = R9Application::instance();
    if (app->appState() == state)
        app->setAppState(state == STATE_LOGGED_IN ? STATE_LOGGED_OUT : STATE_LOGGED_IN);
    app->setAppState(state);
}

#define CORVANE_R9_TEST_MAIN(TestObject)                                      \
    int main(int argc, char *argv[])                                          \
    {                                                                         \
        TestEnvironment testEnvironment;                                      \
        ConfigurationManager config;                                          \
        config.load(QStringLiteral(":/config.json"));                         \
        AppLocations locations(&config);                                      \
        ApplicationLog log(locations);                                        \
        R9TestContext::log = &log;                                            \
        R9TestContext::locations = &locations;                                \
        R9Application app(&log, &locations, argc, argv);                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                              \
        app.setQuitOnLastWindowClosed(false);                                 \
        int result = 0;                                                       \
        {                                                                     \
            TestObject tc;                                                    \
            QTEST_SET_MAIN_SOURCE_PATH                                        \
            result = QTest::qExec(&tc, argc, argv);                           \
        }                                                                     \
        /* A capture kept by the test may hand back the test's handler. */    \
        qInstallMessageHandler(nullptr);                                      \
        return result;                                                        \
    }
