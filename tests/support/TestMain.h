#pragma once

#include "TestEnvironment.h"

#include <QtTest>

// Like QTEST_GUILESS_MAIN / QTEST_MAIN, but with the XDG folders pointed at a
// temporary folder before the application object exists.
#define CORVANE_TEST_MAIN_IMPL(AppClass, TestObject)      \
    int main(int argc, char *argv[])                      \
    {                                                     \
        TestEnvironment testEnvironment;                  \
        AppClass app(argc, argv);                         \
        app.setAttribute(Qt::AA_Use96Dpi, true);          \
        TestObject tc;                                    \
        QTEST_SET_MAIN_SOURCE_PATH                        \
        return QTest::qExec(&tc, argc, argv);             \
    }

#define CORVANE_TEST_MAIN(TestObject) CORVANE_TEST_MAIN_IMPL(QCoreApplication, TestObject)
#define CORVANE_GUI_TEST_MAIN(TestObject) CORVANE_TEST_MAIN_IMPL(QApplication, TestObject)
