// The drive self-test on plain folders: the interval growth, the counters
// and signals of a run sequence, and the checks' own failure reports.

#include "TestMain.h"

#include "LogCapture.h"
#include "drivecontrol/DriveCheck.h"
#include "drivecontrol/FileSystemWatchdog.h"

#include <QSignalSpy>

class WatchdogTest : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test function and data row; dropping the old object also deletes its
    // folder, so no files carry over.
    std::unique_ptr<QTemporaryDir> dir;

    QString folder(const QString &name) const
    {
        const QString path = dir->filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Hidden entries are included because the test files' names start with a dot; without that
    // flag, leftovers would go unnoticed.
    static QStringList entries(const QString &path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // A watchdog whose own timer never fires during the test: runs are
    // started by hand.
    static FileSystemWatchdog::Timing manual()
    {
        FileSystemWatchdog::Timing t;
        // Stretches the delays a thousandfold: the 1500 ms base interval becomes 25 minutes, far
        // longer than a test lasts.
        t.timeScale = 1000;
        return t;
    }

    // Starts one run and turns its outcome signal into a bool. The spies must exist before the
    // call, since a run in the same thread may emit before invokeMethod returns. The slot is
    // looked up by name at run time, so renaming it still compiles.
    static bool runOnce(FileSystemWatchdog &watchdog)
    {
        QSignalSpy success(&watchdog, &FileSystemWatchdog::success);
        QSignalSpy error(&watchdog, &FileSystemWatchdog::error);
        QMetaObject::invokeMethod(&watchdog, "runTest");
        // Waiting keeps the event loop turning, so a run that finishes later can still report.
        // With neither signal after 10 seconds there is no truthful result to return, so the
        // program is aborted.
        if (!QTest::qWaitFor([&] { return !success.isEmpty() || !error.isEmpty(); }, 10000))
            qFatal("watchdog run did not end");
        return !success.isEmpty();
    }

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    void intervalsGrowToTenMinutes()
    {
        // Each value is the previous one times 1.4 with the fraction dropped, starting from 1500:
        // 4116 gives 5762.4, so 5762, and that gives 8066. As a double, 166630 times 1.4 falls
        // just below 233282, hence 233281. 457230 would give 640122 and is held at 600000; the
        // repeated last value shows that it stays there.
        const QList<int> expected{2100, 2940, 4116, 5762, 8066, 11292, 15808, 22131, 30983, 43376,
                                  60726, 85016, 119022, 166630, 233281, 326593, 457230, 600000, 600000};
        QList<int> actual;
        int interval = FileSystemWatchdog::baseIntervalMs;
        for (int i = 0; i < expected.size(); ++i)
            actual << (interval = FileSystemWatchdog::nextInterval(interval));
        QCOMPARE(actual, expected);
    }

    void runSequences_data()
    {
        // Each character is one run: '+' on a working folder, '-' on a
        // missing one. Then the counters and signals after the last run.
        QTest::addColumn<QString>("runs");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("successes");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("tooMany");
        QTest::addColumn<int>("successLines");
        QTest::newRow("first success") << "+" << 2100 << 1 << 0 << 0 << 1;
        // 1500 grows to 2100, 2940 and 4116. One success line for three runs means that repeated
        // successes are not logged.
        QTest::newRow("successes grow the interval") << "+++" << 4116 << 3 << 0 << 0 << 1;
        QTest::newRow("third failure is too many") << "---" << 1500 << 0 << 3 << 1 << 0;
        // The signal comes with the third, fourth and fifth failure, hence 3.
        QTest::newRow("every further failure too") << "-----" << 1500 << 0 << 5 << 3 << 0;
        // The interval reaches 2940, falls back to 1500 on failure and grows once to 2100. The
        // success count restarts as well, and the first success after the failures is logged
        // again, giving two lines.
        QTest::newRow("success after two failures starts over") << "++--+" << 2100 << 1 << 0 << 0 << 2;
        QTest::newRow("failure resets a grown interval") << "+++-" << 1500 << 0 << 1 << 0 << 1;
    }

    void runSequences()
    {
        QFETCH(QString, runs);
        QFETCH(int, interval);
        QFETCH(int, successes);
        QFETCH(int, errors);
        QFETCH(int, tooMany);
        QFETCH(int, successLines);
        const QString mount = dir->filePath("drive");
        LogCapture log;
        // Mount and storage are the same folder, so whatever is written to the one is at once
        // found in the other and the write-through step can pass. One watchdog serves the whole
        // row, as its counters are what is tested.
        FileSystemWatchdog watchdog(mount, mount, manual(), nullptr);
        QSignalSpy tooManyErrors(&watchdog, &FileSystemWatchdog::tooManyErrors);
        // Collects errors over the whole row, while the spies in runOnce live for a single run.
        QSignalSpy errorCounts(&watchdog, &FileSystemWatchdog::error);
        QList<int> expectedCounts;
        int count = 0;
        for (const QChar run : runs) {
            if (run == '+')
                QDir().mkpath(mount);
            else
                QDir(mount).removeRecursively();
            QCOMPARE(runOnce(watchdog), run == '+');
            // Models the number carried by the error signal: failures in a row, so "++--+" expects
            // 1, 2.
            if (run == '-')
                expectedCounts << ++count;
            else
                count = 0;
        }
        QCOMPARE(watchdog.interval(), interval);
        QCOMPARE(watchdog.successes(), successes);
        QCOMPARE(watchdog.successiveErrors(), errors);
        QCOMPARE(tooManyErrors.size(), tooMany);
        QList<int> counts;
        for (const QList<QVariant> &args : qAsConst(errorCounts))
            counts << args.first().toInt();
        QCOMPARE(counts, expectedCounts);
        QCOMPARE(log.count(QStringLiteral("File system check of '%1' successful").arg(mount)), successLines);
        // After a final '-' the folder does not exist. After a '+' it must be empty, which shows
        // that the run removed its own files.
        if (runs.endsWith('+'))
            QCOMPARE(entries(mount), QStringList());
    }

    // Two unrelated plain folders: nothing carries a file from the mount to the storage, so the
    // write-through step must fail. Comparing the whole list of critical messages proves that no
    // other step complained, and the user's file must survive the clean-up.
    void storageWithoutCopyFailsOnlyThatStep()
    {
        const QString mount = folder("drive");
        const QString storage = folder(".drive-encrypted");
        QFile user(mount + "/keep.txt");
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("mine");
        user.close();
        LogCapture log;
        FileSystemWatchdog watchdog(mount, storage, manual(), nullptr);
        QVERIFY(!runOnce(watchdog));
        QCOMPARE(log.texts(QtCriticalMsg), QStringList{"Stored file is not written through to the storage."});
        QCOMPARE(entries(mount), QStringList{"keep.txt"});
        QCOMPARE(entries(storage), QStringList());
    }

    void firstRunComesByTimer()
    {
        const QString mount = folder("drive");
        FileSystemWatchdog::Timing timing;
        timing.timeScale = 0.1; // 1000 ms, then 150 ms, 210 ms, ...
        FileSystemWatchdog watchdog(mount, mount, timing, nullptr);
        QSignalSpy success(&watchdog, &FileSystemWatchdog::success);
        // The first run is due after 1000 ms, so 50 ms must pass without a success.
        QTest::qWait(50);
        QCOMPARE(success.size(), 0);
        QTRY_VERIFY(success.size() >= 3);
    }

    void readBackReports_data()
    {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QString>("line");
        QByteArray expected(1500, 'a');
        QByteArray threeDiffs = expected;
        // Offsets count from zero, so 1499 is the last byte and the report names 17 as the first
        // difference.
        threeDiffs[17] = 'b';
        threeDiffs[300] = 'c';
        threeDiffs[1499] = 'd';
        QTest::newRow("three bytes differ")
            << threeDiffs << "Data read back from file differs at 3 bytes from 1500 (first diff at byte 17)";
        // A wrong length must give this one line and no count of differing bytes.
        QTest::newRow("shorter") << expected.left(1000) << "Read back 1000 bytes instead of 1500";
    }

    void readBackReports()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(QString, line);
        const QString mount = folder("drive");
        QFile file(mount + "/t");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(onDisk);
        file.close();
        LogCapture log;
        DriveCheck check(mount, mount);
        QVERIFY(!check.readAndCompare(mount + "/t", QByteArray(1500, 'a')));
        QCOMPARE(log.texts(QtCriticalMsg), QStringList{line});
    }

    void testFilesNeverOverwriteAnExistingFile()
    {
        const QString mount = folder("drive");
        QFile existing(mount + "/.vantorelTest1");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("user data");
        existing.close();
        LogCapture log;
        DriveCheck check(mount, mount);
        QVERIFY(!check.writeTestFile(mount + "/.vantorelTest1", QByteArray(1000, 'x')));
        // The clean-up must also spare a file that the check failed to create; reading the content
        // back below covers both overwriting and deletion.
        check.cleanUp();
        QCOMPARE(log.texts(QtCriticalMsg), QStringList{"Unable to open file for writing"});
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("user data"));
    }

    void testDataLengthStaysInBounds()
    {
        // The length is random, so many draws are checked; both bounds are allowed values.
        for (int i = 0; i < 200; ++i) {
            const int n = DriveCheck::randomTestData(1000, 2000).size();
            QVERIFY2(n >= 1000 && n <= 2000, qPrintable(QString::number(n)));
        }
    }
};

CORVANE_TEST_MAIN(WatchdogTest)
#include "tst_watchdog.moc"
