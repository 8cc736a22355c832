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
        TestObject tc;                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                            \
        return QTest::qExec(&tc, argc, argv);                                 \
    }
