/*
 * Compares a planned map of remote objects with a fresh one and expects an empty text when the
 * planned step may go ahead, or a reason when it may not. Small builders make file and folder
 * objects and key them by path; the table then sets one shared plan against many present states. A
 * separate test covers the step before that, turning a listing from the service into a map with
 * the plan's keys.
 */
#include "TestMain.h"

#include "sync/RemoteCheck.h"

// The decision made just before a new version or a trash is sent: the
// service must still hold what the plan saw.

Q_DECLARE_METATYPE(FileObjectHash)

namespace {

// The fixed default time makes two calls with the same arguments equal in every field, so a row
// differs from the plan just where it says so. The first of the two dates stays null.
FileObject file(const QString &path, const QString &id, qint64 size, const QString &sum, qint64 secs = 1000)
{
    return FileObject(id, path, size, QDateTime(), QDateTime::fromSecsSinceEpoch(secs, Qt::UTC), QString(),
                      QStringLiteral("f"), sum);
}

// Folders get size 0, no dates and no checksum, which leaves path, id and type to tell them apart.
FileObject folder(const QString &path, const QString &id)
{
    return FileObject(id, path, 0, QDateTime(), QDateTime(), QString(), QStringLiteral("d"), QString());
}

// Keys the objects by their own path, so a path given twice would keep the later object.
FileObjectHash map(const QList<FileObject> &objects)
{
    FileObjectHash m;
    for (const FileObject &o : objects)
        m.insert(o.getPath(), o);
    return m;
}

} // namespace

class TestRemoteCheck : public QObject
{
    Q_OBJECT

private slots:
    void changes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FileObjectHash>("plan");
        QTest::addColumn<FileObjectHash>("now");
        QTest::addColumn<bool>("unchanged");

        const FileObject f = file(QStringLiteral("d/f.txt"), QStringLiteral("F1"), 5, QStringLiteral("sha256:aa"));
        const FileObject d = folder(QStringLiteral("d"), QStringLiteral("D1"));
        // Holds the folder and the file in it, so the same plan serves the rows that check a file
        // and those that check the whole folder.
        const FileObjectHash plan = map({d, f});
        // The present map lacks the folder "d", which does not matter when the path checked is the
        // file.
        QTest::newRow("file as planned") << "d/f.txt" << plan << map({f}) << true;
        QTest::newRow("file: new content, same size")
            << "d/f.txt" << plan << map({file(QStringLiteral("d/f.txt"), QStringLiteral("F1"), 5, QStringLiteral("sha256:bb"))})
            << false;
        QTest::newRow("file: other size")
            << "d/f.txt" << plan << map({file(QStringLiteral("d/f.txt"), QStringLiteral("F1"), 6, QStringLiteral("sha256:aa"))})
            << false;
        // Size, checksum and id agree and the time moves from 1000 to 2000 seconds; that alone
        // counts as a change.
        QTest::newRow("file: only the time")
            << "d/f.txt" << plan
            << map({file(QStringLiteral("d/f.txt"), QStringLiteral("F1"), 5, QStringLiteral("sha256:aa"), 2000)}) << false;
        // Content and time are equal, but the id is F2 instead of F1: the file was replaced, so
        // the planned step would hit a different object.
        QTest::newRow("file: another object under the name")
            << "d/f.txt" << plan << map({file(QStringLiteral("d/f.txt"), QStringLiteral("F2"), 5, QStringLiteral("sha256:aa"))})
            << false;
        QTest::newRow("file gone") << "d/f.txt" << plan << FileObjectHash() << false;
        // The id stays F1, so it is the type that has to give the change away.
        QTest::newRow("file now a folder") << "d/f.txt" << plan << map({folder(QStringLiteral("d/f.txt"), QStringLiteral("F1"))})
                                           << false;
        QTest::newRow("folder as planned") << "d" << plan << map({d, f}) << true;
        // For a folder, planned content that is gone is no obstacle. Content that is new or
        // altered is one, as the next rows show, because it would be lost without the plan having
        // seen it.
        QTest::newRow("folder: content trashed meanwhile") << "d" << plan << map({d}) << true;
        QTest::newRow("folder: a new file inside")
            << "d" << plan
            << map({d, f, file(QStringLiteral("d/new.txt"), QStringLiteral("N1"), 3, QStringLiteral("sha256:cc"))}) << false;
        QTest::newRow("folder: a file inside changed")
            << "d" << plan << map({d, file(QStringLiteral("d/f.txt"), QStringLiteral("F1"), 7, QStringLiteral("sha256:dd"))})
            << false;
        QTest::newRow("folder: a new folder deep inside")
            << "d" << plan << map({d, f, folder(QStringLiteral("d/e"), QStringLiteral("E1"))}) << false;
        QTest::newRow("folder replaced by another") << "d" << plan << map({folder(QStringLiteral("d"), QStringLiteral("D2"))})
                                                    << false;
        // "d2.txt" starts with "d" but does not lie below "d/". A bare prefix test would count it
        // as a new file inside the folder.
        QTest::newRow("a neighbour with the folder's name as prefix does not count")
            << "d" << plan << map({d, f, file(QStringLiteral("d2.txt"), QStringLiteral("X"), 1, QStringLiteral("sha256:ee"))})
            << true;
        // The object exists now, but the plan has nothing to compare it with, so the answer must
        // be a change.
        QTest::newRow("not in the plan") << "x.txt" << plan << map({file(QStringLiteral("x.txt"), QStringLiteral("X"), 1, QString())})
                                         << false;
    }

    void changes()
    {
        QFETCH(QString, path);
        QFETCH(FileObjectHash, plan);
        QFETCH(FileObjectHash, now);
        QFETCH(bool, unchanged);
        // The present map comes before the plan here, the reverse of the column order. Both have
        // the same type, so the compiler would not notice a swap.
        const QString why = RemoteCheck::changes(path, now, plan);
        QVERIFY2(why.isEmpty() == unchanged, qPrintable(why));
    }

    // A listing of the path answers with paths from the safe's root; the
    // map is keyed as the plan's, below the synchronised folder.
    void listingBecomesStatusMap()
    {
        FilesafeObjectsTO_v2 listing;
        FilesafeObjectRecord root;
        root.path = QStringLiteral("Docs");
        root.type = QStringLiteral("d");
        root.objectId = QStringLiteral("R");
        FilesafeObjectRecord inside = root;
        inside.path = QStringLiteral("Docs/caf\u00e9.txt");
        inside.type = QStringLiteral("f");
        inside.objectId = QStringLiteral("A");
        // Same visible name, different characters: the first path has one character for the
        // accented letter, this one a plain e followed by a combining accent.
        FilesafeObjectRecord twin = inside;
        twin.path = QStringLiteral("Docs/cafe\u0301.txt");
        twin.objectId = QStringLiteral("B");
        listing.objects = {root, inside, twin};
        // The folder is given with a leading slash while the listed paths have none; the two forms
        // have to match.
        const FileObjectHash m = RemoteCheck::toStatusMap(listing, QStringLiteral("/Docs"));
        // Three records yield one entry. The listed folder itself gets no key, and the two
        // spellings fall together on the composed form, where the first one listed (A) stays.
        QCOMPARE(m.size(), 1);
        QCOMPARE(m.value(QStringLiteral("caf\u00e9.txt")).getObjectId(), QStringLiteral("A"));
    }
};

CORVANE_TEST_MAIN(TestRemoteCheck)

#include "tst_remotecheck.moc"
