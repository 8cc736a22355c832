/*
 * Checks the local scan against real temporary trees, then the path, type and comparison rules of
 * the records it returns. A scan test builds its tree with touch and mkpath, calls
 * SyncState().scan, and compares the map, the ok flag, the undecodable names or the captured log
 * with what that tree should give. The record tests construct FileObject directly and need no
 * disk. A slot ending in _data fills the table from which Qt Test repeats its partner, once per
 * row.
 */
#include "LogCapture.h"
#include "TestMain.h"

#include "sync/SyncState.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

// Missing parent folders are made first, so a caller can name a file in a subfolder directly.
// QVERIFY returns from this helper only: a failed open marks the test as failed, but the caller
// runs on.
void touch(const QString &path, const QByteArray &content = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Sorts the keys itself, so the text does not depend on the order in which the map hands them out.
QString types(const FileObjectHash &map)
{
    QStringList keys = map.keys();
    keys.sort();
    QStringList parts;
    for (const QString &key : keys)
        parts << key + QLatin1Char(':') + map.value(key).getType();
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestLocalScan : public QObject
{
    Q_OBJECT
private slots:
    void filesAndFoldersBecomeObjects()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("a.txt")), "12345");
        touch(dir.filePath(QStringLiteral("sub/b.txt")));
        touch(dir.filePath(QStringLiteral(".hidden")));
        QDir().mkpath(dir.filePath(QStringLiteral("sub/.cache")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("link.txt"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("linkdir"))));

        bool ok = false;
        const FileObjectHash map = SyncState().scan(dir.path(), &ok);
        QVERIFY(ok);
        // Hidden entries are in, symbolic links are out.
        QCOMPARE(types(map), QStringLiteral(".hidden:f a.txt:f sub:d sub/.cache:d sub/b.txt:f"));

        const FileObject a = map.value(QStringLiteral("a.txt"));
        QCOMPARE(a.getSize(), qint64(5));
        QCOMPARE(a.getLocalMtime(), QFileInfo(dir.filePath(QStringLiteral("a.txt"))).lastModified());
        // A scan knows the local side only: remote time, object id, access and checksum stay
        // empty, so no digest is delivered here.
        QVERIFY(a.getRemoteMtime().isNull());
        QVERIFY(a.getObjectId().isEmpty() && a.getAccess().isEmpty() && a.getChecksum().isEmpty());
        QCOMPARE(a.getDiskPath(), QStringLiteral("a.txt"));
    }

    // Builds d1/d2/.../d51 and puts deep.txt into d50, so a folder and a file both sit at depth
    // 51, one past the limit.
    void depthIsLimited()
    {
        QTemporaryDir dir;
        QStringList parts;
        for (int i = 1; i <= 51; ++i)
            parts << QStringLiteral("d%1").arg(i);
        QVERIFY(QDir().mkpath(dir.path() + QLatin1Char('/') + parts.join(QLatin1Char('/'))));
        touch(dir.path() + QLatin1Char('/') + parts.mid(0, 50).join(QLatin1Char('/')) + QStringLiteral("/deep.txt"));

        LogCapture log;
        const FileObjectHash map = SyncState().scan(dir.path());
        const QString level50 = parts.mid(0, 50).join(QLatin1Char('/'));
        QVERIFY(map.contains(level50));
        QCOMPARE(map.size(), 50);
        // Two entries are dropped but one warning is expected, naming the folder at the limit and
        // not what lies below it.
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList{QStringLiteral("Maximum folder depth of 50 was achieved for ") + level50});
    }

    // The kind doubles as the name of the base inside the temporary folder. Only a missing base
    // logs a critical message; the other unusable ones show in ok.
    void unusableBaseIsToldApartFromEmpty_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("criticals");
        QTest::newRow("missing") << "missing" << false << 1;
        QTest::newRow("a file") << "file" << false << 0;
        QTest::newRow("unreadable folder") << "unreadable" << false << 0;
        QTest::newRow("empty folder") << "empty" << true << 0;
    }

    // The map is empty in all four rows, so ok is what tells an empty folder from a base that
    // could not be read.
    void unusableBaseIsToldApartFromEmpty()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        QFETCH(int, criticals);
        QTemporaryDir dir;
        const QString base = dir.filePath(kind);
        if (kind == QLatin1String("file")) {
            touch(base);
        } else if (kind == QLatin1String("unreadable")) {
            if (::geteuid() == 0)
                QSKIP("permissions do not bind the superuser");
            touch(base + QStringLiteral("/inside.txt"));
            QVERIFY(QFile::setPermissions(base, QFileDevice::WriteOwner));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(QDir().mkpath(base));
        }

        LogCapture log;
        // Starts as the opposite of the expected value, so a scan that leaves it untouched fails.
        bool ok = !usable;
        QVERIFY(SyncState().scan(base, &ok).isEmpty());
        QCOMPARE(ok, usable);
        QCOMPARE(log.texts(QtCriticalMsg).size(), criticals);
        if (criticals > 0)
            QVERIFY(log.texts(QtCriticalMsg).first().startsWith(QStringLiteral("SyncState::scan: Local base dir ")));
        // Gives the unreadable folder its bits back, or QTemporaryDir could not remove inside.txt
        // when it goes out of scope.
        QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Names that are not valid UTF-8 never reach the map, but the scan
    // says where they are, so that they can be reported.
    void undecodableNamesAreCollected()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("sub/ok.txt")));
        // In UTF-8, e9 opens a sequence that the following dot does not continue, and ff occurs
        // nowhere. The second name also checks the folder part of the reported path.
        for (const QByteArray &name : {QByteArray("/caf\xe9.txt"), QByteArray("/sub/\xff")}) {
            // The path is put together as bytes and opened with fopen, because a QString cannot
            // carry these names unchanged.
            const QByteArray path = QFile::encodeName(dir.path()) + name;
            FILE *f = ::fopen(path.constData(), "w");
            QVERIFY(f);
            ::fclose(f);
        }
        QStringList undecodable;
        const FileObjectHash map = SyncState().scan(dir.path(), nullptr, &undecodable);
        QCOMPARE(types(map), QStringLiteral("sub:d sub/ok.txt:f"));
        undecodable.sort();
        QCOMPARE(undecodable,
                 (QStringList{QStringLiteral("caf\ufffd.txt"), QStringLiteral("sub/\ufffd")}));
        // Qt cannot remove what it cannot list.
        for (const QByteArray &name : {QByteArray("/caf\xe9.txt"), QByteArray("/sub/\xff")})
            ::unlink((QFile::encodeName(dir.path()) + name).constData());
    }

    // The record keeps two spellings: the composed path is the map key, while the disk path keeps
    // the decomposed form that opens the file. Folder and file name both have accents, so both
    // parts must be composed.
    void decomposedNamesKeepTheirNameOnDisk()
    {
        QTemporaryDir dir;
        const QString folder = QStringLiteral("cafe\u0301");
        const QString file = QStringLiteral("re\u0301sume\u0301.txt");
        touch(dir.path() + QLatin1Char('/') + folder + QLatin1Char('/') + file, "abc");

        const FileObjectHash map = SyncState().scan(dir.path());
        const QString key = QStringLiteral("caf\u00e9/r\u00e9sum\u00e9.txt");
        QVERIFY(map.contains(key));
        QVERIFY(map.contains(QStringLiteral("caf\u00e9")));
        const FileObject object = map.value(key);
        QCOMPARE(object.getPath(), key);
        QCOMPARE(object.getDiskPath(), folder + QLatin1Char('/') + file);
        // The file can still be reached under the name it has on disk.
        QFile onDisk(dir.path() + QLatin1Char('/') + object.getDiskPath());
        QVERIFY(onDisk.open(QIODevice::ReadOnly));
        QCOMPARE(onDisk.readAll(), QByteArray("abc"));
    }

    // Name, parent and depth follow the cleaned path: a/x/../c.txt counts as a/c.txt, so the name
    // is c.txt, the parent a and the depth 2. The root and the empty path have depth 0.
    void pathOperations_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("depth");
        QTest::newRow("root") << "/" << "" << "" << 0;
        QTest::newRow("empty") << "" << "" << "" << 0;
        QTest::newRow("leading slash") << "/a/b" << "b" << "a" << 2;
        QTest::newRow("doubled and trailing") << "a//b/" << "b" << "a" << 2;
        QTest::newRow("three parts") << "a/b/c.txt" << "c.txt" << "a/b" << 3;
        QTest::newRow("dot dot") << "a/x/../c.txt" << "c.txt" << "a" << 2;
        QTest::newRow("single") << "c.txt" << "c.txt" << "" << 1;
        QTest::newRow("dot part") << "a/./b" << "b" << "a" << 2;
        QTest::newRow("trailing dot dot") << "a/b/.." << "a" << "" << 1;
        // Only parts that are exactly one or two dots are resolved; ..b is an ordinary name, which
        // keeps the depth at 3.
        QTest::newRow("names starting with dots") << ".config/..b/.c" << ".c" << ".config/..b" << 3;
    }

    void pathOperations()
    {
        QFETCH(QString, path);
        const FileObject object(QString(), path, 0, QDateTime(), QDateTime(), QString(), QStringLiteral("f"), QString());
        QTEST(object.getName(), "name");
        QTEST(object.getParentPath(), "parent");
        QTEST(object.getDepth(), "depth");
    }

    // The base is cut off only when its parts match the first parts of the path and at least one
    // part remains; otherwise the path stays as it was. /Docs/x/y.txt without /Docs/ leaves
    // x/y.txt.
    void makeRelativeTo_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("after");
        QTest::newRow("root base") << "Docs/x.txt" << "/" << true << "Docs/x.txt";
        QTest::newRow("empty base") << "Docs/x.txt" << "" << true << "Docs/x.txt";
        QTest::newRow("below base") << "Docs/x/y.txt" << "Docs" << true << "x/y.txt";
        QTest::newRow("base with slashes") << "/Docs/x/y.txt" << "/Docs/" << true << "x/y.txt";
        QTest::newRow("equal part count") << "Docs" << "Docs" << false << "Docs";
        QTest::newRow("other folder") << "Other/y.txt" << "Docs" << false << "Other/y.txt";
        QTest::newRow("case differs") << "docs/y.txt" << "Docs" << false << "docs/y.txt";
        QTest::newRow("decomposed base") << "caf\u00e9/y.txt" << "cafe\u0301" << true << "y.txt";
    }

    void makeRelativeTo()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        FileObject object(QString(), path, 0, QDateTime(), QDateTime(), QString(), QStringLiteral("f"), QString());
        QTEST(object.makeRelativeTo(base), "result");
        QTEST(object.getPath(), "after");
    }

    // Size and type differ between the two records on purpose: equality and order look at the
    // composed path alone.
    void recordsCompareByComposedPath()
    {
        const FileObject composed(QString(), QStringLiteral("\u00e9"), 1, QDateTime(), QDateTime(), QString(),
                                  QStringLiteral("f"), QString());
        FileObject copy(composed);
        QCOMPARE(copy.getPath(), QStringLiteral("\u00e9"));
        const FileObject decomposed(QString(), QStringLiteral("e\u0301"), 2, QDateTime(), QDateTime(), QString(),
                                    QStringLiteral("d"), QString());
        QCOMPARE(decomposed.getPath(), QStringLiteral("\u00e9"));
        QVERIFY(composed == decomposed);
        QVERIFY(!(composed < decomposed) && !(decomposed < composed));

        // The three records above are still alive, so the count is compared with this starting
        // value and not with zero. Default and copy construction must both raise it.
        const int before = FileObject::instanceCount();
        {
            FileObject a;
            FileObject b(a);
            QCOMPARE(FileObject::instanceCount(), before + 2);
        }
        QCOMPARE(FileObject::instanceCount(), before);
    }

    // The type is matched by case, and an empty one is neither file nor folder, so isDir is not
    // simply the opposite of isFile.
    void typeTests_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("folder");
        QTest::newRow("f") << "f" << true << false;
        QTest::newRow("d") << "d" << false << true;
        QTest::newRow("F") << "F" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void typeTests()
    {
        QFETCH(QString, type);
        const FileObject object(QString(), QStringLiteral("x"), 0, QDateTime(), QDateTime(), QString(), type, QString());
        QTEST(object.isFile(), "file");
        QTEST(object.isDir(), "folder");
    }
};

CORVANE_TEST_MAIN(TestLocalScan)
#include "tst_localscan.moc"
