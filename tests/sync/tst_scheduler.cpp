#include "TestMain.h"
#include <QtTest>
class TestScheduler : public QObject { Q_OBJECT };
CORVANE_TEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
