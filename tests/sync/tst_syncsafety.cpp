/*
 * Runs one test function over a table of cases, each a branch of a switch that prepares a common
 * state, brings in the trouble, syncs and checks what that run did or refused to do. The branches
 * share two lists, the versions that must survive and the contents allowed in the desktop trash,
 * and the code after the switch judges every case by them. The helpers build false listings, query
 * the test service, look at directory entries without following links, and read the actions of the
 * last run.
 */
#include "TestMain.h"

#include "SyncHarness.h"

#include <QCryptographicHash>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// Runs where the engine must hold back: an answer of the service that
// contradicts itself or the request, a listing that would empty the folder,
// a link or other special entry in a synchronised file's place, a folder
// that cannot be deleted here. Whatever happens, no version is lost, nothing
// sits in a trash the user did not fill, and once the cause is gone the
// sides agree and one more run does nothing.

namespace {

// The order matters: the end of the test treats the range from LinkToOutside to Device as special
// entries, so a new kind of entry belongs between these two.
enum Case {
    ListingOnlyRoot,
    ListingBelowMissingFolder,
    RootOfOtherSafe,
    CreatedFolderIsAnother,
    TwoPathsOneId,
    ChecksumOfLocalEdit,
    NegativeSize,
    SavedAfterPlan,
    LinkToOutside,
    DanglingLink,
    Fifo,
    Socket,
    Device,
    ReadOnlyMount,
};

QString desktopTrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// Drops the folders, which a tree marks with the content "/". A test file must therefore not
// consist of that single character.
QList<QByteArray> contentsOf(const Tree &tree)
{
    QList<QByteArray> contents;
    for (const auto &entry : tree) {
        if (entry.second != "/")
            contents << entry.second;
    }
    return contents;
}

QList<QByteArray> desktopTrash()
{
    return contentsOf(readTree(desktopTrashFolder() + QStringLiteral("/files"), false));
}

QList<QByteArray> serviceTrash(SyncHarness &h)
{
    return contentsOf(readTree(h.service.dataDir() + QStringLiteral("/.trash"), false));
}

QString sha256Of(const QByteArray &content)
{
    return QStringLiteral("sha256:") + QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// An empty path asks for the root folder. The path goes into the query as it is, so it must not
// contain characters that need escaping. Without an object_id in the answer the result is an empty
// string.
QString objectIdOf(SyncHarness &h, const QString &path)
{
    return h.service
        .control(QStringLiteral("/__control/object-id?safe_id=%1&path=%2").arg(h.safeId, path), QJsonObject(), false)
        .value(QStringLiteral("object_id"))
        .toString();
}

// Takes the fault by value, so adding "times" leaves the caller's object alone. One use is enough
// for the run under test and keeps the later runs clean. False means that the service gave no id
// for the fault.
bool addFault(SyncHarness &h, QJsonObject fault)
{
    fault.insert(QStringLiteral("times"), 1);
    // The request log then holds the run with the fault alone.
    h.service.control(QStringLiteral("/__control/requests/clear"));
    return !h.service.control(QStringLiteral("/__control/fault"), fault).value(QStringLiteral("id")).isUndefined();
}

// The same envelope a successful answer has: status 0, with the objects under data.
QJsonObject listingOf(const QJsonArray &objects)
{
    return QJsonObject{{"status", 0}, {"data", QJsonObject{{"filesafe_objects", objects}}}};
}

// Size and checksum are computed from the content, so a row is sound by itself and the
// contradiction lies only in the listing as a whole. A folder gets size 0 and an empty checksum.
QJsonObject row(const QString &id, const QString &path, const QString &type, const QByteArray &content = QByteArray())
{
    return QJsonObject{{"object_id", id},
                       {"path", path},
                       {"size", content.size()},
                       {"mtime", "2024-03-05 10:00:00"},
                       {"access", "rcud"},
                       {"type", type},
                       {"checksum", type == QLatin1String("f") ? sha256Of(content) : QString()}};
}

// Sets access and modification time to the same value with full nanoseconds, and on a link itself
// rather than on its target.
bool setMtimeNs(const QString &path, const struct timespec &when)
{
    struct timespec times[2] = {when, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

struct timespec mtimeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// Moves the time stamp by whole seconds, so that an edit differs from the recorded time however
// quickly the writes follow each other.
bool shiftMtime(const QString &path, int seconds)
{
    struct timespec when = mtimeOf(path);
    when.tv_sec += seconds;
    return setMtimeNs(path, when);
}

// Uses lstat, so a link is reported as a link and not as what it points to. -1 stands for no entry
// at all.
int fileTypeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & S_IFMT) : -1;
}

// Whether the run stored the safe's marker, so that the next run would not
// list.
bool markerStored(SyncHarness &h)
{
    // An empty marker counts as not stored, even if the safe's last event were empty as well and
    // the two compared equal.
    const QString marker = h.syncSettingsDao->get(h.settingId).syncedLastEvent();
    return !marker.isEmpty() && marker == h.fileSafeDao->get(h.safeId).lastEvent;
}

// Requests that change either side or move data.
int changingRequests(SyncHarness &h)
{
    int count = 0;
    // Listing is left out, since a run may look at the service without changing anything.
    for (const char *endpoint : {"upload", "newVersion", "download", "trashFile", "trashFolder", "createFolder"})
        count += requestsTo(h, QLatin1String(endpoint));
    return count;
}

QString actionsOf(const SyncHarness &h)
{
    QStringList lines;
    for (const SyncAction &a : h.lastExecuted)
        lines << QStringLiteral("%1 %2:%3").arg(a.getRelativePath(), a.getActionTypeName(true)).arg(int(a.status));
    return lines.join(QStringLiteral("; "));
}

// Returns the first action for the path. Without one the result is a default SyncAction, so
// callers should compare it with a definite status or type.
SyncAction executedFor(const SyncHarness &h, const QString &path)
{
    for (const SyncAction &a : h.lastExecuted) {
        if (a.getRelativePath() == path)
            return a;
    }
    return SyncAction();
}

// One such action means that the run turned down the listing as a whole and not just one of its
// objects.
bool refusedListing(const SyncHarness &h)
{
    for (const SyncAction &a : h.lastExecuted) {
        if (a.status == SyncAction::ERR_GET_FILESFE_OBJECTS)
            return true;
    }
    return false;
}

// The local folder mounted read-only over itself while it lives.
class ReadOnlyBind
{
public:
    // Needs two mounts: Linux ignores the read-only flag while creating a bind mount, so it takes
    // a remount to apply it. Without the privilege the object stays unbound, and the caller has to
    // ask isReadOnly().
    explicit ReadOnlyBind(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_bound = true;
        m_readOnly = ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyBind() { release(); }
    bool isReadOnly() const { return m_readOnly; }
    // May be called early and runs again in the destructor; the cleared flags keep the second call
    // from unmounting anything. MNT_DETACH works even while something still holds the folder open.
    void release()
    {
        if (m_bound)
            ::umount2(m_folder.constData(), MNT_DETACH);
        m_bound = m_readOnly = false;
    }

private:
    QByteArray m_folder;
    // Kept apart from m_readOnly, because a bind whose remount failed still has to be unmounted.
    bool m_bound = false;
    bool m_readOnly = false;
};

} // namespace

class TestSyncSafety : public QObject
{
    Q_OBJECT

private slots:
    void holdsBack_data();
    void holdsBack();
};

void TestSyncSafety::holdsBack_data()
{
    // The column is a plain int, which spares the enum a registration as a meta type.
    QTest::addColumn<int>("kind");
    QTest::newRow("listing with only the root folder") << int(ListingOnlyRoot);
    QTest::newRow("listing with every object below a missing folder") << int(ListingBelowMissingFolder);
    QTest::newRow("listing with another safe's root folder") << int(RootOfOtherSafe);
    QTest::newRow("folder creation answered with another folder") << int(CreatedFolderIsAnother);
    QTest::newRow("listing with two paths of one object") << int(TwoPathsOneId);
    QTest::newRow("listing with the local edit's checksum for a remote edit") << int(ChecksumOfLocalEdit);
    QTest::newRow("listing with a negative size") << int(NegativeSize);
    QTest::newRow("file saved after the plan at the same size and time") << int(SavedAfterPlan);
    QTest::newRow("link to a file outside in a file's place") << int(LinkToOutside);
    QTest::newRow("dangling link in a file's place") << int(DanglingLink);
    QTest::newRow("pipe in a file's place") << int(Fifo);
    QTest::newRow("socket in a file's place") << int(Socket);
    QTest::newRow("device in a file's place") << int(Device);
    QTest::newRow("folder deleted remotely on a read-only mount") << int(ReadOnlyMount);
}

void TestSyncSafety::holdsBack()
{
    QFETCH(int, kind);
    // The final check reads the whole desktop trash, so whatever an earlier row left there would
    // make this one fail.
    QDir(desktopTrashFolder()).removeRecursively();
    START(h);
    // Every version a user made, which must still exist somewhere at the end.
    QList<QByteArray> versions;
    // What may end up in the desktop trash: deletions made on the other side.
    QList<QByteArray> allowedInTrash;
    // Declared after the harness and so destroyed before it: on an early return the folder is
    // writable again before the harness goes away.
    std::unique_ptr<ReadOnlyBind> mount;

    // Creates the common starting state. False means that a file could not be written, the run did
    // not finish, or the sides differ, and in each case the rest of the row would prove nothing.
    const auto synced = [&h](const Tree &files) {
        for (const auto &entry : files) {
            if (!writeFile(h.local(entry.first), entry.second))
                return false;
        }
        return h.sync() && describeTree(h.localTree()) == describeTree(h.remoteTree());
    };

    switch (kind) {
    case ListingOnlyRoot:
    case ListingBelowMissingFolder: {
        versions = {"alpha", "beta"};
        QVERIFY(synced({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
        QVERIFY(writeFile(h.remote(QStringLiteral("r.txt")), "remote new")); // so that the next run lists
        versions << "remote new";
        // The root row carries the true id, so only the missing objects make this listing
        // suspicious.
        QJsonArray objects{row(objectIdOf(h, QString()), QString(), QStringLiteral("d"))};
        if (kind == ListingBelowMissingFolder) {
            // Both contents return under new paths, but ghost has no row of its own, so the
            // objects hang in the air and must not count as a move.
            objects.append(row(QStringLiteral("g1"), QStringLiteral("ghost/a.txt"), QStringLiteral("f"), "alpha"));
            objects.append(row(QStringLiteral("g2"), QStringLiteral("ghost/sub/b.txt"), QStringLiteral("f"), "beta"));
        }
        QVERIFY(addFault(h, {{"endpoint", "listing"}, {"envelope", listingOf(objects)}}));
        // Two files are gone from the listing, so at least 2 deletions have to be asked about.
        QVERIFY(h.sync());
        // The same question as for remote deletions; declined, nothing moves.
        QVERIFY2(h.promptedDeletes >= 2, qPrintable(actionsOf(h)));
        QCOMPARE(fileContent(h.local(QStringLiteral("a.txt"))), QByteArray("alpha"));
        QCOMPARE(fileContent(h.local(QStringLiteral("sub/b.txt"))), QByteArray("beta"));
        QVERIFY(!QFile::exists(h.local(QStringLiteral("ghost"))));
        break;
    }
    case RootOfOtherSafe: {
        versions = {"kept", "fresh local"};
        QVERIFY(synced({{"kept.txt", "kept"}}));
        const QString rootId = h.syncSettingsDao->get(h.settingId).rootFolderId();
        h.service.control(QStringLiteral("/__control/safe"),
                          {{"safe_id", "team-x"}, {"safe_type", "TEAM"}, {"safe_name", "Team"},
                           {"members", QJsonArray{"alice"}}});
        // Makes the client learn of the second safe, so that the foreign root id belongs to a safe
        // it knows.
        QVERIFY(h.refreshSafes());
        QVERIFY(writeFile(h.local(QStringLiteral("new.txt")), "fresh local"));
        QVERIFY(writeFile(h.remote(QStringLiteral("r.txt")), "remote new"));
        versions << "remote new";
        // Puts the other safe's id on the row with the empty path, which is the root. A run that
        // followed it would carry new.txt into the wrong safe.
        QVERIFY(addFault(h, {{"endpoint", "listing"}, {"bend", QJsonObject{{"path", ""}, {"rootIdOf", "team-x"}}}}));
        QVERIFY(h.sync());
        QVERIFY2(refusedListing(h), qPrintable(actionsOf(h)));
        // The stored id has to survive too, or later runs would still work in the other safe after
        // the false answer is gone.
        QCOMPARE(h.syncSettingsDao->get(h.settingId).rootFolderId(), rootId);
        QVERIFY(!markerStored(h));
        QCOMPARE(describeTree(readTree(h.service.dataDir() + QStringLiteral("/team-x"))), QString());
        QCOMPARE(requestsTo(h, QStringLiteral("upload")), 0);
        break;
    }
    case CreatedFolderIsAnother: {
        versions = {"d one", "n one"};
        QVERIFY(synced({{"D/d1.txt", "d one"}}));
        QVERIFY(writeFile(h.local(QStringLiteral("N/n1.txt")), "n one"));
        // The request for N is answered with the existing folder D. If that were believed, N would
        // be recorded under D's identity and n1.txt would be uploaded into D.
        QVERIFY(addFault(h, {{"endpoint", "createFolder"}, {"bend", QJsonObject{{"answerWith", "D"}}}}));
        QVERIFY(h.sync());
        QCOMPARE(int(executedFor(h, QStringLiteral("N")).status), int(SyncAction::ERR_REMOTE_DIR_CREATE));
        QVERIFY(!h.recorded().contains(QStringLiteral("N")));
        QVERIFY(!h.recorded().contains(QStringLiteral("D/n1.txt")));
        QVERIFY(!QFile::exists(h.remote(QStringLiteral("D/n1.txt"))));
        QCOMPARE(fileContent(h.local(QStringLiteral("N/n1.txt"))), QByteArray("n one"));
        QVERIFY(!markerStored(h));
        break;
    }
    case TwoPathsOneId: {
        versions = {"berry", "apple, second"};
        QVERIFY(synced({{"a.txt", "apple"}, {"b.txt", "berry"}}));
        QVERIFY(writeFile(h.remote(QStringLiteral("a.txt")), "apple, second"));
        // b.txt is listed with the id of a.txt. Fetching by that id would overwrite b.txt with the
        // bytes of the other file.
        QVERIFY(addFault(h, {{"endpoint", "listing"}, {"bend", QJsonObject{{"path", "b.txt"}, {"idOf", "a.txt"}}}}));
        QVERIFY(h.sync());
        QVERIFY2(refusedListing(h), qPrintable(actionsOf(h)));
        // Even the genuine edit of a.txt has to wait, because a listing that contradicts itself is
        // refused entirely.
        QCOMPARE(requestsTo(h, QStringLiteral("download")), 0);
        QCOMPARE(fileContent(h.local(QStringLiteral("b.txt"))), QByteArray("berry"));
        QVERIFY(!markerStored(h));
        break;
    }
    case ChecksumOfLocalEdit: {
        // Both sides edit at the same size; the listing says the service
        // holds the local edit, then tells the truth.
        versions = {"version-L", "version-R"};
        QVERIFY(synced({{"f.txt", "version-0"}}));
        QVERIFY(writeFile(h.local(QStringLiteral("f.txt")), "version-L"));
        // All three versions have 9 bytes, so only time stamps and checksums can reveal the edits.
        // The shifts of 10 and 20 seconds make both sides differ from the record and from each
        // other.
        QVERIFY(shiftMtime(h.local(QStringLiteral("f.txt")), 10));
        QVERIFY(writeFile(h.remote(QStringLiteral("f.txt")), "version-R"));
        QVERIFY(shiftMtime(h.remote(QStringLiteral("f.txt")), 20));
        QVERIFY(addFault(h, {{"endpoint", "listing"},
                             {"bend", QJsonObject{{"path", "f.txt"}, {"checksum", sha256Of("version-L")}}}}));
        QVERIFY(h.sync());
        // The false checksum makes the sides look equal. The run may accept that, but must not
        // lock in a state that later hides or overwrites version-R.
        QCOMPARE(fileContent(h.local(QStringLiteral("f.txt"))), QByteArray("version-L"));
        // The truth arrives with the safe's next change.
        QVERIFY(writeFile(h.remote(QStringLiteral("next.txt")), "next"));
        versions << "next";
        break;
    }
    case NegativeSize: {
        versions = {"gamma, edited"};
        QVERIFY(synced({{"g.txt", "gamma"}}));
        QVERIFY(writeFile(h.remote(QStringLiteral("g.txt")), "gamma, edited"));
        // Only the size is bent. A negative value cannot describe any file, so the listing is
        // refused instead of the size being used.
        QVERIFY(addFault(h, {{"endpoint", "listing"}, {"bend", QJsonObject{{"path", "g.txt"}, {"size", -1}}}}));
        QVERIFY(h.sync());
        QVERIFY2(refusedListing(h), qPrintable(actionsOf(h)));
        QVERIFY(!markerStored(h));
        QCOMPARE(fileContent(h.local(QStringLiteral("g.txt"))), QByteArray("gamma"));
        break;
    }
    case SavedAfterPlan: {
        // The user saves other bytes of the same size between the plan and
        // the download, and the time stamp comes out as recorded.
        versions = {"abcdefghij", "remote edit, longer"};
        QVERIFY(synced({{"h.txt", "0123456789"}}));
        const QString path = h.local(QStringLiteral("h.txt"));
        // Taken with nanoseconds, so that the later save can carry exactly the recorded stamp.
        const struct timespec recorded = mtimeOf(path);
        QVERIFY(writeFile(h.remote(QStringLiteral("h.txt")), "remote edit, longer"));
        bool saved = false;
        // Ends with this case: the later runs of the row must not reach its locals.
        QObject scope;
        // The end of planning is the moment between decision and download. The saved flag lets the
        // write happen once, although progress is reported repeatedly.
        QObject::connect(h.scheduler.get(), &MultiSyncher::syncProgress, &scope,
                         [&](bool, ProgressInfo pi) {
                             if (saved || pi.activity != ProgressInfo::Activity_BuildSyncActions_Finished)
                                 return;
                             saved = writeFile(path, "abcdefghij") && setMtimeNs(path, recorded);
                         });
        QVERIFY(h.sync());
        QVERIFY(saved);
        // The plan knew only of the remote edit. Size (10 bytes) and time match the record, so
        // neither reveals the save, yet the download may not replace those bytes without keeping
        // them in a copy.
        QCOMPARE(fileContent(path), QByteArray("remote edit, longer"));
        QCOMPARE(conflictedCopies(h.localRoot).size(), 1);
        QCOMPARE(fileContent(h.local(conflictedCopies(h.localRoot).first())), QByteArray("abcdefghij"));
        break;
    }
    case LinkToOutside:
    case DanglingLink:
    case Fifo:
    case Socket:
    case Device: {
        versions = {"special"};
        QVERIFY(synced({{"f.txt", "special"}, {"other.txt", "other"}}));
        const QString path = h.local(QStringLiteral("f.txt"));
        const QByteArray native = QFile::encodeName(path);
        const QString outside = h.folder() + QStringLiteral("/outside.txt");
        int type = S_IFLNK;
        // Moved and not deleted: the link needs a target, and the content "special" is looked for
        // in this file at the end.
        QVERIFY(QFile::rename(path, outside));
        if (kind == LinkToOutside) {
            QVERIFY(QFile::link(outside, path));
        } else if (kind == DanglingLink) {
            QVERIFY(QFile::link(h.folder() + QStringLiteral("/nowhere.txt"), path));
        } else if (kind == Fifo) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
            type = S_IFIFO;
        } else if (kind == Socket) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            struct sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // sun_path is a short fixed array. A longer path would be cut off and the socket would
            // appear under another name.
            QVERIFY(size_t(native.size()) < sizeof(address.sun_path));
            ::strncpy(address.sun_path, native.constData(), sizeof(address.sun_path) - 1);
            // Binding creates the entry, which stays after the descriptor is closed. The result is
            // checked only after closing, so that a failure leaves no descriptor open.
            const int bound = ::bind(fd, reinterpret_cast<const struct sockaddr *>(&address), sizeof(address));
            ::close(fd);
            QCOMPARE(bound, 0);
            type = S_IFSOCK;
        } else {
            if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("no permission to make a device node");
            type = S_IFCHR;
        }
        // Two runs (with and without a listing): held back and reported
        // each time, never deleted on the service, never downloaded beside.
        for (int run = 0; run < 2; ++run) {
            h.service.control(QStringLiteral("/__control/requests/clear"));
            // The remote edit forces a listing in the second run and shows that ordinary files
            // still sync beside the entry that is held back.
            if (run == 1)
                QVERIFY(writeFile(h.remote(QStringLiteral("other.txt")), "other, edited"));
            QVERIFY(h.sync());
            QCOMPARE(int(executedFor(h, QStringLiteral("f.txt")).status), int(SyncAction::ERR_FILE_NOT_READABLE));
            QCOMPARE(fileContent(h.remote(QStringLiteral("f.txt"))), QByteArray("special"));
            // The entry must still be of the same type, so the run has neither replaced nor
            // removed it.
            QCOMPARE(fileTypeOf(path), type);
            QVERIFY2(conflictedCopies(h.localRoot).isEmpty(), qPrintable(conflictedCopies(h.localRoot).join(',')));
            QCOMPARE(requestsTo(h, QStringLiteral("trashFile")), 0);
        }
        versions << "other, edited";
        QCOMPARE(fileContent(h.local(QStringLiteral("other.txt"))), QByteArray("other, edited"));
        break;
    }
    case ReadOnlyMount: {
        versions = {"stays"};
        QVERIFY(synced({{"F/a.txt", "in folder"}, {"x.txt", "stays"}}));
        // The content of the deleted folder is not among the versions to keep, but it may turn up
        // in the trash once the deletion succeeds here.
        allowedInTrash = {"in folder"};
        QVERIFY(QDir(h.remote(QStringLiteral("F"))).removeRecursively()); // deleted on the other device
        mount.reset(new ReadOnlyBind(h.localRoot));
        if (!mount->isReadOnly())
            QSKIP("no permission to mount the folder read-only");
        // Refused by the disk: reported, tried again next run, and the
        // folder is never created on the service again.
        for (int run = 0; run < 2; ++run) {
            h.service.control(QStringLiteral("/__control/requests/clear"));
            QVERIFY(h.sync());
            const SyncAction folder = executedFor(h, QStringLiteral("F"));
            QCOMPARE(int(folder.actionType), int(SyncAction::DeleteLocalDir));
            QVERIFY2(folder.isError(), qPrintable(actionsOf(h)));
            // The record must outlive the failed deletion. Without it F would look like a new
            // local folder, and the next run would create it on the service again.
            QVERIFY(h.recorded().contains(QStringLiteral("F")));
            QVERIFY(!QFile::exists(h.remote(QStringLiteral("F"))));
            QCOMPARE(requestsTo(h, QStringLiteral("createFolder")), 0);
            QCOMPARE(requestsTo(h, QStringLiteral("upload")), 0);
        }
        // Lifted before the shared checks, whose runs now have to carry out the postponed
        // deletion.
        mount->release();
        break;
    }
    default:
        QFAIL("unknown case");
    }
    if (QTest::currentTestFailed())
        return;

    // The cause is gone (the switches served once): the sides agree.
    QVERIFY(h.sync());
    QVERIFY(h.sync());
    // A special entry stays in place, so the local tree cannot match the service and the
    // comparison is left out.
    const bool special = kind >= LinkToOutside && kind <= Device;
    if (!special)
        COMPARE_SIDES(h);

    // One more run does nothing (a special entry is only reported again).
    h.service.control(QStringLiteral("/__control/requests/clear"));
    // The counter still holds the questions of the earlier runs and would spoil the check below.
    h.promptedDeletes = 0;
    QVERIFY(h.sync());
    QCOMPARE(changingRequests(h), 0);
    QCOMPARE(h.promptedDeletes, 0);
    for (const SyncAction &a : qAsConst(h.lastExecuted))
        QVERIFY2(special && a.getRelativePath() == QLatin1String("f.txt"), qPrintable(actionsOf(h)));

    // No version lost; no trash holds what the user did not delete.
    const QList<QByteArray> present = contentsOf(h.localTree()) + contentsOf(h.remoteTree())
                                      + (special ? QList<QByteArray>{fileContent(h.folder() + QStringLiteral("/outside.txt"))}
                                                 : QList<QByteArray>());
    // Searched by content in both trees, whatever the file name, so a conflicted copy counts as
    // preserved. For the special entries the file moved outside counts too.
    for (const QByteArray &version : qAsConst(versions))
        QVERIFY2(present.contains(version), version.constData());
    for (const QByteArray &trashed : desktopTrash())
        QVERIFY2(allowedInTrash.contains(trashed), trashed.constData());
    // Empty even for the read-only case, as there the folder was removed directly from the
    // service's storage and not through a request.
    QVERIFY2(serviceTrash(h).isEmpty(), serviceTrash(h).value(0).constData());
}

CORVANE_TEST_MAIN(TestSyncSafety)
#include "tst_syncsafety.moc"
