/*
 * Tests how the planner turns three views of one path, the local, the last recorded and the remote
 * state, into one action with a status and a reason. The rows of planPath_data describe these
 * views as short specs; object() builds records from them, and planPath() fills three maps, writes
 * the local file where a row has content, and compares the action. Other tests cover the checksum
 * written back into the local map, refused remote paths and the sort before execution. init()
 * makes a fresh folder before each row, and setting() works only while that folder exists.
 */
#include "TestMain.h"

#include "database/FileObject.h"
#include "database/SyncSetting.h"
#include "sync/SyncAction.h"
#include "sync/SyncPlanner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Fixed and in UTC, so no result depends on the clock or the time zone. Local, recorded and remote
// times all default to it, which makes an empty spec mean unchanged.
const QDateTime T0 = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0), Qt::UTC);

QString sha256(const QByteArray &content, bool upper = false)
{
    QString hex = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    return QStringLiteral("sha256:") + (upper ? hex.toUpper() : hex);
}

// "t=f,s=10,lm=0,rm=0,id=o1,cs=@abc": type, size, local/remote time in seconds
// after T0 ("null" for none, "mark" for an unconfirmed upload), object id, checksum ("@x" the digest of x, "^x"
// the same in upper-case hex, anything else literally).
enum Side { Local, Last, Remote };

// The spec only overrides defaults, and these depend on the side: a local record has no remote
// time, id or checksum, a remote one no local time, a recorded one has them all. An empty spec is
// thus a 10-byte file from T0, whose recorded and remote digest is that of 0123456789. Rows with
// this text on disk match it.
FileObject object(const QString &path, const QString &spec, Side side)
{
    QString type = QStringLiteral("f");
    qint64 size = 10;
    QDateTime lm = side == Remote ? QDateTime() : T0;
    QDateTime rm = side == Local ? QDateTime() : T0;
    QString id = side == Local ? QString() : QStringLiteral("o1");
    QString cs = side == Local ? QString() : sha256("0123456789");
    for (const QString &item : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        const QString value = item.section(QLatin1Char('='), 1);
        const auto time = [&value]() {
            if (value == QLatin1String("mark"))
                return SyncPlanner::unconfirmedUploadMark();
            return value == QLatin1String("null") ? QDateTime() : T0.addSecs(value.toLongLong());
        };
        // An item that is left out keeps its default, while an empty value overrides it: on a
        // recorded or remote record cs= clears the checksum, and no cs leaves the digest of
        // 0123456789.
        if (key == QLatin1String("t"))
            type = value;
        else if (key == QLatin1String("s"))
            size = value.toLongLong();
        else if (key == QLatin1String("lm"))
            lm = time();
        else if (key == QLatin1String("rm"))
            rm = time();
        else if (key == QLatin1String("id"))
            id = value;
        else if (key == QLatin1String("cs"))
            cs = value.startsWith(QLatin1Char('@'))   ? sha256(value.mid(1).toUtf8())
                 : value.startsWith(QLatin1Char('^')) ? sha256(value.mid(1).toUtf8(), true)
                                                      : value;
    }
    return FileObject(id, path, size, lm, rm, QString(), type, cs);
}

} // namespace

class TestPlanner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void planPath_data();
    void planPath();
    void storesComputedChecksum();
    void unsafeRemotePaths_data();
    void unsafeRemotePaths();
    void executionOrder_data();
    void executionOrder();

private:
    SyncSetting setting() const;
    QTemporaryDir *m_dir = nullptr;
};

void TestPlanner::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

// Qt Test calls this after each row, failed ones included. Deleting the object also removes the
// folder from disk, so no file of one row can be hashed in the next.
void TestPlanner::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

SyncSetting TestPlanner::setting() const
{
    SyncSetting s;
    s.setId(7);
    s.setLocalDir(m_dir->path());
    s.setRemoteDir(QStringLiteral("/"));
    s.setSafeId(QStringLiteral("S1"));
    s.setSafeName(QStringLiteral("Safe"));
    s.setSafeType(QStringLiteral("PRIVATE"));
    return s;
}

// The specs and the content are independent: U1 claims 20 bytes for a file that holds ten. Sizes
// and times come from the records, and the content matters for its checksum, so many rows can do
// without a file.
void TestPlanner::planPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("local");   // "-" absent
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("content"); // local file content, "-" no file on disk
    QTest::addColumn<QString>("unlisted"); // local folder that could not be listed
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("note");    // the reason must contain it

    const QString x = QStringLiteral("-");
    const QString doc = QStringLiteral("doc.txt");
    const QString ten = QStringLiteral("0123456789");
    const QString none;
    const int todo = SyncAction::STATUS_TODO;
    const int ok = SyncAction::STATUS_OK;
    auto row = [&](const char *name, const QString &path, const QString &l, const QString &s, const QString &r,
                   const QString &content, int type, int status, const QString &note,
                   const QString &unlisted = QString()) {
        QTest::newRow(name) << path << l << s << r << content << unlisted << type << status << note;
    };

    // First run: nothing recorded.
    row("C local folder only", "sub", "t=d", x, x, x, SyncAction::CreateRemoteDir, todo, "(C) initial sync");
    row("D local file only", doc, "", x, x, ten, SyncAction::UploadFile, todo,
        "(D) initial sync: file exists only on local side");
    row("E remote folder only", "sub", x, x, "t=d", x, SyncAction::CreateLocalDir, todo, "(E) initial sync");
    row("F remote file only", doc, x, x, "", x, SyncAction::DownloadFile, todo, "(F) initial sync");
    row("G folder on both sides", "sub", "t=d", x, "t=d", x, SyncAction::UpdateSyncState, todo, "(G) initial sync");
    // A prefix with no digits after it counts as no digest. The sizes agree, so the pair is
    // recorded as it is.
    row("Ha no remote digest", doc, "", x, "cs=sha256:", ten, SyncAction::UpdateSyncState, todo, "(Ha)");
    row("Hb local unreadable", doc, "", x, "", x, SyncAction::NoAction, SyncAction::ERR_FILE_NO_LOCAL_CHECKSUM,
        "(Hb)");
    row("Hc same checksum", doc, "", x, "", ten, SyncAction::UpdateSyncState, todo, "(Hc)");
    row("Hd other checksum", doc, "", x, "", "0123456788", SyncAction::BackupDownloadFile, todo, "(Hd)");
    // Digests are compared as text, case included: the content is equal, yet it ends in a backup
    // and a download.
    row("Hd checksum case differs", doc, "", x, "cs=^0123456789", ten, SyncAction::BackupDownloadFile, todo,
        "(Hd)");
    // The content on disk has the remote digest, and still the sizes decide.
    row("He sizes differ", doc, "s=11", x, "", ten, SyncAction::BackupDownloadFile, todo, "(He)");

    // Recorded, not present everywhere.
    row("I file gone on both sides", doc, x, "", x, x, SyncAction::RemoveSyncState, todo, "(I)");
    row("J folder gone on both sides", "sub", x, "t=d", x, x, SyncAction::RemoveSyncState, todo, "(J)");
    row("K folder deleted remotely", "sub", "t=d", "t=d", x, x, SyncAction::DeleteLocalDir, todo, "(K)");
    row("La file deleted remotely", doc, "", "", x, ten, SyncAction::DeleteLocalFile, todo, "(La)");
    // A local file is deleted only while both size and time match the record. One byte more, or a
    // time five seconds later, makes it a local edit, which is uploaded again instead of lost.
    row("Lb deleted remotely, size changed locally", doc, "s=11", "", x, ten, SyncAction::UploadFile, todo, "(Lb)");
    row("Lb deleted remotely, touched locally", doc, "lm=5", "", x, ten, SyncAction::UploadFile, todo, "(Lb)");
    row("M folder deleted locally", "sub", x, "t=d", "t=d", x, SyncAction::DeleteRemoteDir, todo, "(M)");
    row("N file deleted locally", doc, x, "", "", x, SyncAction::DeleteRemoteFile, todo, "(N)");
    // A version the last run never saw is fetched, not trashed.
    row("N2 deleted locally, changed remotely", doc, x, "", "s=20,rm=9", x, SyncAction::DownloadFile, todo, "(N2)");

    // Present everywhere: folders.
    row("O folder unchanged", "sub", "t=d", "t=d", "t=d", x, SyncAction::NoAction, ok, "(O)");
    row("Hf folder id changed", "sub", "t=d", "t=d", "t=d,id=o2", x, SyncAction::UpdateSyncState, todo,
        "(Hf) folder: object_id changed");

    // Present everywhere: files with missing times.
    row("Z1", doc, "", "lm=null", "", ten, SyncAction::NoAction, SyncAction::ERR_FILE_NO_LAST_LOCAL_MTIME, "(Z1)");
    // Z1 to Z4 take away one of the four times in turn. Without it a change on that side cannot be
    // judged, so nothing is done and the status says which time is missing.
    row("Z2", doc, "lm=null", "", "", ten, SyncAction::NoAction, SyncAction::ERR_FILE_NO_LOCAL_MTIME, "(Z2)");
    row("Z3", doc, "", "rm=null", "", ten, SyncAction::NoAction, SyncAction::ERR_FILE_NO_LAST_REMOTE_MTIME, "(Z3)");
    row("Z4", doc, "", "", "rm=null", ten, SyncAction::NoAction, SyncAction::ERR_FILE_NO_REMOTE_MTIME, "(Z4)");

    // Rule 1: nothing changed.
    row("N1 unchanged", doc, "", "", "", ten, SyncAction::NoAction, ok, "(Z),(N1)");
    // Both sides are unchanged, but the record lacks a checksum, so the state is written again.
    row("N1 recorded checksum missing", doc, "", "cs=", "", ten, SyncAction::UpdateSyncState, todo, "(N1)");
    // Rules leave their notes in the reason one after another, joined by commas, so this row also
    // checks their order.
    row("Hf file id changed, then N3", doc, "", "", "id=o2", ten, SyncAction::UpdateSyncState, todo,
        "(Hf) file: object_id changed,(N3)");

    // Same size and time, other content: the checksums decide.
    // The service contradicts what it said of the same size and time before:
    // the local version is kept beside the download.
    row("B11 remote content changed in place", doc, "", "", "cs=@abcdefghij", ten, SyncAction::BackupDownloadFile,
        todo, "(B11)");
    row("B9 both contents changed in place", doc, "", "", "cs=@abcdefghij", "ABCDEFGHIJ",
        SyncAction::BackupDownloadFile, todo, "(B9)");
    // Compare D1: the remote change is alike, but there the local content still matches the
    // record, so no backup is needed. The local file is therefore hashed even when its size and
    // time look unchanged.
    row("B10 remote size changed, local content changed in place", doc, "", "", "s=20,rm=5", "ABCDEFGHIJ",
        SyncAction::BackupDownloadFile, todo, "(B10)");
    // The service answered an upload with other content than was sent.
    row("U6 unconfirmed upload", doc, "lm=5", "lm=mark", "", "ABCDEFGHIJ", SyncAction::UpdateRemoteFile, todo,
        "(U6)");
    // The recorded local time is the mark, so the digests decide whether the upload arrived. Here
    // they agree, and recording the state is enough.
    row("N4 unconfirmed upload, same content", doc, "lm=5", "lm=mark", "", ten, SyncAction::UpdateSyncState, todo,
        "(N4)");
    // The remote digest and time have moved on from the record, so sending the local file again
    // would overwrite a version the record does not know.
    row("B8 unconfirmed upload, changed remotely since", doc, "lm=5", "lm=mark", "rm=5,cs=@zz", "ABCDEFGHIJ",
        SyncAction::BackupDownloadFile, todo, "(B8)");

    // Rules 2 and 3: one side changed.
    row("U1", doc, "s=20,lm=5", "", "", ten, SyncAction::UpdateRemoteFile, todo,
        "(Z),(U1) file: local size changed, local mtime updated");
    // U1 to U3 pair the same size change with a later, an earlier and an unchanged local time: a
    // backdated file counts as changed too. D1 to D3 repeat this for the remote side.
    row("U2", doc, "s=20,lm=-5", "", "", ten, SyncAction::UpdateRemoteFile, todo, "(U2)");
    row("U3", doc, "s=20", "", "", ten, SyncAction::UpdateRemoteFile, todo, "(U3)");
    row("D1", doc, "", "", "s=20,rm=5", ten, SyncAction::DownloadFile, todo, "(D1)");
    row("D2", doc, "", "", "s=20,rm=-5", ten, SyncAction::DownloadFile, todo, "(D2)");
    row("D3", doc, "", "", "s=20", ten, SyncAction::DownloadFile, todo, "(D3)");

    // Rule 4: checksums decide.
    row("Z5 no remote checksum", doc, "lm=5", "", "rm=5,cs=", ten, SyncAction::NoAction,
        SyncAction::WARN_FILE_NO_REMOTE_CHECKSUM, "(Z5)");
    row("Z6 local unreadable", doc, "lm=5", "", "rm=5", x, SyncAction::NoAction,
        SyncAction::ERR_FILE_NO_LOCAL_CHECKSUM, "(Z6)");
    row("N2 both sizes changed, same content", doc, "s=20,lm=5", "", "s=20,rm=5,cs=@abc", "abc",
        SyncAction::UpdateSyncState, todo, "(N2)");
    row("B1 both sizes changed, other content", doc, "s=20,lm=5", "", "s=20,rm=5,cs=@abd", "abc",
        SyncAction::BackupDownloadFile, todo, "(B1)");
    row("N3 touched, same content", doc, "lm=5", "", "", ten, SyncAction::UpdateSyncState, todo, "(N3)");
    // The recorded digest is the common base. In D4 the local one still equals it, so the remote
    // version is taken; in U4 the remote one does, so the local version is sent; in B2 neither
    // does, so both versions are kept.
    row("D4 remote content changed", doc, "lm=5", "cs=@old", "rm=5,cs=@new", "old", SyncAction::DownloadFile,
        todo, "(D4)");
    row("U4 local content changed", doc, "lm=5", "cs=@old", "rm=5,cs=@old", "new", SyncAction::UpdateRemoteFile,
        todo, "(U4)");
    row("B2 both contents changed", doc, "lm=5", "cs=@old", "rm=5,cs=@other", "new",
        SyncAction::BackupDownloadFile, todo, "(B2)");
    // With no recorded checksum the base is missing and the times decide: only the local one moved
    // here, only the remote one in D5. If both moved, as in B3 to B6, it ends in a backup,
    // whichever way the times went.
    row("U5", doc, "lm=5", "cs=", "cs=@old", "new", SyncAction::UpdateRemoteFile, todo, "(U5)");
    row("D5", doc, "", "cs=", "rm=5,cs=@new", "old", SyncAction::DownloadFile, todo, "(D5)");
    row("B3", doc, "lm=5", "cs=", "rm=5,cs=@new", "old", SyncAction::BackupDownloadFile, todo, "(B3)");
    row("B4", doc, "lm=5", "cs=", "rm=-5,cs=@new", "old", SyncAction::BackupDownloadFile, todo, "(B4)");
    row("B5", doc, "lm=-5", "cs=", "rm=5,cs=@new", "old", SyncAction::BackupDownloadFile, todo, "(B5)");
    row("B6", doc, "lm=-5", "cs=", "rm=-5,cs=@new", "old", SyncAction::BackupDownloadFile, todo, "(B6)");
    // Rules 5 and 6.
    row("B7 both touched, one size changed", doc, "s=20,lm=5", "", "rm=5", ten, SyncAction::BackupDownloadFile,
        todo, "(B7)");
    // Differs from B7 only in the sign of the remote time. A local size change against a backdated
    // remote file of unchanged size is left undecided, so nothing is touched and the reason lists
    // the attributes.
    row("Z9 undecidable", doc, "s=20,lm=5", "", "rm=-5", ten, SyncAction::NoAction,
        SyncAction::ERR_FILE_ATTR_CONFLICT,
        "(Z9) file attributes conflict: local size changed, local mtime updated, remote mtime backdated");

    // A file replaced by a folder or the reverse.
    row("Tc both sides became folders", doc, "t=d", "", "t=d,id=o2", x, SyncAction::UpdateSyncState, todo,
        "(Tc) object type changed,(G)");
    // When the sides that still exist agree on the new type, the old record no longer counts and a
    // first-run rule follows: (Tc) and then (C), as for a new local folder.
    row("Tc became a folder here, deleted there", doc, "t=d", "", x, x, SyncAction::CreateRemoteDir, todo,
        "(Tc) object type changed,(C)");
    row("Tc became a folder there, deleted here", doc, x, "", "t=d,id=o2", x, SyncAction::CreateLocalDir, todo,
        "(Tc) object type changed,(E)");
    row("Tl became a folder here", doc, "t=d", "", "", x, SyncAction::CreateRemoteDir, todo, "(Tl)");
    // Tl replaces the remote file while it still matches the record. Here its size and time have
    // changed too, so replacing it would lose that version.
    row("Tl changed there too", doc, "t=d", "", "s=20,rm=5", x, SyncAction::NoAction,
        SyncAction::ERR_OBJECT_TYPE_MISMATCH, "(Ta)");
    row("Tr became a folder there", doc, "", "", "t=d,id=o2", ten, SyncAction::CreateLocalDir, todo, "(Tr)");
    row("Tr became a file there", "sub", "t=d", "t=d", "id=o2", x, SyncAction::DownloadFile, todo, "(Tr)");

    // Consistency and exclusions.
    row("Ta folder here, file there", "sub", "t=d", x, "", x, SyncAction::NoAction,
        SyncAction::ERR_OBJECT_TYPE_MISMATCH, "(Ta)");
    // The pattern asks for desktop.ini from start to end and still matches inside sub, so it is
    // tried on the name and not on the whole path.
    row("silent exclude", "sub/desktop.ini", "", x, x, ten, SyncAction::NoAction, ok, "(X) skip (silent exclude)");
    row("conflicted copy never uploaded", "doc(pc's conflicted copy 2024-03-05).txt", "", x, x, ten,
        SyncAction::NoAction, ok, "(X)");
    const QString deepDir = QStringLiteral("d/").repeated(49) + QStringLiteral("d");       // depth 50
    const QString deepFile = QStringLiteral("d/").repeated(50) + QStringLiteral("f.txt");  // depth 51
    const QString fileAt50 = QStringLiteral("d/").repeated(49) + QStringLiteral("f.txt");
    // A folder is refused one level earlier than a file: at depth 50 its entries would sit at
    // depth 51, while a file at depth 50 still passes.
    row("local folder at depth 50", deepDir, "t=d", x, x, x, SyncAction::NoAction, SyncAction::WARN_PATH_TOO_LONG,
        "(S) excluded due to folder depth");
    row("local file at depth 50", fileAt50, "", x, x, x, SyncAction::UploadFile, todo, "(D)");
    row("remote folder at depth 50", deepDir, x, x, "t=d", x, SyncAction::NoAction,
        SyncAction::WARN_PATH_TOO_LONG, "(S) excluded due to folder depth");
    row("remote file at depth 51", deepFile, x, x, "", x, SyncAction::NoAction, SyncAction::WARN_PATH_TOO_LONG,
        "(S) excluded due to folder depth");
    row("empty local file", doc, "s=0", x, x, x, SyncAction::NoAction, ok, "(S) excluded due to local file size (0)");
    row("empty remote file", doc, x, x, "s=0", x, SyncAction::NoAction, ok,
        "(S) excluded due to remote file size (0)");
    // 2147483648 is 2 to the power of 31, the last size allowed; one byte more is refused. It does
    // not fit a signed 32-bit int, so sizes must stay 64-bit.
    row("largest file", doc, "s=2147483648", x, x, x, SyncAction::UploadFile, todo, "(D)");
    row("file too big", doc, "s=2147483649", x, x, x, SyncAction::NoAction, SyncAction::ERR_FILE_TOO_BIG,
        "(S) excluded due to local file size (2147483649)");
    row("remote file too big", doc, x, x, "s=2147483649", x, SyncAction::NoAction, SyncAction::ERR_FILE_TOO_BIG,
        "(S) excluded due to remote file size (2147483649)");

    // A folder that could not be listed hides nothing: no deletion below it.
    row("below unlisted folder, recorded", "locked/doc.txt", x, "", "", x, SyncAction::NoAction,
        SyncAction::ERR_FILE_NOT_READABLE, "(R)", "locked");
    row("below unlisted folder, new remote", "locked/doc.txt", x, x, "", x, SyncAction::NoAction,
        SyncAction::ERR_FILE_NOT_READABLE, "(R)", "locked");
    // lockedness starts with the same letters as locked but lies beside it. Whole path parts must
    // match, so the deletion goes ahead.
    row("beside unlisted folder", "lockedness/doc.txt", x, "", "", x, SyncAction::DeleteRemoteFile, todo, "(N)",
        "locked");
    row("unknown remote type", doc, x, x, "t=x", x, SyncAction::NoAction, ok, "");
}

void TestPlanner::planPath()
{
    QFETCH(QString, path);
    QFETCH(QString, local);
    QFETCH(QString, last);
    QFETCH(QString, remote);
    QFETCH(QString, content);
    QFETCH(QString, unlisted);
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(QString, note);

    SyncPlanner::StatusMap l, s, r;
    if (local != QLatin1String("-"))
        l.insert(path, object(path, local, Local));
    if (last != QLatin1String("-"))
        s.insert(path, object(path, last, Last));
    if (remote != QLatin1String("-"))
        r.insert(path, object(path, remote, Remote));
    if (content != QLatin1String("-")) {
        const QString file = m_dir->path() + QLatin1Char('/') + path;
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        // Closed, and so flushed, at the end of this block, before the planner reads the file.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }

    SyncPlanner planner(setting());
    planner.setSilentExcludePatterns({QRegularExpression(QStringLiteral("^desktop\\.ini$")),
                                      QRegularExpression(QStringLiteral("^.*conflicted copy.*$"))});
    if (!unlisted.isEmpty())
        planner.setUnlistedLocalFolders({unlisted});

    const SyncAction a = planner.planPath(path, l, s, r);
    QCOMPARE(SyncAction::actionTypeName(a.actionType, true), SyncAction::actionTypeName(type, true));
    QCOMPARE(SyncAction::actionStatusName(a.status, true), SyncAction::actionStatusName(status, true));
    QVERIFY2(a.reason.contains(note), qPrintable(a.reason));
    QCOMPARE(a.getRelativePath(), path);
    QCOMPARE(a.localBaseDir, m_dir->path());
    // An absent side has size -1, which keeps it apart from an empty file with size 0.
    QCOMPARE(a.localSize, local == QLatin1String("-") ? qint64(-1) : l.value(path).getSize());
    // An action that replaces a remote object transfers a new one.
    if (a.replacedObjectId.isEmpty())
        QCOMPARE(a.remoteSize, remote == QLatin1String("-") ? qint64(-1) : r.value(path).getSize());
    else
        QCOMPARE(a.replacedObjectId, r.value(path).getObjectId());
}

void TestPlanner::storesComputedChecksum()
{
    // The checksum computed for the decision is kept for the recorded state.
    const QString path = QStringLiteral("a/doc.txt");
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("a")));
    QFile f(m_dir->path() + QStringLiteral("/a/doc.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    // f lives until the end of the function, so without this the text could still sit in its
    // buffer while the planner computes the checksum.
    f.close();

    SyncPlanner::StatusMap l, s, r;
    l.insert(path, object(path, QString(), Local));
    r.insert(path, object(path, QString(), Remote));
    SyncPlanner planner(setting());
    const SyncAction a = planner.planPath(path, l, s, r);
    QCOMPARE(int(a.actionType), int(SyncAction::UpdateSyncState));
    QCOMPARE(a.localChecksum, sha256("0123456789"));
    // The planner writes the digest into the map it was given, although the record went in without
    // one.
    QCOMPARE(l.value(path).getChecksum(), sha256("0123456789"));
    QCOMPARE(a.name, QStringLiteral("doc.txt"));
    QCOMPARE(a.relativeDir, QStringLiteral("a"));
    QCOMPARE(a.objectId, QStringLiteral("o1"));
}

// Each row has a part that is empty, one dot or two dots. a/../../evil.txt goes down one folder
// and up two, and would end beside the local base folder.
void TestPlanner::unsafeRemotePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::newRow("parent") << "../evil.txt" << "f";
    QTest::newRow("parent inside") << "a/../../evil.txt" << "f";
    QTest::newRow("current") << "./x.txt" << "f";
    QTest::newRow("empty part") << "a//x.txt" << "f";
    QTest::newRow("leading slash") << "/etc/x.txt" << "f";
    QTest::newRow("folder parent") << ".." << "d";
    QTest::newRow("trailing slash") << "a/" << "d";
}

void TestPlanner::unsafeRemotePaths()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    SyncPlanner::StatusMap l, s, r;
    r.insert(path, object(path, QStringLiteral("t=") + type, Remote));
    SyncPlanner planner(setting());
    const SyncAction a = planner.planPath(path, l, s, r);
    QCOMPARE(int(a.actionType), int(SyncAction::NoAction));
    QVERIFY(a.isError());
    QCOMPARE(int(a.status), type == QLatin1String("d") ? int(SyncAction::ERR_FOLDER_BAD_NAME)
                                                        : int(SyncAction::ERR_FILE_BAD_NAME));
    // The same holds for a path recorded earlier that shows up deleted locally.
    SyncPlanner::StatusMap s2;
    s2.insert(path, object(path, QStringLiteral("t=") + type, Last));
    // A record and a remote object without a local side would otherwise lead to (M) or (N), a
    // remote deletion.
    const SyncAction b = planner.planPath(path, l, s2, r);
    QCOMPARE(int(b.actionType), int(SyncAction::NoAction));
}

void TestPlanner::executionOrder_data()
{
    QTest::addColumn<bool>("replacing");
    // A download that replaces a local object waits for the folders' files
    // to go; without one, the sort orders by a rank per type.
    QTest::newRow("downloads that replace a local object") << true;
    QTest::newRow("every type, nothing replaced") << false;
}

// The sort puts actions in their places by swapping list entries: the
// order must be the one the actions' own comparison gives, stable.
void TestPlanner::executionOrder()
{
    QFETCH(bool, replacing);
    QList<SyncAction> actions;
    // 7 and 16 have no common factor, so any 16 indexes in a row give all 16 types: -1, 6, 13, 4
    // and so on.
    for (int i = 0; i < 300; ++i) {
        SyncAction a;
        // Every type from ActionUndefined (-1) to BackupDownloadFile (14).
        a.actionType = SyncAction::ActionType((i * 7) % 16 - 1);
        a.objectType = i % 3 == 0 ? QStringLiteral("d") : QStringLiteral("f");
        // Some paths repeat, so that stability shows.
        a.relativeDir = QStringLiteral("dir%1").arg((i * 13) % 9);
        // Folder names repeat after 9 entries and file names after 17, so entries i and i + 153
        // have the same path.
        a.name = QStringLiteral("n%1").arg((i * 31) % 17);
        a.replaceLocal = replacing && i % 11 == 0 ? SyncAction::TrashLocal : SyncAction::KeepLocal;
        // Carries the original index, which identifies the entry after sorting.
        a.reason = QString::number(i);
        actions.append(a);
    }
    QList<SyncAction> expected = actions;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const SyncAction &a, const SyncAction &b) { return a < b; });
    SyncPlanner::sortForExecution(actions);
    QStringList got, want;
    for (const SyncAction &a : qAsConst(actions))
        got << a.reason;
    for (const SyncAction &a : qAsConst(expected))
        want << a.reason;
    QCOMPARE(got, want);
}

CORVANE_TEST_MAIN(TestPlanner)
#include "tst_planner.moc"
