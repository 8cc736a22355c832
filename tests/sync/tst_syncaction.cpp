/*
 * Exercises SyncAction, the record of one planned sync step: its ids, paths, sort order, counters,
 * status texts, reasons, measuring of local files and the patterns for deletable names. Most slots
 * build actions in memory and compare what the getters and static helpers return; the slots that
 * measure files write them to a temporary directory first. Slots with a _data partner run once per
 * row, and QTEST compares a value with the named column of the current row.
 */
#include "TestMain.h"

#include "database/SyncSetting.h"
#include "sync/SyncAction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Splits at the last slash: "x/y" gives the name y in directory x, while "b" has no slash, so
// lastIndexOf() returns -1, mid(0) keeps the whole text and the directory stays empty.
SyncAction make(SyncAction::ActionType type, const QString &relativePath)
{
    SyncAction a;
    a.actionType = type;
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    a.name = relativePath.mid(slash + 1);
    a.relativeDir = slash < 0 ? QString() : relativePath.left(slash);
    return a;
}

// Turns a list into one line such as "CreateLocalDir x, UploadFile b", so that an order can be
// compared as text and shown when a check fails. Both values go into a single arg() call, so a
// percent marker inside a path is not replaced.
QString describe(const QList<SyncAction> &actions)
{
    QStringList parts;
    for (const SyncAction &a : actions)
        parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(
                                                 QMetaEnum::fromType<SyncAction::ActionType>().valueToKey(a.actionType)),
                                             a.getRelativePath());
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Each slot builds its own actions. The id sequence is still shared by the whole process, so ids
// are tested relative to one another and not as fixed numbers.
class TestSyncAction : public QObject
{
    Q_OBJECT
private slots:
    void idsCountDownAndCopiesKeepThem()
    {
        SyncAction a;
        SyncAction b;
        SyncAction c;
        QVERIFY(a.id < 0);
        // This and the next check need the three actions to be constructed one after another,
        // since every default construction takes the next lower id.
        QCOMPARE(b.id, a.id - 1);
        QCOMPARE(c.id, a.id - 2);
        SyncAction copy(b);
        QCOMPARE(copy.id, b.id);
        copy.name = QStringLiteral("x");
        SyncAction assigned;
        // The default construction of assigned used up a.id - 3; the assignment then replaces that
        // id with the one of b. Copying takes no new id, which is why the clear below arrives at
        // a.id - 4.
        assigned = copy;
        QCOMPARE(assigned.id, b.id);
        QCOMPARE(assigned.name, QStringLiteral("x"));
        copy.clear();
        QCOMPARE(copy.id, a.id - 4); // one id for assigned, one for the clear
        // A cleared action is not in the state of a new one: its status is STATUS_OK, while a
        // freshly constructed action has STATUS_UNDEFINED.
        QCOMPARE(copy.status, SyncAction::STATUS_OK);
        QVERIFY(copy.name.isEmpty());
        QCOMPARE(a.status, SyncAction::STATUS_UNDEFINED);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("localBase");
        QTest::addColumn<QString>("remoteBase");
        QTest::addColumn<QString>("relativeDir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("display");

        QTest::newRow("root file") << "/data/P/" << "/" << "" << "a.txt" << "a.txt" << "/data/P/a.txt" << "a.txt"
                                   << "Safe: a.txt";
        QTest::newRow("nested") << "/data/P" << "/Docs" << "x/y" << "a.txt" << "x/y/a.txt" << "/data/P/x/y/a.txt"
                                << "Docs/x/y/a.txt" << "Safe: Docs/x/y/a.txt";
        // With neither directory nor name, the local path ends without a slash and the display
        // path is the safe name alone, without the colon.
        QTest::newRow("safe root itself") << "/data/P" << "/" << "" << "" << "" << "/data/P" << "" << "Safe";
        // Names may contain text that looks like a QString::arg() marker. Filling a template step
        // by step would replace the %1 of the file name as well, so the expected paths keep every
        // marker as it is.
        QTest::newRow("percent in names") << "/data/%1" << "/%2" << "%3" << "%1.txt" << "%3/%1.txt"
                                          << "/data/%1/%3/%1.txt" << "%2/%3/%1.txt" << "Safe: %2/%3/%1.txt";
        // Repeated and trailing slashes in any of the parts collapse to single separators, so the
        // same file yields the same path however its bases were written.
        QTest::newRow("doubled slashes") << "/data//P/" << "//Docs/" << "x//y/" << "a" << "x/y/a" << "/data/P/x/y/a"
                                         << "Docs/x/y/a" << "Safe: Docs/x/y/a";
    }

    void paths()
    {
        QFETCH(QString, localBase);
        QFETCH(QString, remoteBase);
        QFETCH(QString, relativeDir);
        QFETCH(QString, name);
        SyncAction a;
        a.localBaseDir = localBase;
        a.remoteBaseDir = remoteBase;
        a.relativeDir = relativeDir;
        a.name = name;
        a.safeName = QStringLiteral("Safe");
        QTEST(a.getRelativePath(), "relative");
        QTEST(a.getLocalPath(), "local");
        QTEST(a.getRemotePath(), "remote");
        QTEST(a.getRemoteDisplayPath(), "display");
    }

    void executionOrder()
    {
        QList<SyncAction> actions = {make(SyncAction::UploadFile, QStringLiteral("b")),
                                     make(SyncAction::DeleteLocalDir, QStringLiteral("x")),
                                     make(SyncAction::DeleteLocalDir, QStringLiteral("x/y")),
                                     make(SyncAction::CreateLocalDir, QStringLiteral("x/y")),
                                     make(SyncAction::CreateLocalDir, QStringLiteral("x")),
                                     make(SyncAction::DownloadFile, QStringLiteral("c"))};
        // Local directories are created parent first, so x exists before x/y, and deleted child
        // first, so x/y is gone before x. Downloads run between the two, and the upload goes last
        // although it was first in the list.
        std::sort(actions.begin(), actions.end());
        QCOMPARE(describe(actions), QStringLiteral("CreateLocalDir x, CreateLocalDir x/y, DownloadFile c, "
                                                   "DeleteLocalDir x/y, DeleteLocalDir x, UploadFile b"));
    }

    // std::sort() has undefined behaviour when operator< is not a strict weak order, so the rules
    // are checked on every pair and triple of actions from all types and four paths.
    void executionOrderIsAStrictWeakOrder()
    {
        QList<SyncAction> all;
        // The paths include a parent with its child, and an upper-case name among lower-case ones,
        // so that nesting and letter case both take part in the comparison.
        const QStringList paths = {QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("B"), QStringLiteral("c")};
        for (int type = SyncAction::ActionUndefined; type <= SyncAction::BackupDownloadFile; ++type) {
            for (const QString &path : paths)
                all << make(SyncAction::ActionType(type), path);
        }
        for (const SyncAction &a : all) {
            // An action never sorts before itself.
            QVERIFY(!(a < a));
            for (const SyncAction &b : all) {
                QVERIFY2(!(a < b && b < a), qPrintable(describe({a, b})));
                for (const SyncAction &c : all) {
                    // Transitivity: if a comes before b and b before c, a must come before c.
                    if (a < b && b < c)
                        QVERIFY2(a < c, qPrintable(describe({a, b, c})));
                    // Incomparability is transitive too.
                    if (!(a < b) && !(b < a) && !(b < c) && !(c < b))
                        QVERIFY2(!(a < c) && !(c < a), qPrintable(describe({a, b, c})));
                }
            }
        }
        // Uploads of both kinds come after everything else.
        std::sort(all.begin(), all.end());
        // Each of the four paths occurs once as UploadFile and once as UpdateRemoteFile, so the
        // last 8 places must hold uploads and no place before them may.
        const int firstUpload = int(all.size()) - 2 * int(paths.size());
        for (int i = 0; i < all.size(); ++i) {
            const bool upload = all.at(i).actionType == SyncAction::UploadFile
                || all.at(i).actionType == SyncAction::UpdateRemoteFile;
            QCOMPARE(upload, i >= firstUpload);
        }
    }

    void counters_data()
    {
        QTest::addColumn<bool>("secondSkipped");
        QTest::addColumn<int>("toDo");
        QTest::newRow("skipped") << true << 0;
        QTest::newRow("not skipped") << false << 1;
    }

    // The list holds one action for each state, so each counter must pick out its own and ignore
    // the rest. Only the to-do count depends on the row.
    void counters()
    {
        QFETCH(bool, secondSkipped);
        SyncAction done = make(SyncAction::DownloadFile, QStringLiteral("a"));
        done.setExecuted(SyncAction::STATUS_OK);
        SyncAction waiting = make(SyncAction::DownloadFile, QStringLiteral("b"));
        waiting.status = SyncAction::STATUS_TODO;
        // A skipped action keeps STATUS_TODO but no longer counts as work to do, which takes the
        // count from 1 to 0.
        waiting.skipped = secondSkipped;
        SyncAction failed = make(SyncAction::DownloadFile, QStringLiteral("c"));
        failed.setExecuted(SyncAction::ERR_NETWORK, QStringLiteral("offline"));
        SyncAction warned = make(SyncAction::NoAction, QStringLiteral("d"));
        warned.status = SyncAction::WARN_PATH_TOO_LONG;
        SyncAction pending = make(SyncAction::UploadFile, QStringLiteral("e"));
        pending.status = SyncAction::STATUS_TODO;
        // An action whose request is already under way is left out of the to-do count too;
        // otherwise the "not skipped" row would give 2.
        pending.requestPending = true;
        const QList<SyncAction> list = {done, waiting, failed, warned, pending};
        QCOMPARE(SyncAction::countDone(list), 1);
        QTEST(SyncAction::countToDo(list), "toDo");
        QCOMPARE(SyncAction::countWarnings(list), 1);
        QCOMPARE(SyncAction::countErrors(list), 1);
    }

    // setExecuted() ends a pending request whatever the outcome. A later success without a message
    // leaves the old text in place, so execErrMsg alone does not tell whether the action failed;
    // isError() and isDone() do.
    void executedKeepsEarlierMessage()
    {
        SyncAction a;
        a.requestPending = true;
        a.setExecuted(SyncAction::ERR_FILE_DOWNLOAD, QStringLiteral("broken"));
        QVERIFY(a.isError() && !a.isDone() && !a.requestPending);
        a.setExecuted(SyncAction::STATUS_OK);
        QCOMPARE(a.execErrMsg, QStringLiteral("broken"));
        QVERIFY(a.isDone());
    }

    void remoteActions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("remote");
        // Both kinds of download belong here although they write to the local disk, because the
        // list covers actions that involve the remote side.
        const QList<int> remote = {SyncAction::CreateRemoteDir, SyncAction::DownloadFile, SyncAction::UploadFile,
                                   SyncAction::UpdateRemoteFile, SyncAction::DeleteRemoteFile,
                                   SyncAction::DeleteRemoteDir, SyncAction::BackupDownloadFile};
        for (int type = SyncAction::ActionUndefined; type <= SyncAction::BackupDownloadFile; ++type) {
            // UpdateLocalFile gets no row, so this test does not settle what isRemoteAction()
            // returns for it.
            if (type != SyncAction::UpdateLocalFile)
                QTest::newRow(SyncAction::actionTypeName(type, true).toLatin1()) << type << remote.contains(type);
        }
    }

    void remoteActions()
    {
        QFETCH(int, type);
        SyncAction a;
        a.actionType = SyncAction::ActionType(type);
        QTEST(a.isRemoteAction(), "remote");
    }

    // With true as the second argument the name functions give the enumerator and its number, as
    // in UpdateRemoteFile[9]; without it they give the text for display. Values outside the enums
    // must still yield readable text.
    void names()
    {
        QCOMPARE(SyncAction::actionTypeName(SyncAction::UpdateRemoteFile), QStringLiteral("upload"));
        QCOMPARE(SyncAction::actionTypeName(SyncAction::UploadFile), QStringLiteral("upload"));
        QCOMPARE(SyncAction::actionTypeName(SyncAction::UpdateRemoteFile, true), QStringLiteral("UpdateRemoteFile[9]"));
        QCOMPARE(SyncAction::actionTypeName(20), QStringLiteral("invalid [20]"));
        // UpdateLocalFile is a member of the enum, yet its display name is the same "invalid" form
        // that the unknown value 20 gets.
        QCOMPARE(SyncAction::actionTypeName(SyncAction::UpdateLocalFile), QStringLiteral("invalid [7]"));
        QCOMPARE(SyncAction::actionTypeName(20, true), QStringLiteral("UnknownEnumValue[20]"));
        QCOMPARE(SyncAction::actionStatusName(SyncAction::ERR_NETWORK, true), QStringLiteral("ERR_NETWORK[980]"));
        QCOMPARE(SyncAction::actionStatusName(SyncAction::ERR_FILE_TOO_BIG), QStringLiteral("Error"));
        QVERIFY(SyncAction::actionStatusText(SyncAction::ERR_FILE_TOO_BIG).endsWith(QStringLiteral("2048 MB.")));
        QVERIFY(SyncAction::actionStatusText(SyncAction::WARN_FILE_NAME_TOO_LONG).contains(QStringLiteral(" 128 ")));
        // ERR_START has no text of its own and falls back to the general sentence with its code,
        // just like the unknown status 555 below.
        QCOMPARE(SyncAction::actionStatusText(SyncAction::ERR_START), QStringLiteral("Unexpected error [code: 100]"));
        QCOMPARE(SyncAction::actionStatusName(555), QStringLiteral("Error"));
        QCOMPARE(SyncAction::actionStatusText(555), QStringLiteral("Unexpected error [code: 555]"));
        // An empty address means there is no help page. That holds for unknown codes and also for
        // known errors such as ERR_NETWORK, so callers have to expect it.
        QVERIFY(SyncAction::actionStatusHelpUrl(555).isEmpty());
        QCOMPARE(SyncAction::actionStatusHelpUrl(SyncAction::WARN_EXCLUDED_BY_NAME),
                 QStringLiteral("${URL_FILE_NOT_SYNCING}"));
        QCOMPARE(SyncAction::actionStatusHelpUrl(SyncAction::ERR_QUOTA_EXCEEDED), QStringLiteral("${URL_QUOTA_EXCEEDED}"));
        QVERIFY(SyncAction::actionStatusHelpUrl(SyncAction::ERR_NETWORK).isEmpty());
    }

    // The reason is added in brackets after an HTML line break, but only if it says something new:
    // an empty reason, or one equal to the sentence itself, is left out.
    void description_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no reason") << "" << "Failed to download the file.";
        QTest::newRow("same as sentence") << "Failed to download the file." << "Failed to download the file.";
        QTest::newRow("other reason") << "HTTP status: 500" << "Failed to download the file.<br />(HTTP status: 500)";
    }

    void description()
    {
        QFETCH(QString, reason);
        QTEST(SyncAction::actionStatusDescription(SyncAction::ERR_FILE_DOWNLOAD, reason), "expected");
    }

    void reasonsAreJoined()
    {
        SyncAction a;
        a.addReason(QStringLiteral("(D) one"));
        a.addReason(QStringLiteral("two"));
        // Reasons are joined by a comma without a space, and the "(D)" prefix is kept as given.
        QCOMPARE(a.reason, QStringLiteral("(D) one,two"));

        // Actions given the same reasons share its text; a reason added to
        // one, or more reasons than are kept shared, changes no other.
        SyncAction b;
        b.addReason(QStringLiteral("(D) one"));
        SyncAction c = b;
        c.addReason(QStringLiteral("three"));
        QCOMPARE(b.reason, QStringLiteral("(D) one"));
        QCOMPARE(c.reason, QStringLiteral("(D) one,three"));
        QList<SyncAction> many;
        // The 1200 actions use 600 different texts, so actions 0 and 600 both get "(S) size 0".
        // The values are read in a second loop, after all were added, so a later action that
        // disturbed an earlier one would show up.
        for (int i = 0; i < 1200; ++i) {
            many.append(SyncAction());
            many.last().addReason(QStringLiteral("(S) size %1").arg(i % 600));
        }
        for (int i = 0; i < many.size(); ++i)
            QCOMPARE(many.at(i).reason, QStringLiteral("(S) size %1").arg(i % 600));
        QCOMPARE(a.reason, QStringLiteral("(D) one,two"));
    }

    // A size of -1, an invalid time or an empty checksum asks the setter to measure the file at
    // getLocalPath(), so the base directory and the name have to be set first. Any other value is
    // stored as given.
    void measuringSetters()
    {
        QTemporaryDir dir;
        SyncAction a;
        a.localBaseDir = dir.path();
        a.name = QStringLiteral("f.bin");
        // The file does not exist yet. Measuring then gives size 0, an invalid time and an empty
        // checksum, so a size of 0 alone does not tell a missing file from an empty one.
        a.setLocalSize(-1);
        QCOMPARE(a.localSize, qint64(0));
        a.setLocalMtime(QDateTime());
        QVERIFY(!a.localMtime.isValid());
        a.setLocalChecksum(QString());
        QVERIFY(a.localChecksum.isEmpty());

        QFile file(a.getLocalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        // Closing flushes the buffered bytes; without it the size could still be measured as 0.
        file.close();
        a.setLocalSize(-1);
        QCOMPARE(a.localSize, qint64(5));
        a.setLocalMtime(QDateTime());
        QVERIFY(a.localMtime.isValid());
        a.setLocalChecksum(QString());
        // The stored form is the algorithm name, a colon and the lower-case hex digest of the file
        // content.
        QCOMPARE(a.localChecksum,
                 QStringLiteral("sha256:") + QString::fromLatin1(QCryptographicHash::hash("hello", QCryptographicHash::Sha256).toHex()));
        // The file still has 5 bytes; the given 3 wins because it is not the value that asks for
        // measuring.
        a.setLocalSize(3);
        QCOMPARE(a.localSize, qint64(3));
    }

    void settingAndObjectFillTheAction()
    {
        SyncSetting setting;
        setting.setLocalDir(QStringLiteral("/data/P/"));
        setting.setRemoteDir(QStringLiteral("/Docs"));
        setting.setSafeId(QStringLiteral("S1"));
        setting.setSafeName(QStringLiteral("Private"));
        setting.setSafeType(QStringLiteral("PRIVATE"));
        SyncAction a;
        // The setting supplies the base directories and the safe name, the file object supplies
        // the part below them: x/y/z.txt is split into directory x/y and name z.txt. Full paths
        // need both calls.
        a.setSyncSetting(setting);
        a.setFileObject(FileObject(QStringLiteral("O1"), QStringLiteral("x/y/z.txt"), 3, QDateTime(), QDateTime(),
                                   QStringLiteral("r"), QStringLiteral("f"), QString()));
        QCOMPARE(a.name, QStringLiteral("z.txt"));
        QCOMPARE(a.relativeDir, QStringLiteral("x/y"));
        QCOMPARE(a.objectType, QStringLiteral("f"));
        QCOMPARE(a.getLocalPath(), QStringLiteral("/data/P/x/y/z.txt"));
        QCOMPARE(a.getRemoteDisplayPath(), QStringLiteral("Private: Docs/x/y/z.txt"));

        // These fields are set by hand, so the way back through toFileObject() is checked on known
        // values. The two times differ, 10 and 20 ms, so that swapping local and remote would be
        // noticed.
        a.objectId = QStringLiteral("O1");
        a.localSize = 3;
        a.localMtime = QDateTime::fromMSecsSinceEpoch(10);
        a.remoteMtime = QDateTime::fromMSecsSinceEpoch(20);
        a.access = QStringLiteral("r");
        a.localChecksum = QStringLiteral("sha256:aa");
        const FileObject o = a.toFileObject();
        QCOMPARE(o.getPath(), QStringLiteral("x/y/z.txt"));
        QCOMPARE(o.getObjectId(), QStringLiteral("O1"));
        QCOMPARE(o.getSize(), qint64(3));
        QCOMPARE(o.getLocalMtime(), a.localMtime);
        QCOMPARE(o.getRemoteMtime(), a.remoteMtime);
        QCOMPARE(o.getAccess(), QStringLiteral("r"));
        QCOMPARE(o.getChecksum(), QStringLiteral("sha256:aa"));
    }

    // The path exists in two spellings of é: composed (U+00E9) as the key for comparing, and
    // decomposed (e plus U+0301) as found on disk. Where a file system keeps names exactly as
    // written, opening the composed one would miss the file.
    void localObjectKeepsItsNameOnDisk()
    {
        const QString onDisk = QStringLiteral("cafe\u0301/the\u0301.txt");
        FileObject local(QString(), onDisk, 1, QDateTime(), QDateTime(), QString(), QStringLiteral("f"), QString());
        local.setDiskPath(onDisk);
        SyncAction a;
        a.localBaseDir = QStringLiteral("/data");
        a.setFileObject(local);
        // The key is composed, local access goes through the name on disk.
        QCOMPARE(a.getRelativePath(), QStringLiteral("caf\u00e9/th\u00e9.txt"));
        QCOMPARE(a.getLocalPath(), QStringLiteral("/data/") + onDisk);
        // The directory part has to keep the spelling on disk as well, not just the file name.
        QCOMPARE(a.getLocalDirPath(), QStringLiteral("/data/cafe\u0301"));
        QCOMPARE(a.toFileObject().getPath(), QStringLiteral("caf\u00e9/th\u00e9.txt"));

        // Measuring reaches the file under that name.
        QTemporaryDir dir;
        // QFile does not create missing parent directories, so the folder must exist before the
        // file is opened for writing.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("cafe\u0301"))));
        QFile file(dir.filePath(onDisk));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("four");
        file.close();
        // The base directory changes after setFileObject(), and the local path follows it while
        // the name on disk is kept, so the 4 bytes of the new file are found.
        a.localBaseDir = dir.path();
        a.setLocalSize(-1);
        QCOMPARE(a.localSize, qint64(4));
        a.setLocalChecksum(QString());
        QVERIFY(a.localChecksum.startsWith(QStringLiteral("sha256:")));
    }

    // Names that may be deleted along with a directory's other content need tight patterns: a
    // match that is too wide would put user files at risk.
    void deletablePatterns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("deletable");
        QTest::newRow("Thumbs.db") << "Thumbs.db" << true;
        QTest::newRow("thumbs.db") << "thumbs.db" << true;
        // Just the first letter of Thumbs.db may vary in case; the pattern is not case-insensitive
        // as a whole.
        QTest::newRow("THUMBS.DB") << "THUMBS.DB" << false;
        QTest::newRow("office temp") << "~$report.docx" << true;
        QTest::newRow(".DS_Store") << ".DS_Store" << true;
        // Here and for desktop.ini.bak the known name is only a part of the file name, which must
        // not be enough to match.
        QTest::newRow("ends in .DS_Store") << "x.DS_Store" << false;
        QTest::newRow("conflicted copy") << "a (conflicted copy 2019).txt" << true;
        QTest::newRow("desktop.ini") << "desktop.ini" << true;
        QTest::newRow("desktop.ini.bak") << "desktop.ini.bak" << false;
        // The carriage return is part of the file name, so trimming names before matching would
        // lose this case.
        QTest::newRow("Icon with carriage return") << "Icon\r" << true;
        QTest::newRow("plain file") << "report.pdf" << false;
        QTest::newRow("empty name") << "" << false;
    }

    void deletablePatterns()
    {
        QFETCH(QString, name);
        static const QRegularExpression deletable = SyncAction::loadDeletablePatterns();
        // An empty pattern would match every name, and an invalid one none, so both are ruled out
        // before the row is judged.
        QVERIFY(deletable.isValid() && !deletable.pattern().isEmpty());
        // match() also finds partial matches, so limiting a pattern to the whole name is up to the
        // expression itself.
        QTEST(deletable.match(name).hasMatch(), "deletable");
    }
};

CORVANE_TEST_MAIN(TestSyncAction)
#include "tst_syncaction.moc"
