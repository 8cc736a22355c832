/*
 * Checks the helpers that parse and write dates, compare versions and Unicode text, and shorten,
 * escape or join text, and then the timing table. Most tests come in pairs: a slot ending in
 * _data() fills the rows, and the slot without that ending runs once for each. Where a slot has
 * the name of the helper it tests, the helper is called with a leading ::, as the plain name would
 * find the slot. The timing tests watch the log through LogCapture, one through the static
 * TimingReport and one with a table of its own.
 */
#include "TestMain.h"
#include "LogCapture.h"

#include "core/TextUtil.h"
#include "core/TimingReport.h"

#include <ctime>

class TestTextUtil : public QObject
{
    Q_OBJECT

private slots:
    void parseServerDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The offset is in seconds. When local is true the text named no usable offset, and the
        // offset column is not looked at.
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("local");
        QTest::newRow("positive offset") << "2019-03-01 12:30:00+0100" << true << 3600 << false;
        // 8 h 30 min is 8 * 3600 + 30 * 60 = 30600, with the minus sign for the whole. The
        // fraction is accepted but dropped, as the time must equal 12:30:00 exactly.
        QTest::newRow("fraction and negative offset") << "2019-03-01 12:30:00.123 -0830" << true << -30600 << false;
        // "Z" is accepted but not read as UTC; "+0000" two rows below is, so the two forms give
        // different results.
        QTest::newRow("Z stays local") << "2019-03-01 12:30:00Z" << true << 0 << true;
        QTest::newRow("plain") << "2019-03-01 12:30:00" << true << 0 << true;
        QTest::newRow("zero offset") << "2019-03-01 12:30:00 +0000" << true << 0 << false;
        // The separator has to be a space.
        QTest::newRow("with T") << "2019-03-01T12:30:00" << false << 0 << false;
        // Values out of range make the whole text invalid; they do not roll over into the next
        // year, day or hour.
        QTest::newRow("month 13") << "2019-13-01 12:30:00" << false << 0 << false;
        QTest::newRow("hour 24") << "2019-03-01 24:00:00" << false << 0 << false;
        QTest::newRow("February 30") << "2019-02-30 12:30:00" << false << 0 << false;
        QTest::newRow("minute 60") << "2019-03-01 12:60:00" << false << 0 << false;
        // Seconds are required.
        QTest::newRow("short") << "2019-03-01 12:30" << false << 0 << false;
        QTest::newRow("empty") << "" << false << 0 << false;
    }

    void parseServerDateTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, offset);
        QFETCH(bool, local);
        const QDateTime dt = ::parseServerDateTime(text);
        QCOMPARE(dt.isValid(), valid);
        // Invalid rows carry filler in the other columns, so the test stops here for them.
        if (!valid)
            return;
        QCOMPARE(dt.date(), QDate(2019, 3, 1));
        QCOMPARE(dt.time(), QTime(12, 30, 0));
        if (local) {
            QCOMPARE(dt.timeSpec(), Qt::LocalTime);
        } else {
            // Not compared with Qt::OffsetFromUTC, because Qt turns an offset of zero into
            // Qt::UTC.
            QVERIFY(dt.timeSpec() != Qt::LocalTime);
            QCOMPARE(dt.offsetFromUtc(), offset);
        }
    }

    void offsetMovesThePointInTime()
    {
        const QDateTime dt = ::parseServerDateTime(QStringLiteral("2019-03-01 12:30:00+0100"));
        // 12:30 on a clock one hour ahead of UTC is 11:30 UTC: the offset is subtracted, not just
        // attached.
        QCOMPARE(dt.toUTC(), QDateTime(QDate(2019, 3, 1), QTime(11, 30, 0), Qt::UTC));
    }

    void offsetInsideALocalDaylightSavingGap_data()
    {
        // Berlin skips 02:00-03:00 on these Sundays; the texts name their own offset.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc");
        // 02:30 less one hour is 01:30 UTC; the summer row takes off two hours and gets 00:30.
        // Going through local time on the way would hit a time that does not exist in Berlin.
        QTest::newRow("winter offset") << "2019-03-31 02:30:00+0100"
                                       << QDateTime(QDate(2019, 3, 31), QTime(1, 30), Qt::UTC);
        QTest::newRow("summer offset") << "2019-03-31 02:30:00 +0200"
                                       << QDateTime(QDate(2019, 3, 31), QTime(0, 30), Qt::UTC);
        QTest::newRow("UTC") << "2021-03-28 02:15:00+0000" << QDateTime(QDate(2021, 3, 28), QTime(2, 15), Qt::UTC);
    }

    void offsetInsideALocalDaylightSavingGap()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        const QByteArray oldTz = qgetenv("TZ");
        // Remembered separately, since an unset TZ and an empty one both read as empty but mean
        // different things.
        const bool hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        // The C library picks up a changed TZ when tzset() runs, so it is called after setting and
        // again after restoring.
        tzset();
        // The local reading of the same wall-clock time does not exist here.
        const bool gapSeen = !QDateTime(utc.date(), QTime(2, 30), Qt::LocalTime).isValid();
        const QDateTime dt = ::parseServerDateTime(text);
        // The old zone is put back before any check, because a failing QVERIFY returns at once and
        // would leave Berlin time to the tests that follow.
        if (hadTz)
            qputenv("TZ", oldTz);
        else
            qunsetenv("TZ");
        tzset();
        // Shows that the Berlin rules were really in force. Without zone data there would be no
        // gap, and the checks below would pass without proving anything.
        QVERIFY(gapSeen);
        QVERIFY(dt.isValid());
        QCOMPARE(dt.toUTC(), utc);
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // True just when a is strictly newer than b; equal versions give false.
        QTest::addColumn<bool>("newer");
        QTest::newRow("extra part") << "1.0.1" << "1.0" << true;
        // When all shared parts are equal, the longer version is newer, even if its extra part is
        // 0.
        QTest::newRow("extra zero part") << "1.2.0" << "1.2" << true;
        QTest::newRow("major") << "2" << "1.9.9" << true;
        QTest::newRow("equal") << "1.0" << "1.0" << false;
        QTest::newRow("shorter") << "1.0" << "1.0.1" << false;
        // "a" is read as 0, which makes this 1.0 against 1.0: equal, so not newer.
        QTest::newRow("letter counts as 0") << "1.a" << "1.0" << false;
        QTest::newRow("numeric not textual") << "1.10" << "1.9" << true;
        QTest::newRow("older") << "1.9" << "1.10" << false;
        // The empty part counts as 0 and ties with the 0 opposite it; then 2 beats 1.
        QTest::newRow("empty part") << "1..2" << "1.0.1" << true;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QCOMPARE(::compareVersions(a, b), newer);
    }

    void normalizedComparison()
    {
        const QString composed = QStringLiteral("caf\u00e9");
        const QString decomposed = QStringLiteral("cafe\u0301");
        // Makes sure the two spellings really differ in memory; otherwise the checks below would
        // hold without any normalizing.
        QVERIFY(composed != decomposed);
        QVERIFY(normalizedEquals(composed, decomposed));
        // Neither may sort before the other, in agreement with normalizedEquals(); a sort or a map
        // would otherwise treat them as two names.
        QVERIFY(!normalizedLessThan(composed, decomposed));
        QVERIFY(!normalizedLessThan(decomposed, composed));
        QVERIFY(!normalizedEquals(composed, QStringLiteral("cafe")));
        // Decomposed "e" + accent sorts before "f" untreated, the composed letter after it.
        QVERIFY(normalizedLessThan(QStringLiteral("caf"), decomposed));
        // Composed, the last letter is U+00E9 and sorts after "z" (U+007A). Left decomposed, plain
        // "e" (U+0065) would sort before it and this check would fail.
        QVERIFY(normalizedLessThan(QStringLiteral("cafz"), decomposed));
        // Order is by code, not by alphabet: "B" is 66 and "a" is 97.
        QVERIFY(normalizedLessThan(QStringLiteral("B"), QStringLiteral("a")));
    }

    // Qt's own text date form, as Qt reads it back.
    void textDate_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTC gets GMT") << QDateTime(QDate(2026, 12, 18), QTime(1, 17, 50), Qt::UTC)
                                      << "Fri Dec 18 01:17:50 2026 GMT";
        QTest::newRow("local, day not padded") << QDateTime(QDate(2026, 3, 2), QTime(23, 5, 0), Qt::LocalTime)
                                               << "Mon Mar 2 23:05:00 2026";
        QTest::newRow("invalid is empty") << QDateTime() << "";
    }

    void textDate()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(::textDate(when), expected);
        // The text has to lead back to the same point in time, which covers the GMT ending as well
        // as local times without one.
        if (when.isValid())
            QCOMPARE(QDateTime::fromString(expected, Qt::TextDate), when);
    }

    void elideMiddle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("expected");
        // Text is shortened once its length reaches maxLength, not just beyond it. Each end keeps
        // maxLength / 2 characters, here 5 and 5, so with the dots the result has 13 characters,
        // more than the original 10.
        QTest::newRow("exact length is shortened") << "abcdefghij" << 10 << "abcde...fghij";
        QTest::newRow("shorter stays") << "abcdefghij" << 11 << "abcdefghij";
        // 5 / 2 rounds down to 2 characters at each end.
        QTest::newRow("odd length") << "abcdefghij" << 5 << "ab...ij";
        // 1 / 2 is 0, so nothing but the dots is left. Zero and negative lengths end the same way,
        // even for an empty text.
        QTest::newRow("length 1") << "abc" << 1 << "...";
        QTest::newRow("empty with 0") << "" << 0 << "...";
        QTest::newRow("negative") << "abc" << -4 << "...";
    }

    void elideMiddle()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, expected);
        QCOMPARE(::elideMiddle(text, maxLength), expected);
    }

    void escapeNonPrintable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain with accents") << QStringLiteral("Grüße, café! (a/b)") << QStringLiteral("Grüße, café! (a/b)");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\\u000db");
        QTest::newRow("line feed and tab") << QStringLiteral("x\n\ty") << QStringLiteral("x\\u000a\\u0009y");
        QTest::newRow("format char") << QStringLiteral("a\u200eb") << QStringLiteral("a\\u200eb");
        QTest::newRow("private use") << QStringLiteral("\ue000") << QStringLiteral("\\ue000");
        QTest::newRow("unassigned") << QString(QChar(0x0378)) << QStringLiteral("\\u0378");
        // The character takes two UTF-16 units, and each is escaped by itself.
        QTest::newRow("outside BMP") << QString::fromUcs4(U"\U0001F600") << QStringLiteral("\\ud83d\\ude00");
        // The backslash is not escaped, so this output looks just like that of a real line feed
        // and cannot be turned back reliably.
        QTest::newRow("escape text itself stays") << QStringLiteral("\\u000a") << QStringLiteral("\\u000a");
        // Built from a QChar, the string has length 1; a NUL does not end a QString.
        QTest::newRow("nul") << QString(QChar(0)) << QStringLiteral("\\u0000");
        QTest::newRow("delete") << QStringLiteral("\x7f") << QStringLiteral("\\u007f");
    }

    void escapeNonPrintable()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::escapeNonPrintable(text), expected);
    }

    void joinNumbers()
    {
        QCOMPARE(::joinNumbers({}, QLatin1Char(',')), QString());
        QCOMPARE(::joinNumbers({7}, QLatin1Char(',')), QStringLiteral("7"));
        QCOMPARE(::joinNumbers({1, -2, 30}, QLatin1Char(';')), QStringLiteral("1;-2;30"));
    }

    void timingReportIsSilentWhenSwitchedOff()
    {
        // The test relies on timing being off by default, so switching it on elsewhere in this
        // program would break it.
        QVERIFY(!timingEnabled);
        LogCapture capture;
        TimingReport::begin(QStringLiteral("x"));
        {
            ScopedTiming scoped(QStringLiteral("y"));
        }
        TimingReport::end(QStringLiteral("x"));
        TimingReport::report();
        QVERIFY(capture.texts().isEmpty());
        // Besides staying silent, the calls must not leave entries in the shared table.
        QVERIFY(TimingReport::table().entries().isEmpty());
    }

    void timingTable()
    {
        LogCapture capture;
        TimingTable table;
        // An empty name is ignored by both calls, without a warning and without an entry.
        table.begin(QString());
        table.end(QString());
        QVERIFY(capture.texts().isEmpty());

        // Ending something that was never begun is reported and does not count as a run.
        table.end(QStringLiteral("run"));
        QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("TR: no valid start time for: 'run'")));
        table.begin(QStringLiteral("run"));
        table.begin(QStringLiteral("run"));
        QVERIFY(capture.contains(QtDebugMsg, QStringLiteral("TR: run begin")));
        QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("TR: start time already set for: 'run'")));
        table.end(QStringLiteral("run"));
        // One completed pair gives a count of 1, despite the earlier stray end() and the doubled
        // begin().
        QCOMPARE(table.entries().value(QStringLiteral("run")).count, 1);
        // A start time of 0 marks the entry as not running, so the next begin() is accepted
        // without a warning.
        QCOMPARE(table.entries().value(QStringLiteral("run")).startMs, 0);

        for (int i = 1; i <= 40; ++i)
            table.add(QStringLiteral("add"), i);
        const TimingEntry e = table.entries().value(QStringLiteral("add"));
        // The newest duration comes first and 32 are kept: after 1 to 40, slot 0 holds 40 and slot
        // 31 holds 40 - 31 = 9.
        QCOMPARE(e.durations[0], 40);
        QCOMPARE(e.durations[31], 9);
        // The total covers all 40 calls, also those no longer in the list: 40 * 41 / 2 = 820.
        QCOMPARE(e.totalMs, 820);
        QVERIFY(capture.contains(QtDebugMsg, QStringLiteral("TR: add called, 40 ms")));

        // Removes the lines logged so far, so that the first one captured is the report's own
        // heading.
        capture.clear();
        table.report();
        const QStringList lines = capture.texts(QtDebugMsg);
        QCOMPARE(lines.first(), QStringLiteral("TR: report start (2 entries)"));
        QCOMPARE(lines.last(), QStringLiteral("TR: report end"));
        // "add" is listed before "run" although it was recorded later. Its count is 0 because
        // add() records a duration without counting a call.
        QVERIFY(lines.at(1).startsWith(QStringLiteral("TR: add called 0 times, total 820 ms, last: 40,39,")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral(",10,9")));
    }
};

CORVANE_TEST_MAIN(TestTextUtil)
#include "tst_textutil.moc"
