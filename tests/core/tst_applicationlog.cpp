/*
 * Feeds messages to an ApplicationLog and checks what lands in its log file, along with the level
 * and net-traffic values it keeps in the settings store. The tests build a LogFixture first and
 * the log second, since the fixture clears old files and owns the locations the log is given. They
 * mostly call messageHandler() directly; only the thread test calls installMessageHandler(). The
 * fatal case starts this same executable again as a child process, because the message ends the
 * process that logs it.
 */
#include "TestMain.h"
#include "CoreTestSetup.h"

#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/ConfigurationManager.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QProcess>
#include <QThread>

#include <sys/resource.h>

#include <memory>

namespace {

// The tree, store and locations an ApplicationLog runs on, with no log file yet.
struct LogFixture : ConfiguredStore
{
    // The base class is built first, so locations can already be used here. Both the current log
    // and its rotated ".1" copy go, which lets tests count lines from zero; a file that doesn't
    // exist is no error.
    explicit LogFixture(const QVariantMap &stored = {})
        : ConfiguredStore(stored)
    {
        QFile::remove(logPath());
        QFile::remove(logPath() + QStringLiteral(".1"));
    }

    QString logPath() const { return locations->logFilePath(); }

    // Splits the log at its newlines. "a\nb\n" splits into "a", "b" and an empty piece after the
    // last newline, which is dropped, giving 2. A file that can't be opened gives an empty list,
    // the same as an empty file.
    QStringList lines() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = f.readAll(); // may hold NULs
        // Passing the size explicitly carries the conversion past a NUL byte instead of letting it
        // end there; the rotation test reads a file padded with them.
        QStringList out = QString::fromUtf8(data.constData(), data.size()).split(QLatin1Char('\n'));
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
};

const QMessageLogContext emptyContext;

// Builds an anchored pattern for one whole line: time stamp with milliseconds, process id
// right-aligned to five places, level word, text. The text must bring its own leading blanks, as
// none stand between %2 and %3. All three values go in through a single arg() call, so a "%1"
// inside the text isn't taken for a place marker.
QString linePattern(const QString &word, const QString &text)
{
    return QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] %1 %2%3$")
        .arg(QStringLiteral("%1").arg(QCoreApplication::applicationPid(), 5), word, QRegularExpression::escape(text));
}

} // namespace

class TestApplicationLog : public QObject
{
    Q_OBJECT

private slots:
    void filtering_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line"); // empty: dropped

        // The enum values are turned into int because Qt Test checks the type of each streamed
        // cell against the type of its column.
        const int DBG = ApplicationLog::DBG, WARN = ApplicationLog::WARN, FATAL = ApplicationLog::FATAL,
                  INFO = ApplicationLog::INFO;
        const QString noContext = QStringLiteral(" [.:0] []");
        QTest::newRow("WARN drops debug") << WARN << int(QtDebugMsg) << "d" << "";
        QTest::newRow("WARN writes warning") << WARN << int(QtWarningMsg) << "w" << "WARN  w" + noContext;
        QTest::newRow("WARN writes critical") << WARN << int(QtCriticalMsg) << "c" << "ERROR c" + noContext;
        QTest::newRow("WARN writes info") << WARN << int(QtInfoMsg) << "i" << "INFO i";
        // A leading "##" gets a message past a level that would drop it. The marker and the blanks
        // after it are cut off, so "##  main: Start" and "##x" both end up with the usual two
        // blanks after DBG.
        QTest::newRow("WARN writes debug marker") << WARN << int(QtDebugMsg) << "##  main: Start" << "DBG  main: Start";
        QTest::newRow("marker without blank") << WARN << int(QtDebugMsg) << "##x" << "DBG  x";
        QTest::newRow("single hash is no marker") << WARN << int(QtDebugMsg) << "# x" << "";
        QTest::newRow("FATAL drops warning") << FATAL << int(QtWarningMsg) << "w" << "";
        QTest::newRow("FATAL drops critical") << FATAL << int(QtCriticalMsg) << "c" << "";
        // Info messages pass even at FATAL, where warnings and critical messages are dropped. The
        // level is therefore not a plain severity threshold over Qt's message types.
        QTest::newRow("FATAL writes info") << FATAL << int(QtInfoMsg) << "i" << "INFO i";
        QTest::newRow("INFO drops critical") << INFO << int(QtCriticalMsg) << "c" << "";
        QTest::newRow("INFO writes warning marker") << INFO << int(QtWarningMsg) << "## w" << "WARN  w" + noContext;
        // Text that looks like place markers must come out unchanged, which guards against the
        // handler treating the message as a format string.
        QTest::newRow("DBG writes debug") << DBG << int(QtDebugMsg) << "d %1 %2" << "DBG  d %1 %2";
        QTest::newRow("non-ASCII text") << DBG << int(QtDebugMsg) << "Grüße" << "DBG  Grüße";
    }

    void filtering()
    {
        QFETCH(int, level);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, line);
        LogFixture f;
        ApplicationLog log(*f.locations);
        log.setLogLevel(ApplicationLog::LogLevel(level));
        log.messageHandler(QtMsgType(type), emptyContext, text);
        const QStringList lines = f.lines();
        if (line.isEmpty()) {
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
        } else {
            QCOMPARE(lines.size(), 1);
            // Cuts at the first blank only: "WARN  w [.:0] []" gives the word "WARN" and the rest
            // "  w [.:0] []". The rest keeps both blanks, so the column spacing is checked too.
            const QString word = line.section(QLatin1Char(' '), 0, 0);
            QVERIFY2(QRegularExpression(linePattern(word, line.mid(word.size()))).match(lines.first()).hasMatch(),
                     qPrintable(lines.first()));
        }
    }

    // A critical message ends with the file name without its folders, the line number and the full
    // function signature. An info message logged with the same context gets no suffix at all.
    void contextSuffix()
    {
        LogFixture f;
        ApplicationLog log(*f.locations);
        const QMessageLogContext ctx("/src/app/core/Thing.cpp", 42, "void Thing::run()", "cat");
        log.messageHandler(QtCriticalMsg, ctx, QStringLiteral("boom"));
        log.messageHandler(QtInfoMsg, ctx, QStringLiteral("fine"));
        const QStringList lines = f.lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(QStringLiteral(" ERROR boom [Thing.cpp:42] [void Thing::run()]")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral(" INFO fine")));
        QVERIFY(!lines.at(1).contains(QStringLiteral("cat")));
    }

    // Only the exact enum names count as stored levels. Another case, a number, an unknown word or
    // a scoped name falls back to WARN.
    void storedLevel_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("written");
        QTest::newRow("absent") << QVariant() << int(ApplicationLog::WARN) << "WARN";
        QTest::newRow("DBG") << QVariant("DBG") << int(ApplicationLog::DBG) << "DBG";
        QTest::newRow("INFO") << QVariant("INFO") << int(ApplicationLog::INFO) << "INFO";
        QTest::newRow("other case") << QVariant("info") << int(ApplicationLog::WARN) << "WARN";
        QTest::newRow("number text") << QVariant("0") << int(ApplicationLog::WARN) << "WARN";
        QTest::newRow("unknown") << QVariant("VERBOSE") << int(ApplicationLog::WARN) << "WARN";
        QTest::newRow("scoped key") << QVariant("ApplicationLog::DBG") << int(ApplicationLog::WARN) << "WARN";
    }

    void storedLevel()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, level);
        QFETCH(QString, written);
        QVariantMap values;
        // An invalid QVariant stands for a key that isn't in the store, which differs from a key
        // holding an empty text.
        if (stored.isValid())
            values.insert(QStringLiteral("app/log_level"), stored);
        LogFixture f(values);
        ApplicationLog log(*f.locations);
        QCOMPARE(int(log.logLevel()), level);
        // Building the log writes the level in use back to the store, so a bad or absent value is
        // replaced by "WARN". The net-traffic key likewise gets its default, though no row sets
        // it.
        QCOMPARE(f.settings->value(QStringLiteral("app/log_level")).toString(), written);
        QCOMPARE(f.settings->value(QStringLiteral("net/log_net_traffic")).toString(), QStringLiteral("false"));
    }

    void setLogLevel()
    {
        LogFixture f;
        ApplicationLog log(*f.locations);
        QSignalSpy spy(&log, &ApplicationLog::logLevelChanged);
        // The value 7 is turned into WARN, and both the signal and the store carry the corrected
        // level rather than the one passed in.
        log.setLogLevel(ApplicationLog::LogLevel(7));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<ApplicationLog::LogLevel>(), ApplicationLog::WARN);
        QCOMPARE(f.settings->value(QStringLiteral("app/log_level")).toString(), QStringLiteral("WARN"));
        log.setLogLevel(ApplicationLog::ERROR);
        // Setting the same level again still emits the signal: one from the first call plus two
        // here makes 3.
        log.setLogLevel(ApplicationLog::ERROR);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(f.config.getString(QStringLiteral("app/log_level")), QStringLiteral("ERROR"));
    }

    void netTrafficSwitch()
    {
        LogFixture f({{QStringLiteral("net/log_net_traffic"), QStringLiteral("true")}});
        ApplicationLog log(*f.locations);
        QVERIFY(log.logNetTraffic());
        // Rules apply to a category by its name, so this local object shows the state of
        // "net.traffic". It is created once and must follow later switches without being made
        // anew.
        QLoggingCategory traffic("net.traffic");
        QVERIFY(traffic.isDebugEnabled());
        log.setLogNetTraffic(false);
        QVERIFY(!traffic.isDebugEnabled());
        QCOMPARE(f.settings->value(QStringLiteral("net/log_net_traffic")).toString(), QStringLiteral("false"));
        log.setLogNetTraffic(true);
        QVERIFY(traffic.isDebugEnabled());
        QCOMPARE(f.settings->value(QStringLiteral("net/log_net_traffic")).toString(), QStringLiteral("true"));
    }

    // The limit is 5 * 1024 * 1024 = 5242880 bytes, and only a file larger than that is rotated.
    void rotation_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotates");
        QTest::newRow("exactly 5 MiB") << qint64(5242880) << false;
        QTest::newRow("one byte more") << qint64(5242881) << true;
    }

    // The size is checked at every 100th written message, before that message goes out. Here 99
    // are written, the file is grown, and m100 triggers the check, so after a rotation m100 stands
    // alone in the new file. If dropped messages counted, m100 would be number 199 and no check
    // would be due.
    void rotation()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotates);
        LogFixture f;
        ApplicationLog log(*f.locations);
        for (int i = 1; i <= 99; ++i) {
            log.messageHandler(QtWarningMsg, emptyContext, QStringLiteral("m%1").arg(i));
            // Dropped messages are not counted.
            log.messageHandler(QtDebugMsg, emptyContext, QStringLiteral("dropped"));
        }
        {
            // Growing by resize() gives the exact size and pads with NUL bytes. The padding holds
            // no newline, so without a rotation m100 lands on the same line behind it; that's why
            // the checks below use contains() and not a whole-line match.
            QFile grow(f.logPath());
            QVERIFY(grow.resize(size));
        }
        log.messageHandler(QtWarningMsg, emptyContext, QStringLiteral("m100"));
        const QStringList lines = f.lines();
        if (rotates) {
            QCOMPARE(QFileInfo(f.logPath() + QStringLiteral(".1")).size(), size);
            QCOMPARE(lines.size(), 1);
            QVERIFY(lines.first().contains(QStringLiteral(" WARN  m100 ")));
        } else {
            QVERIFY(!QFile::exists(f.logPath() + QStringLiteral(".1")));
            QVERIFY(lines.last().contains(QStringLiteral(" WARN  m100 ")));
            QVERIFY(QFileInfo(f.logPath()).size() > size);
        }
        // The next check is 100 written messages later.
        for (int i = 101; i <= 199; ++i)
            log.messageHandler(QtWarningMsg, emptyContext, QStringLiteral("m%1").arg(i));
        // Without a rotation m100 has pushed the file over the limit, yet no ".1" may appear by
        // m199, since the next check isn't due before message 200.
        QCOMPARE(QFile::exists(f.logPath() + QStringLiteral(".1")), rotates);
    }

    void openFailureDisablesFile()
    {
        LogFixture f;
        QVERIFY(QDir().mkpath(f.logPath())); // a folder where the file should be
        ApplicationLog log(*f.locations);
        log.messageHandler(QtWarningMsg, emptyContext, QStringLiteral("lost"));
        // With the obstacle gone a second attempt to open the file would succeed. Nothing may be
        // written even so: one failure turns the file off for the life of the object.
        QVERIFY(QDir().rmdir(f.logPath()));
        log.messageHandler(QtWarningMsg, emptyContext, QStringLiteral("also lost"));
        QVERIFY(f.lines().isEmpty());
    }

    void createsMissingFolder()
    {
        LogFixture f;
        // The folder goes after the fixture is built and before the log is, so the log has to
        // create it by itself.
        QDir(QFileInfo(f.logPath()).absolutePath()).removeRecursively();
        ApplicationLog log(*f.locations);
        log.messageHandler(QtInfoMsg, emptyContext, QStringLiteral("hello"));
        QCOMPARE(f.lines().size(), 1);
    }

    // Runs in a child process: a fatal message must reach the file before
    // the process aborts, whatever the level.
    void fatalIsWrittenBeforeAbort()
    {
        // The variable tells the child apart from the parent; without it the child would start a
        // further child in turn.
        if (qEnvironmentVariableIsSet("CORVANE_LOG_FATAL_CHILD")) {
            // The abort is expected, so it shouldn't leave a core file behind.
            const rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            LogFixture f;
            ApplicationLog log(*f.locations);
            log.setLogLevel(ApplicationLog::INFO);
            printf("CHILD_HOME=%s\nCHILD_LOG=%s\n", qPrintable(QDir::homePath()), qPrintable(f.logPath()));
            // An abort doesn't flush stdio buffers, and output to a pipe isn't flushed at each
            // newline. Without this the parent might never learn the paths.
            fflush(stdout);
            const QMessageLogContext ctx("dir/Fatal.cpp", 7, "void die()", "default");
            log.messageHandler(QtFatalMsg, ctx, QStringLiteral("dying"));
            // Reached only if the fatal message returns. The child then exits normally and the
            // parent's CrashExit check fails.
            QFAIL("still alive after a fatal message");
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_LOG_FATAL_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Naming the function runs this test alone in the child, and switching off Qt Test's crash
        // handler leaves the abort to end the process in the ordinary way.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-nocrashhandler"), QStringLiteral("fatalIsWrittenBeforeAbort")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QString childHome, childLog;
        const QStringList out = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Qt Test's own output is mixed in, so the two lines are found by their prefix. section()
        // from field 1 to the end keeps any further "=" that is part of a path.
        for (const QString &line : out) {
            if (line.startsWith(QLatin1String("CHILD_HOME=")))
                childHome = line.section(QLatin1Char('='), 1);
            else if (line.startsWith(QLatin1String("CHILD_LOG=")))
                childLog = line.section(QLatin1Char('='), 1);
        }
        QVERIFY2(!childLog.isEmpty(), qPrintable(out.join('|')));
        QFile logFile(childLog);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        // Read before the folder is removed and compared after it, so the clean-up also happens
        // when the text is wrong.
        const QString content = QString::fromUtf8(logFile.readAll());
        // The child's destructors never ran: clean its temporary folder up.
        if (childHome.startsWith(QDir::tempPath()) && childHome.endsWith(QLatin1String("/home")))
            QDir(QFileInfo(childHome).path()).removeRecursively();
        QVERIFY2(content.endsWith(QStringLiteral(" FATAL dying [Fatal.cpp:7] [void die()]\n")), qPrintable(content));
    }

    // Six threads log 150 long lines each, which must give 6 * 150 = 900 whole lines. Text from
    // two threads mixed into one line would break the pattern.
    void installedHandlerKeepsLinesWhole()
    {
        LogFixture f;
        {
            ApplicationLog log(*f.locations);
            log.setLogLevel(ApplicationLog::DBG);
            log.installMessageHandler();
            const QString payload(400, QLatin1Char('x'));
            QList<QThread *> threads;
            for (int t = 0; t < 6; ++t) {
                threads.append(QThread::create([t, payload] {
                    for (int i = 0; i < 150; ++i)
                        qDebug("thread %d line %d %s", t, i, qPrintable(payload));
                }));
            }
            for (QThread *thread : threads)
                thread->start();
            // Every thread must be finished before its object is deleted and before the log leaves
            // this scope, as the threads write through the installed handler.
            for (QThread *thread : threads) {
                thread->wait();
                delete thread;
            }
        }
        // The handler is gone with the object.
        qDebug("after destruction");
        const QStringList lines = f.lines();
        // The message sent after the log was destroyed would make this 901.
        QCOMPARE(lines.size(), 900);
        // chopped(1) takes off the closing "$" so that the pattern can go on with thread number,
        // line number and payload, and is then anchored again.
        const QRegularExpression whole(linePattern(QStringLiteral("DBG"), QStringLiteral("  thread ")).chopped(1)
                                       + QStringLiteral("\\d line \\d+ x{400}$"));
        for (const QString &line : lines)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line.left(120)));
    }
};

CORVANE_TEST_MAIN(TestApplicationLog)
#include "tst_applicationlog.moc"
