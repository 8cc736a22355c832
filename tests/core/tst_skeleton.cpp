#include "TestMain.h"

// Proves the test harness: the XDG folders point into a temporary folder.
class TestSkeleton : public QObject
{
    Q_OBJECT
private slots:
    void homeIsTemporary()
    {
        QVERIFY(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(QDir::tempPath()));
    }
};

CORVANE_TEST_MAIN(TestSkeleton)
#include "tst_skeleton.moc"
