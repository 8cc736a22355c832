#include "TestEnvironment.h"

#include "SyncHarness.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <sys/types.h>
#include <unistd.h>

// A run is killed at a recorded row (the process ends as it would in a crash:
// SIGKILL, nothing flushed), then a clean run follows: nothing of the user's
// files is lost and no conflicted copy appears, wherever the kill came. The
// killed run is a child process that attaches to this test's service and files.

namespace {

const char *const childFolderVar = "CRASH_CHILD_FOLDER";

// Rows per transaction in the child: small, so that kills land with some
// batches committed and one open.
const int childBatchRows = 4;

// The child: one run of the setting, killed by itself after killAt written
// rows (never when 0). Prints the number of rows it wrote when it survives.
int runChild()
{
    DevService::trustTestCa();
    const QString folder = qEnvironmentVariable(childFolderVar);
    const int killAt = qEnvironmentVariableIntValue("CRASH_CHILD_KILL_AT");
    SyncHarness h;
    if (!h.connectClient(qEnvironmentVariable("CRASH_CHILD_URL"), folder))
        return 3;
    h.settingId = qEnvironmentVariableIntValue("CRASH_CHILD_SETTING");
    h.db->setBatchLimits(childBatchRows, 60000);
    int rows = 0;
    h.db->setAfterWriteHook([&rows, killAt]() {
        if (++rows == killAt)
            ::kill(::getpid(), SIGKILL);
    });
    if (!h.sync(120000))
        return 4;
    std::printf("rows %d\n", rows);
    std::fflush(stdout);
    return 0;
}

struct ChildRun
{
    bool killed = false;
    int exitCode = -1;
    int rows = -1;
};

ChildRun runChildProcess(SyncHarness &h, int killAt)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childFolderVar), h.folder());
    env.insert(QStringLiteral("CRASH_CHILD_URL"), h.service.url());
    env.insert(QStringLiteral("CRASH_CHILD_SETTING"), QString::number(h.settingId));
    env.insert(QStringLiteral("CRASH_CHILD_KILL_AT"), QString::number(killAt));
    // A killed child cannot remove its temporary folders: they go below ours.
    const QString tmp = h.folder() + QStringLiteral("/child-tmp");
    QDir().mkpath(tmp);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    ChildRun run;
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("rows (\\d+)")).match(QString::fromLatin1(child.readAllStandardOutput()));
    if (m.hasMatch())
        run.rows = m.captured(1).toInt();
    return run;
}

// A first run: files only here, only there, and equal on both sides (those
// are compared by checksum and only recorded).
void firstRunScenario(SyncHarness &h)
{
    for (int i = 0; i < 4; ++i) {
        writeFile(h.local(QStringLiteral("up/u%1.txt").arg(i)), "local " + QByteArray::number(i));
        writeFile(h.remote(QStringLiteral("down/d%1.txt").arg(i)), "remote " + QByteArray::number(i));
    }
    for (int i = 0; i < 8; ++i) {
        const QByteArray content = "same " + QByteArray::number(i);
        writeFile(h.local(QStringLiteral("same/s%1.txt").arg(i)), content);
        writeFile(h.remote(QStringLiteral("same/s%1.txt").arg(i)), content);
    }
}

// A later run: a completed first run, then edits, deletions and new files on
// each side, a file whose time alone changed, and one edited on both sides
// (its local version becomes the one conflicted copy).
void changesScenario(SyncHarness &h)
{
    for (int i = 0; i < 6; ++i)
        writeFile(h.local(QStringLiteral("base/f%1.txt").arg(i)), "base " + QByteArray::number(i));
    h.sync();
    writeFile(h.local(QStringLiteral("base/f0.txt")), "edited here");
    writeFile(h.remote(QStringLiteral("base/f1.txt")), "edited there");
    writeFile(h.local(QStringLiteral("base/f5.txt")), "both edited, here");
    writeFile(h.remote(QStringLiteral("base/f5.txt")), "both edited, there");
    QFile::remove(h.local(QStringLiteral("base/f2.txt")));
    QFile::remove(h.remote(QStringLiteral("base/f3.txt")));
    const QDateTime later = QDateTime::currentDateTime().addSecs(60);
    QFile touched(h.local(QStringLiteral("base/f4.txt")));
    touched.open(QIODevice::ReadWrite);
    touched.setFileTime(later, QFileDevice::FileModificationTime);
    touched.close();
    for (int i = 0; i < 3; ++i) {
        writeFile(h.local(QStringLiteral("newhere/n%1.txt").arg(i)), "new here " + QByteArray::number(i));
        writeFile(h.remote(QStringLiteral("newthere/n%1.txt").arg(i)), "new there " + QByteArray::number(i));
    }
}

// The contents of the conflicted copies, in order: their names hold the date.
QByteArrayList conflictContents(const QString &root)
{
    QByteArrayList contents;
    for (const QString &name : conflictedCopies(root))
        contents << fileContent(root + QLatin1Char('/') + name);
    std::sort(contents.begin(), contents.end());
    return contents;
}

using Scenario = void (*)(SyncHarness &);

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedRun_data();
    void killedRun();
};

void TestCrashSafety::killedRun_data()
{
    QTest::addColumn<int>("scenario");
    QTest::newRow("first run") << 0;
    QTest::newRow("changes on both sides") << 1;
}

void TestCrashSafety::killedRun()
{
    QFETCH(int, scenario);
    const Scenario prepare = scenario == 0 ? firstRunScenario : changesScenario;

    // The whole run in the child, uncut: what every killed run must end at,
    // and how many rows a run writes.
    Tree expected;
    QByteArrayList expectedConflicts;
    int rows = 0;
    {
        START(h);
        prepare(h);
        const ChildRun run = runChildProcess(h, 0);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!run.killed);
        QVERIFY2(run.rows > 10, qPrintable(QString::number(run.rows)));
        rows = run.rows;
        expected = h.remoteTree();
        QCOMPARE(describeTree(withoutConflicts(h.localTree())), describeTree(expected));
        expectedConflicts = conflictContents(h.localRoot);
        QCOMPARE(expectedConflicts.size(), scenario == 0 ? 0 : 1);
    }

    const int points = 6;
    for (int i = 0; i < points; ++i) {
        // Spread over the run, from the first row to the last.
        const int killAt = 1 + (rows - 1) * i / (points - 1);
        const QByteArray where = "killed at row " + QByteArray::number(killAt) + " of " + QByteArray::number(rows);
        START(h);
        prepare(h);
        const ChildRun run = runChildProcess(h, killAt);
        QVERIFY2(run.killed, where.constData());
        QVERIFY2(h.sync(), where.constData());
        QVERIFY2(conflictContents(h.localRoot) == expectedConflicts,
                 qPrintable(where + ": " + conflictContents(h.localRoot).join(" | ")));
        QVERIFY2(describeTree(withoutConflicts(h.localTree())) == describeTree(expected),
                 qPrintable(where + ": local " + describeTree(h.localTree()).toUtf8()));
        QVERIFY2(describeTree(h.remoteTree()) == describeTree(expected),
                 qPrintable(where + ": remote " + describeTree(h.remoteTree()).toUtf8()));
        // And the run after that has nothing left to do.
        QVERIFY2(h.sync(), where.constData());
        QVERIFY2(h.statuses().isEmpty(), qPrintable(where + ": " + QByteArray::number(h.statuses().size())));
    }
}

int main(int argc, char *argv[])
{
    TestEnvironment testEnvironment;
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childFolderVar))
        return runChild();
    TestCrashSafety tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_crashsafety.moc"
