/*
 * Checks which folder listings and folder-creation answers ServiceAnswerCheck turns down, using
 * answers built in memory by the small helpers and passed straight to the check. Qt Test runs each
 * _data slot first, then calls the slot of the same name once for every row. Both checks report
 * through a string: an empty result accepts the answer, and any text is the reason for refusing
 * it.
 */
#include "TestMain.h"

#include "sync/ServiceAnswerCheck.h"

#include <QtTest>

// Which answers of the service the engine refuses before acting on them.

Q_DECLARE_METATYPE(QList<FilesafeObjectRecord>)

namespace {

// Time and access rights are the same in each record, so rows differ just in id, path, type and
// size.
FilesafeObjectRecord record(const QString &id, const QString &path, const QString &type, qint64 size = 0)
{
    FilesafeObjectRecord r;
    r.objectId = id;
    r.path = path;
    r.type = type;
    r.size = size;
    r.mtime = QStringLiteral("2024-03-05 10:00:00");
    r.access = QStringLiteral("rcud");
    return r;
}

FilesafeTO_v2 safe(const QString &id, const QString &rootId)
{
    FilesafeTO_v2 s;
    s.safeId = id;
    s.safeName = id;
    s.rootFolderId = rootId;
    return s;
}

FilesafeObjectsTO_v2 objectsOf(const QList<FilesafeObjectRecord> &records)
{
    FilesafeObjectsTO_v2 objects;
    objects.objects = records;
    return objects;
}

} // namespace

class TestServiceAnswerCheck : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void createdFolder_data();
    void createdFolder();
};

void TestServiceAnswerCheck::listing_data()
{
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<QList<FilesafeObjectRecord>>("records");
    QTest::addColumn<bool>("refused");
    const auto root = record(QStringLiteral("root-own"), QString(), QStringLiteral("d"));
    const auto docs = record(QStringLiteral("docs"), QStringLiteral("Docs"), QStringLiteral("d"));
    const auto a = record(QStringLiteral("a"), QStringLiteral("a.txt"), QStringLiteral("f"), 5);
    QTest::newRow("sound") << "/" << QList<FilesafeObjectRecord>{root, a} << false;
    QTest::newRow("empty file") << "/" << QList<FilesafeObjectRecord>{root, record("e", "e.txt", "f", 0)} << false;
    // Zero is a valid size, as the row above shows, so the limit lies between 0 and -1.
    QTest::newRow("negative size") << "/" << QList<FilesafeObjectRecord>{root, record("n", "n.txt", "f", -1)} << true;
    // Id a names both a.txt and b.txt here, which is refused. The next row repeats the id with the
    // same path and passes.
    QTest::newRow("two paths, one id") << "/" << QList<FilesafeObjectRecord>{root, a, record("a", "b.txt", "f", 5)}
                                       << true;
    QTest::newRow("one path listed twice") << "/" << QList<FilesafeObjectRecord>{root, a, a} << false;
    // Empty ids do not count as one shared id, so x.txt and y.txt are no clash.
    QTest::newRow("objects without id") << "/"
                                        << QList<FilesafeObjectRecord>{root, record("", "x.txt", "f", 1),
                                                                       record("", "y.txt", "f", 1)}
                                        << false;
    QTest::newRow("root of another safe") << "/"
                                          << QList<FilesafeObjectRecord>{record("root-team", "", "d"), a} << true;
    // What counts is the entry for the listed folder itself: Docs carries root-team, the root of
    // the other safe. In the last row the same id sits on T, a child of the listed folder, and is
    // accepted.
    QTest::newRow("subfolder with another safe's root id")
        << "/Docs" << QList<FilesafeObjectRecord>{record("root-team", "Docs", "d"), a} << true;
    QTest::newRow("subfolder as root") << "/Docs" << QList<FilesafeObjectRecord>{docs, a} << false;
    QTest::newRow("another safe's root id below the root")
        << "/" << QList<FilesafeObjectRecord>{root, record("root-team", "T", "d")} << false;
}

void TestServiceAnswerCheck::listing()
{
    QFETCH(QString, remoteDir);
    QFETCH(QList<FilesafeObjectRecord>, records);
    QFETCH(bool, refused);
    const FilesafeTO_v2 own = safe(QStringLiteral("private"), QStringLiteral("root-own"));
    // The safe fresh has an empty root folder id; the accepted rows show that such a safe in the
    // list causes no refusal.
    const QList<FilesafeTO_v2> safes{own, safe(QStringLiteral("team"), QStringLiteral("root-team")),
                                     safe(QStringLiteral("fresh"), QString())};
    const QString why = ServiceAnswerCheck::listing(objectsOf(records), remoteDir, own, safes);
    // The two sides must differ: an accepted row needs an empty reason, a refused one needs text.
    // An unexpected refusal prints its reason.
    QVERIFY2(why.isEmpty() != refused, qPrintable(why));
}

void TestServiceAnswerCheck::createdFolder_data()
{
    QTest::addColumn<QString>("remotePath");
    QTest::addColumn<QList<FilesafeObjectRecord>>("records");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the new folder") << "N" << QList<FilesafeObjectRecord>{record("n", "N", "d")} << false;
    QTest::newRow("below a remote folder") << "Docs/N" << QList<FilesafeObjectRecord>{record("n", "Docs/N", "d")}
                                           << false;
    // The requested path has no leading slash, the answered one does; they still count as the same
    // folder.
    QTest::newRow("leading slash") << "Docs/N" << QList<FilesafeObjectRecord>{record("n", "/Docs/N", "d")} << false;
    // Both names read as Café, one with U+00E9 and one with e plus U+0301. Comparing the raw
    // strings would refuse a folder that was created correctly.
    QTest::newRow("decomposed name") << QString::fromUtf8("Caf\xc3\xa9")
                                     << QList<FilesafeObjectRecord>{record("n", QString::fromUtf8("Cafe\xcc\x81"), "d")}
                                     << false;
    QTest::newRow("another folder") << "N" << QList<FilesafeObjectRecord>{record("d", "D", "d")} << true;
    QTest::newRow("a file") << "N" << QList<FilesafeObjectRecord>{record("n", "N", "f")} << true;
    QTest::newRow("no id") << "N" << QList<FilesafeObjectRecord>{record("", "N", "d")} << true;
    QTest::newRow("nothing") << "N" << QList<FilesafeObjectRecord>{} << true;
    // The first object is the requested folder, yet the second one makes the whole answer refused.
    QTest::newRow("two objects") << "N" << QList<FilesafeObjectRecord>{record("n", "N", "d"), record("d", "D", "d")}
                                 << true;
}

void TestServiceAnswerCheck::createdFolder()
{
    QFETCH(QString, remotePath);
    QFETCH(QList<FilesafeObjectRecord>, records);
    QFETCH(bool, refused);
    const QString why = ServiceAnswerCheck::createdFolder(objectsOf(records), remotePath);
    QVERIFY2(why.isEmpty() != refused, qPrintable(why));
}

CORVANE_TEST_MAIN(TestServiceAnswerCheck)
#include "tst_serviceanswercheck.moc"
