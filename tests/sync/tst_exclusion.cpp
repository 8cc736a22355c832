/*
 * Checks the rules that decide whether a path, name, size or depth may be synchronised, mostly as
 * tables of limits and near misses. The two pattern lists are static state: they are loaded once
 * before the first test, and the path table reads them from there. The other tests build their own
 * input and do not depend on those lists. Where a rule also logs, a capture opened just before the
 * call lets the test compare the exact text.
 */
#include "LogCapture.h"
#include "TestMain.h"

#include "sync/ExclusionRules.h"
#include "sync/SyncAction.h"

#include <QFile>

class TestExclusion : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once, ahead of the tables, so the path rows find both lists filled. The
    // two counts pin the lists: a pattern added or dropped fails here until the number is changed
    // too.
    void initTestCase()
    {
        ExclusionRules::loadPatternLists();
        QCOMPARE(ExclusionRules::excludePatterns.size(), 5);
        QCOMPARE(ExclusionRules::silentExcludePatterns.size(), 26);
    }

    // The two flags are independent, because each list is asked separately. "Icon\r" and a
    // conflicted copy match both lists, "a:b.txt" only the one that gives a notice.
    void pathsAgainstBothLists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("silent");   // silently excluded
        QTest::addColumn<bool>("notified"); // excluded with a notice
        QTest::newRow("plain") << "docs/report.pdf" << false << false;
        QTest::newRow("desktop.ini anywhere") << "a/b/desktop.ini" << true << false;
        // Case counts for this name, while Thumbs.db matches with either first letter.
        QTest::newRow("Desktop.ini") << "Desktop.ini" << false << false;
        QTest::newRow("below .svn") << ".svn/entries" << true << false;
        QTest::newRow("Thumbs.db") << "Thumbs.db" << true << false;
        QTest::newRow("thumbs.db") << "x/thumbs.db" << true << false;
        QTest::newRow("office temp") << "~$budget.xlsx" << true << false;
        QTest::newRow("office tmp") << "~wrl0001.tmp" << true << false;
        QTest::newRow("recycle bin") << "$RECYCLE.BIN/x" << true << false;
        QTest::newRow("Icon with carriage return") << "Icon\r" << true << true;
        QTest::newRow("conflicted copy") << "a (conflicted copy).txt" << true << true;
        QTest::newRow("client folder") << ".corvaneclient-state" << true << true;
        // A blank is refused at the start or end of a name; between other characters it passes.
        QTest::newRow("trailing blank") << "name " << false << true;
        QTest::newRow("leading blank") << " name" << false << true;
        QTest::newRow("inner blank") << "my name.txt" << false << false;
        QTest::newRow("colon") << "a:b.txt" << false << true;
        // One bad folder name is enough: the file name x.txt would pass alone.
        QTest::newRow("question mark in folder") << "what?/x.txt" << false << true;
        QTest::newRow("double quote") << "say \"hi\"" << false << true;
        QTest::newRow("backslash") << "a\\b" << false << true;
        QTest::newRow("tab") << "a\tb" << false << true;
        QTest::newRow("pipe") << "a|b" << false << true;
        QTest::newRow("accented") << "r\u00e9sum\u00e9.txt" << false << false;
        QTest::newRow("volume trash") << ".Trash-1000/files/a.txt" << true << false;
        QTest::newRow("shared trash") << ".Trash/1000/files/a.txt" << true << false;
        // The near miss of .Trash-1000: a word after the dash instead of a number leaves the
        // folder an ordinary one.
        QTest::newRow("trash-like name") << ".Trash-me" << false << false;
        QTest::newRow("fuse leftover") << "d/.fuse_hidden0000001a00000001" << true << false;
        QTest::newRow("nfs leftover") << ".nfs000000000012345600000001" << true << false;
        QTest::newRow("editor temp") << "d/.goutputstream-ABC123" << true << false;
        // Paths without any name in them match neither list and count as allowed.
        QTest::newRow("empty path") << "" << false << false;
        QTest::newRow("only slashes") << "//" << false << false;
    }

    void pathsAgainstBothLists()
    {
        QFETCH(QString, path);
        QFETCH(bool, silent);
        QFETCH(bool, notified);
        // The columns say "excluded" and the function says "allowed", hence the negation.
        QCOMPARE(!ExclusionRules::isPathAllowed(path, ExclusionRules::silentExcludePatterns), silent);
        QCOMPARE(!ExclusionRules::isPathAllowed(path, ExclusionRules::excludePatterns), notified);
        // With no patterns nothing is excluded, even the paths that both lists refuse.
        QVERIFY(ExclusionRules::isPathAllowed(path, {}));
    }

    void nameLength_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("valid");
        QTest::newRow("128 file") << QString(128, QLatin1Char('a')) << "f" << true;
        QTest::newRow("129 file") << QString(129, QLatin1Char('a')) << "f" << false;
        QTest::newRow("129 folder") << QString(129, QLatin1Char('a')) << "d" << false;
        // The limit applies to files and folders; another type passes with the same 129
        // characters.
        QTest::newRow("129 other type") << QString(129, QLatin1Char('a')) << "x" << true;
        QTest::newRow("empty") << QString() << "f" << false;
        // Counted in UTF-16 code units: 64 characters outside the BMP are 128.
        QString wide;
        for (int i = 0; i < 64; ++i)
            wide += QString::fromUcs4(U"\U0001F600");
        QTest::newRow("128 code units") << wide << "f" << true;
        // One more character adds two code units, 128 + 2 = 130, so this name is too long with
        // only 65 characters.
        QTest::newRow("130 code units") << wide + QString::fromUcs4(U"\U0001F600") << "f" << false;
    }

    void nameLength()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QTEST(ExclusionRules::isNameLengthValid(name, type), "valid");
    }

    // A refused size also rewrites the action, so each row states the type and status expected
    // afterwards as well as the verdict.
    void sizes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("log");
        const int planned = SyncAction::UploadFile;
        const int todo = SyncAction::STATUS_TODO;
        // Negative and zero sizes cancel the upload without marking an error: the status becomes
        // STATUS_OK and just the log line tells why.
        QTest::newRow("negative") << qint64(-1) << false << int(SyncAction::NoAction) << int(SyncAction::STATUS_OK)
                                  << "Syncher::isSizeValid: invalid size: -1 (negative) 'p'";
        QTest::newRow("zero") << qint64(0) << false << int(SyncAction::NoAction) << int(SyncAction::STATUS_OK)
                              << "Syncher::isSizeValid: invalid size: 0 (zero) 'p'";
        QTest::newRow("one") << qint64(1) << true << planned << todo << "";
        // 2147483648 is 2^31 and still valid, so the limit is inclusive. It does not fit a 32-bit
        // int, which is why the size travels as qint64.
        QTest::newRow("2 GiB") << Q_INT64_C(2147483648) << true << planned << todo << "";
        // Unlike zero, a size above the limit leaves an error status on the cancelled action.
        QTest::newRow("one more") << Q_INT64_C(2147483649) << false << int(SyncAction::NoAction)
                                  << int(SyncAction::ERR_FILE_TOO_BIG)
                                  << "Syncher::isSizeValid: invalid size: 2147483649 (too big) 'p'";
    }

    void sizes()
    {
        QFETCH(qint64, size);
        QFETCH(QString, log);
        // Starts as a planned upload, so that a valid size can be seen to leave both fields as
        // they were.
        SyncAction action;
        action.actionType = SyncAction::UploadFile;
        action.status = SyncAction::STATUS_TODO;
        const FileObject object(QString(), QStringLiteral("p"), size, QDateTime(), QDateTime(), QString(),
                                QStringLiteral("f"), QString());
        LogCapture capture;
        QTEST(ExclusionRules::isSizeValid(action, QStringLiteral("p"), object), "valid");
        QTEST(int(action.actionType), "type");
        QTEST(int(action.status), "status");
        // Compares the whole list, so a second message fails the row, as does any message for a
        // valid size.
        QCOMPARE(capture.texts(), log.isEmpty() ? QStringList() : QStringList{log});
    }

    void depth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("tooDeep");
        // Folders stop one level before files: a folder at depth 49 can still hold a file at depth
        // 50, but one at 50 could only hold files that are too deep.
        QTest::newRow("file 50") << 50 << "f" << false;
        QTest::newRow("file 51") << 51 << "f" << true;
        QTest::newRow("folder 49") << 49 << "d" << false;
        QTest::newRow("folder 50") << 50 << "d" << true;
    }

    void depth()
    {
        QFETCH(int, depth);
        QFETCH(QString, type);
        QStringList parts;
        // Depth is the number of names in the path, the last one included: 3 gives "p/p/p".
        for (int i = 0; i < depth; ++i)
            parts << QStringLiteral("p");
        const FileObject object(QString(), parts.join(QLatin1Char('/')), 1, QDateTime(), QDateTime(), QString(), type,
                                QString());
        QTEST(ExclusionRules::isTooDeep(object), "tooDeep");
    }

    void badPatternLineIsReportedByNumber()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("patterns.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# comment\n\n   \nok.*\n  # indented comment\nbad[\n\\.tmp\n");
        // Closing writes out the buffered text before the loader opens the file by name.
        file.close();
        LogCapture log;
        const QList<QRegularExpression> patterns = ExclusionRules::loadExcludePatterns(file.fileName());
        // An invalid pattern is left out and loading goes on: "\.tmp" after it still counts.
        QCOMPARE(patterns.size(), 2);
        // The loader anchors each pattern at both ends, so "ok.*" has to match from the start.
        QCOMPARE(patterns.first().pattern(), QStringLiteral("^ok.*$"));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Syncher::loadExcludePatterns: invalid pattern (line: 6): bad[")));
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Syncher::loadExcludePatterns: exclude patterns found: 2")));

        // A file that cannot be read gives an empty list and one warning.
        QVERIFY(ExclusionRules::loadExcludePatterns(dir.filePath(QStringLiteral("missing.txt"))).isEmpty());
        // The capture still holds the warning about "bad[", so the texts are filtered before
        // counting.
        QCOMPARE(log.texts(QtWarningMsg).filter(QStringLiteral("Failed to read exclude patterns")).size(), 1);
    }
};

CORVANE_TEST_MAIN(TestExclusion)
#include "tst_exclusion.moc"
