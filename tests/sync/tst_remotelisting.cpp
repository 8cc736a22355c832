/*
 * Checks how JSON answers from the service become object listings and safe lists, and what can be
 * asked of them afterwards. The helpers build complete records, so that a test can vary one detail
 * and leave the rest valid. Loading reports failure through its return value and an error text,
 * and a failed load must leave the earlier content in place. The later tests work on loaded or
 * hand-made records: relations between paths, names, item models for a tree and a table, and the
 * order of safes.
 */
#include "TestMain.h"

#include "database/FilesafesTO_v2.h"
#include "sync/FilesafeObjectsTO_v2.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardItemModel>

namespace {

// Text that does not parse, or is not an object, ends up as an empty object without a message, so
// a typo in a test string shows up as a failed load.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Holds the seven keys a record needs. The size 3 is read back in the table part of folderTree().
QJsonObject record(const QString &id, const QString &path, const QString &type)
{
    return QJsonObject{{QStringLiteral("object_id"), id}, {QStringLiteral("path"), path},
                       {QStringLiteral("size"), 3},       {QStringLiteral("mtime"), QStringLiteral("2019-03-01 12:30:00")},
                       {QStringLiteral("access"), QStringLiteral("rcud")},
                       {QStringLiteral("type"), type},    {QStringLiteral("checksum"), QStringLiteral("sha256:00")}};
}

QJsonObject listing(const QList<QJsonObject> &records)
{
    QJsonArray array;
    for (const QJsonObject &r : records)
        array.append(r);
    return QJsonObject{{QStringLiteral("filesafe_objects"), array}};
}

// Holds the full set of keys, so that taking out a single one is enough to make the load fail.
QJsonObject safe(const QString &id, const QString &type, const QString &name, const QString &access)
{
    return QJsonObject{{QStringLiteral("safe_id"), id},          {QStringLiteral("safe_type"), type},
                       {QStringLiteral("safe_name"), name},      {QStringLiteral("access"), access},
                       {QStringLiteral("storage_quota"), 100},   {QStringLiteral("storage_used"), 1},
                       {QStringLiteral("expiry_date"), QString()}, {QStringLiteral("has_trash"), false},
                       {QStringLiteral("root_folder_id"), QStringLiteral("R")}, {QStringLiteral("role_type"), 1},
                       {QStringLiteral("last_event"), QStringLiteral("E")}, {QStringLiteral("last_mod"), QString()}};
}

} // namespace

class TestRemoteListing : public QObject
{
    Q_OBJECT
private slots:
    void recordReadsAllKeys()
    {
        FilesafeObjectRecord r;
        // The size 12.9 is cut to 12, and the unknown key "x" is ignored, so further keys in an
        // answer do no harm.
        QVERIFY(r.fromJson(json("{\"object_id\":\"O1\",\"path\":\"/A/b.txt\",\"size\":12.9,\"mtime\":\"2019-03-01 "
                                "12:30:00+0100\",\"access\":\"r\",\"type\":\"f\",\"checksum\":\"sha256:ff\",\"x\":1}")));
        QCOMPARE(r.size, qint64(12));
        QVERIFY(r.errorString().isEmpty());
        QCOMPARE(r.toString(), QStringLiteral("{objectId:'O1',path:'/A/b.txt',size:'12',mtime:'2019-03-01 12:30:00+0100',"
                                              "access:'r',type:'f',checksum:'sha256:ff'}"));
        const FileObject o = r.toFileObject();
        QCOMPARE(o.getObjectId(), QStringLiteral("O1"));
        QCOMPARE(o.getPath(), QStringLiteral("/A/b.txt"));
        QCOMPARE(o.getAccess(), QStringLiteral("r"));
        QCOMPARE(o.getChecksum(), QStringLiteral("sha256:ff"));
        // A listing tells just the time on the service, so the local time has to stay null and not
        // repeat the remote one.
        QVERIFY(o.getLocalMtime().isNull());
        // The offset written in the text is kept: +0100 is 3600 seconds, and the time of day still
        // reads 12:30 and not 11:30 in UTC.
        QCOMPARE(o.getRemoteMtime().offsetFromUtc(), 3600);
        QCOMPARE(o.getRemoteMtime().time(), QTime(12, 30));
    }

    void listErrors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        // An empty object has its own message; it is not reported as a missing key.
        QTest::newRow("empty object") << QByteArray("{}") << "json object is empty";
        QTest::newRow("not an array") << QByteArray("{\"filesafe_objects\":{}}")
                                      << "json object: key 'filesafe_objects': value is not a json array";
        QTest::newRow("element not an object") << QByteArray("{\"filesafe_objects\":[3]}")
                                               << "json value: is not a json object";
        QTest::newRow("missing checksum")
            << QByteArray("{\"filesafe_objects\":[{\"object_id\":\"O\",\"path\":\"p\",\"size\":1,\"mtime\":\"\","
                          "\"access\":\"\",\"type\":\"f\"}]}")
            << "json object: missing key: 'checksum'";
        // The type is checked strictly: "12" in quotes is refused and not converted to a number.
        QTest::newRow("size as text")
            << QByteArray("{\"filesafe_objects\":[{\"object_id\":\"O\",\"path\":\"p\",\"size\":\"12\",\"mtime\":\"\","
                          "\"access\":\"\",\"type\":\"f\",\"checksum\":\"\"}]}")
            << "json object: key 'size': value is not a number";
        QTest::newRow("path as number")
            << QByteArray("{\"filesafe_objects\":[{\"object_id\":\"O\",\"path\":1,\"size\":1,\"mtime\":\"\","
                          "\"access\":\"\",\"type\":\"f\",\"checksum\":\"\"}]}")
            << "json object: key 'path': value is not a string";
    }

    void listErrors()
    {
        QFETCH(QByteArray, data);
        FilesafeObjectsTO_v2 list;
        // Loads one good record first, so that the failing load has something it could wrongly
        // overwrite.
        QVERIFY(list.fromJson(listing({record(QStringLiteral("O1"), QStringLiteral("/keep"), QStringLiteral("f"))})));
        QVERIFY(!list.fromJson(QJsonDocument::fromJson(data).object()));
        QTEST(list.errorString(), "error");
        // The earlier list stays.
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.objects.first().path, QStringLiteral("/keep"));

        // An empty array is a valid answer and does replace the old list, unlike the empty object
        // among the error rows.
        QVERIFY(list.fromJson(json("{\"filesafe_objects\":[]}")));
        QCOMPARE(list.size(), 0);
    }

    void pathTests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("child");
        QTest::addColumn<bool>("within");
        // "child" means the object lies directly in the folder, "within" that it is the folder
        // itself or lies at some depth below it. Slashes at either end of the folder make no
        // difference.
        QTest::newRow("direct child") << "/A/B/c.txt" << "A/B" << true << true;
        QTest::newRow("child, slashes") << "/A/B/c.txt" << "/A/B/" << true << true;
        QTest::newRow("deeper") << "/A/B/c.txt" << "/A" << false << true;
        // An object is within itself but is not its own child.
        QTest::newRow("itself") << "/A/B/c.txt" << "/A/B/c.txt" << false << true;
        QTest::newRow("case differs") << "/A/B/c.txt" << "/a" << false << false;
        // Paths are compared by whole names, so /AB is not inside /A although the text begins the
        // same way.
        QTest::newRow("name prefix") << "/AB/c.txt" << "/A" << false << false;
        // The empty folder stands for the root, which contains /A directly.
        QTest::newRow("top level") << "/A" << "" << true << true;
        // An empty path names no object and so is not within anything, not even the root.
        QTest::newRow("empty path") << "" << "" << false << false;
        QTest::newRow("doubled slashes") << "//A//b" << "A/" << true << true;
    }

    void pathTests()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        FilesafeObjectRecord r;
        r.path = path;
        QTEST(r.isDirectChildOf(folder), "child");
        QTEST(r.isWithin(folder), "within");
        FilesafeObjectRecord f;
        f.path = folder;
        // The overload that takes a record must agree with the one that takes a path, so it is
        // held against the same column.
        QTEST(r.isWithin(f), "within");
    }

    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("file") << "/A/B/c.txt" << "c.txt";
        // The trailing slash is dropped before the last name is taken; otherwise the name of a
        // folder written this way would be empty.
        QTest::newRow("trailing slash") << "/A/B/" << "B";
        QTest::newRow("root") << "/" << "";
    }

    void names()
    {
        QFETCH(QString, path);
        FilesafeObjectRecord r;
        r.path = path;
        QTEST(r.getName(), "name");
    }

    void folderTree()
    {
        FilesafeObjectsTO_v2 list;
        // Three folders and two files. The folder /F is not listed, which leaves the file /F/y
        // without a parent in the tree.
        QVERIFY(list.fromJson(listing({record(QStringLiteral("IA"), QStringLiteral("/A"), QStringLiteral("d")),
                                       record(QStringLiteral("IB"), QStringLiteral("/A/B"), QStringLiteral("d")),
                                       record(QStringLiteral("IC"), QStringLiteral("/C"), QStringLiteral("d")),
                                       record(QStringLiteral("IX"), QStringLiteral("/A/x"), QStringLiteral("f")),
                                       record(QStringLiteral("IY"), QStringLiteral("/F/y"), QStringLiteral("f"))})));
        QCOMPARE(list.countByType(QStringLiteral("f")), 2);
        // The type is compared with its case, so "F" finds nothing.
        QCOMPARE(list.countByType(QStringLiteral("F")), 0);

        QStandardItemModel model;
        list.fillTreeModel(&model, QStringLiteral("d"));
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        // A single "/" item holds the tree, so the top-level folders A and C are its children and
        // B hangs below A.
        QCOMPARE(model.rowCount(), 1);
        QStandardItem *top = model.item(0);
        QCOMPARE(top->text(), QStringLiteral("/"));
        QCOMPARE(top->rowCount(), 2);
        QCOMPARE(top->child(0)->text(), QStringLiteral("A"));
        QCOMPARE(top->child(1)->text(), QStringLiteral("C"));
        QCOMPARE(top->child(0)->rowCount(), 1);
        QCOMPARE(top->child(0)->child(0)->text(), QStringLiteral("B"));
        // The item carries the object id under role 257, one above Qt::UserRole, so a selection
        // can be traced back to its object without the path.
        QCOMPARE(top->child(0)->child(0)->data(257).toString(), QStringLiteral("IB"));

        // Without a filter the files join; one whose folder is not listed stays out.
        list.fillTreeModel(&model, QString());
        // Fetched again because the pointer from the first fill may belong to an item the second
        // fill has deleted.
        top = model.item(0);
        QCOMPARE(top->rowCount(), 2);
        // A now holds the folder B and the file x. The root still has two children, since /F/y is
        // left out.
        QCOMPARE(top->child(0)->rowCount(), 2);

        list.fillTableModel(&model);
        QCOMPARE(model.columnCount(), 5);
        // The table needs no parents, so all five records appear, /F/y included. The same model is
        // used again, so the tree's single column has to give way to five.
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Modified"));
        // Row 1 is the second record, /A/B: its name comes first, then its folder without the
        // leading slash, and its size in column 3.
        QCOMPARE(model.item(1, 0)->text(), QStringLiteral("B"));
        QCOMPARE(model.item(1, 1)->text(), QStringLiteral("A"));
        QCOMPARE(model.item(1, 3)->text(), QStringLiteral("3"));
        QVERIFY(!model.item(1, 0)->isEditable());
    }

    void safeListIsSortedAndSearchable()
    {
        // The input is deliberately out of order, and id 3 occurs twice with different rights, to
        // test sorting and lookup together.
        QJsonArray array{safe(QStringLiteral("1"), QStringLiteral("INBOX"), QStringLiteral("in"), QStringLiteral("r")),
                         safe(QStringLiteral("2"), QStringLiteral("TEAMSAFE"), QStringLiteral("t"), QStringLiteral("r")),
                         safe(QStringLiteral("3"), QStringLiteral("PRIVATE"), QStringLiteral("p"), QStringLiteral("rc")),
                         safe(QStringLiteral("4"), QStringLiteral("MAIL_IN"), QStringLiteral("m"), QStringLiteral("c")),
                         safe(QStringLiteral("3"), QStringLiteral("OTHER"), QStringLiteral("o"), QStringLiteral("rcud"))};
        FilesafesTO_v2 list;
        QVERIFY(list.fromJson(QJsonObject{{QStringLiteral("filesafes"), array}}));
        QStringList types;
        for (const FilesafeTO_v2 &s : list.safes)
            types << s.safeType;
        // The order follows the type, not the id or the position in the answer: private first,
        // then team, mail, inbox and the rest.
        QCOMPARE(types, (QStringList{QStringLiteral("PRIVATE"), QStringLiteral("TEAMSAFE"), QStringLiteral("MAIL_IN"),
                                     QStringLiteral("INBOX"), QStringLiteral("OTHER")}));
        QCOMPARE(list.accessOf(QStringLiteral("3")), QStringLiteral("rcud")); // the later entry
        // An unknown id yields empty rights, so a caller cannot tell it from a safe listed with an
        // empty access text.
        QVERIFY(list.accessOf(QStringLiteral("9")).isEmpty());
        QVERIFY(list.toString().startsWith(QStringLiteral("filesafes:[{safeId:'3'")));

        QJsonObject broken = safe(QStringLiteral("5"), QStringLiteral("PRIVATE"), QStringLiteral("x"), QString());
        broken.remove(QStringLiteral("has_trash"));
        QVERIFY(!list.fromJson(QJsonObject{{QStringLiteral("filesafes"), QJsonArray{broken}}}));
        QCOMPARE(list.errorString(), QStringLiteral("json object: missing key: 'has_trash'"));
        // The failed load leaves the five safes of the earlier one, the same rule as for object
        // listings.
        QCOMPARE(list.safes.size(), 5);
    }
};

CORVANE_TEST_MAIN(TestRemoteListing)
#include "tst_remotelisting.moc"
