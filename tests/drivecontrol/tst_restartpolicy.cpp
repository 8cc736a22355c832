// The restart policy as values: each row is a sequence of process ends and
// the statuses, delays and counters they must give, one after another.

#include "TestMain.h"

#include "drivecontrol/RestartPolicy.h"

using namespace orbelin::daemon;

namespace {
// One process end: crashed, or a normal exit with this code.
struct End
{
    // When set, this outweighs the code: crash() carries code 0 like a clean exit, yet the rows
    // expect 192 for it and 0 for exitWith(0).
    bool crashed;
    int code;
};
End crash() { return {true, 0}; }
End exitWith(int code) { return {false, code}; }

struct Expect
{
    int status;
    int delay;
    int failures;
};
} // namespace

// QVariant must know both list types before they can serve as test columns. The macro has to stand
// at global scope, outside the namespace.
Q_DECLARE_METATYPE(QList<End>)
Q_DECLARE_METATYPE(QList<Expect>)

class RestartPolicyTest : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data()
    {
        QTest::addColumn<int>("startFailures");
        QTest::addColumn<QList<End>>("ends");
        QTest::addColumn<QList<Expect>>("expected");

        // The delay is 4 to the power of the count before the end: counts 0 to 4 give 1, 4, 16, 64
        // and 256 seconds. 216 sets the count to 0, so the next 210 waits 1 second again.
        QTest::newRow("five 210 back off, 216 resets") << 0
            << QList<End>{exitWith(210), exitWith(210), exitWith(210), exitWith(210), exitWith(210), exitWith(216),
                          exitWith(210)}
            << QList<Expect>{{210, 1, 1}, {210, 4, 2}, {210, 16, 3}, {210, 64, 4}, {210, 256, 5}, {216, 2, 0},
                             {210, 1, 1}};
        // Code 1 is reported as 195 and leaves the count at 1, so the second 209 waits 4 seconds,
        // not 1.
        QTest::newRow("unknown code keeps the count") << 0
            << QList<End>{exitWith(209), exitWith(1), exitWith(209)}
            << QList<Expect>{{209, 1, 1}, {195, 2, 1}, {209, 4, 2}};
        QTest::newRow("crash and clean exit keep the count") << 0
            << QList<End>{exitWith(213), crash(), exitWith(0), exitWith(215)}
            << QList<Expect>{{213, 1, 1}, {192, 2, 1}, {0, 2, 1}, {215, 4, 2}};
        QTest::newRow("back-off codes share one count") << 0
            << QList<End>{exitWith(209), exitWith(210), exitWith(213), exitWith(214), exitWith(215)}
            << QList<Expect>{{209, 1, 1}, {210, 4, 2}, {213, 16, 3}, {214, 64, 4}, {215, 256, 5}};
        // Starting at 7 reaches the cap quickly: 4^7 is 16384, 4^8 is 65536, and the third end
        // stays there while the count still rises to 10.
        QTest::newRow("delay capped at 2^16 s") << 7
            << QList<End>{exitWith(210), exitWith(210), exitWith(210)}
            << QList<Expect>{{210, 16384, 8}, {210, 65536, 9}, {210, 65536, 10}};
        QTest::newRow("driver missing waits a day and resets") << 3
            << QList<End>{exitWith(211), exitWith(212)}
            << QList<Expect>{{211, 86400, 0}, {212, 86400, 0}};
        QTest::newRow("driver failures retry soon and reset") << 4
            << QList<End>{exitWith(217), exitWith(218)}
            << QList<Expect>{{217, 2, 0}, {218, 2, 0}};
        // 208 and 219 lie just outside the known codes. A process that itself exits with 192 gets
        // 195, so it is not mistaken for a crash.
        QTest::newRow("codes outside the set") << 2
            << QList<End>{exitWith(1), exitWith(208), exitWith(219), exitWith(-1), exitWith(192)}
            << QList<Expect>{{195, 2, 2}, {195, 2, 2}, {195, 2, 2}, {195, 2, 2}, {195, 2, 2}};
    }

    void sequences()
    {
        QFETCH(int, startFailures);
        QFETCH(QList<End>, ends);
        QFETCH(QList<Expect>, expected);
        // The loop indexes both lists by the same i, so a row with unequal lengths must stop here.
        QCOMPARE(ends.size(), expected.size());
        int failures = startFailures;
        for (int i = 0; i < ends.size(); ++i) {
            const RestartPolicy::Decision d = RestartPolicy::decide(ends[i].crashed, ends[i].code, failures);
            const QString at = QStringLiteral("end %1").arg(i + 1);
            QVERIFY2(int(d.status) == expected[i].status, qPrintable(at + QStringLiteral(": status %1").arg(d.status)));
            QVERIFY2(d.delaySeconds == expected[i].delay, qPrintable(at + QStringLiteral(": delay %1").arg(d.delaySeconds)));
            QVERIFY2(d.failures == expected[i].failures, qPrintable(at + QStringLiteral(": count %1").arg(d.failures)));
            // The policy keeps no state between calls; the returned count has to be handed to the
            // next one.
            failures = d.failures;
        }
    }
};

CORVANE_TEST_MAIN(RestartPolicyTest)
#include "tst_restartpolicy.moc"
