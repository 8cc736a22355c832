/*
 * Checks checksum texts of the form "algorithm:digest", the digests of real files, the rotation
 * and removal of numbered copies, and the deleting, moving and describing of paths. Tests that
 * need files create them with write() and look at the outcome with read() or QFile::exists. They
 * share one temporary folder that lives as long as the test object, so each test uses file names
 * of its own. Table tests take their rows from the function with the same name and _data at the
 * end.
 */
#include "TestMain.h"
#include "CoreTestSetup.h"
#include "LogCapture.h"

#include "core/FileUtil.h"

class TestFileUtil : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;

    QString write(const QString &name, const QByteArray &content)
    {
        return writeTestFile(m_tmp.filePath(name), content);
    }

    // The marker tells a missing file from an empty one, so a comparison with expected content
    // also proves that the file exists.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void checkSumTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("algorithm");
        QTest::newRow("empty text") << "" << true << "";
        // Empty refers to the digest: the algorithm is still recognised although nothing follows
        // the colon.
        QTest::newRow("prefix only") << "sha256:" << true << "sha256";
        QTest::newRow("full") << "md5:d41d8cd98f00b204e9800998ecf8427e" << false << "md5";
        // Without a colon the whole text counts as a digest of unknown algorithm, so it is neither
        // empty nor named.
        QTest::newRow("no prefix") << "abcdef" << false << "";
        QTest::newRow("colon only") << ":abc" << false << "";
        QTest::newRow("underscore is a word char") << "a_1:x" << false << "a_1";
        // The prefix must begin at the first character; a leading blank is not skipped.
        QTest::newRow("prefix not at start") << " sha1:x" << false << "";
        // Only ASCII letters count as word characters, so the u with two dots breaks the prefix
        // and no algorithm is found.
        QTest::newRow("letter outside ASCII") << QStringLiteral("pr\u00fcf:x") << false << "";
        // Digits alone are enough for a prefix, and with nothing behind the colon the text is
        // empty.
        QTest::newRow("digits only") << "256:" << true << "256";
        // The hyphen is not a word character. The part "1" right before the colon is not taken as
        // the name either.
        QTest::newRow("other sign before the colon") << "sha-1:x" << false << "";
    }

    void checkSumTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QFETCH(QString, algorithm);
        QCOMPARE(FileUtil::isEmptyCheckSum(text), empty);
        QCOMPARE(FileUtil::checkSumAlgorithm(text), algorithm);
    }

    void sameAlgorithm_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same") << "sha1:aa" << "sha1:bb" << true;
        // Only the prefixes are compared, so missing digests do not matter.
        QTest::newRow("both bare prefixes") << "sha1:" << "sha1:" << true;
        // Names are compared exactly; upper and lower case make different algorithms.
        QTest::newRow("case differs") << "sha1:aa" << "SHA1:aa" << false;
        QTest::newRow("different") << "md5:aa" << "sha1:aa" << false;
        QTest::newRow("one without prefix") << "aa" << "sha1:aa" << false;
        // Both algorithms are the empty text here, yet two unknown algorithms do not count as the
        // same.
        QTest::newRow("both without prefix") << "aa" << "aa" << false;
    }

    void sameAlgorithm()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(FileUtil::isSameCheckSumAlgorithm(a, b), same);
    }

    void calculateCheckSum_data()
    {
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // An empty file has a proper digest; an empty result is kept for failures and unknown
        // algorithms.
        QTest::newRow("md5 empty") << "md5" << QByteArray() << "md5:d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("md5 abc") << "md5" << QByteArray("abc") << "md5:900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("sha1 abc") << "sha1" << QByteArray("abc") << "sha1:a9993e364706816aba3e25717850c26c9cd0d89d";
        QTest::newRow("sha256 abc")
            << "sha256" << QByteArray("abc")
            << "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("sha512 abc")
            << "sha512" << QByteArray("abc")
            << "sha512:ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
               "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
        // A million bytes span many hash blocks, so this row covers content that the short "abc"
        // rows do not.
        QTest::newRow("sha256 million a") << "sha256" << QByteArray(1000000, 'a')
                                          << "sha256:cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
        // Names are accepted in lower case only; this one is treated like an unknown name and
        // gives an empty text.
        QTest::newRow("upper-case name") << "SHA256" << QByteArray("abc") << "";
        QTest::newRow("unknown name") << "crc32" << QByteArray("abc") << "";
    }

    void calculateCheckSum()
    {
        QFETCH(QString, algorithm);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        // Makes a file name from the row's tag, such as "sum-md5_empty" for "md5 empty", so that
        // each row gets its own file.
        const QString path = write(QStringLiteral("sum-%1").arg(QTest::currentDataTag()).replace(' ', '_'), content);
        QCOMPARE(FileUtil::calculateCheckSumByName(algorithm, path), expected);
    }

    void checkSumTypes()
    {
        QCOMPARE(FileUtil::checkSumTypeFromName(QStringLiteral("md5")), FileUtil::CheckSumMd5);
        QCOMPARE(FileUtil::checkSumTypeFromName(QStringLiteral("sha512")), FileUtil::CheckSumSha512);
        // Mixed case is not matched and falls back to CheckSumNone.
        QCOMPARE(FileUtil::checkSumTypeFromName(QStringLiteral("Md5")), FileUtil::CheckSumNone);
        const QString path = write(QStringLiteral("typed"), "abc");
        // The file exists and is readable, so the empty result comes from the type alone, here a
        // number cast to the enum.
        QCOMPARE(FileUtil::calculateCheckSum(FileUtil::CheckSumType(5), path), QString());
        QCOMPARE(FileUtil::calculateCheckSum(FileUtil::CheckSumNone, path), QString());
    }

    void checkSumOfMissingFileWarns()
    {
        LogCapture capture;
        const QString path = m_tmp.filePath(QStringLiteral("missing\nname"));
        QCOMPARE(FileUtil::calculateCheckSum(FileUtil::CheckSumMd5, path), QString());
        const QStringList warnings = capture.texts(QtWarningMsg);
        // One failure gives one warning, not several.
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().startsWith(QStringLiteral("FileUtil::calculateCheckSum: Failed to open local file '")));
        QVERIFY(warnings.first().endsWith(QStringLiteral("missing\\u000aname'")));
    }

    void rotateFiles()
    {
        const QString log = write(QStringLiteral("r.log"), "current");
        write(QStringLiteral("r.log.1"), "one");
        write(QStringLiteral("r.log.2"), "two");
        write(QStringLiteral("r.log.3"), "three");
        // With a limit of 3, "three" drops out, "two" moves to .3, "one" to .2 and "current" to
        // .1. No file is left under the plain name, so the caller has to create a new one.
        FileUtil::rotateFiles(log, 3);
        QVERIFY(!QFile::exists(log));
        QCOMPARE(read(log + ".1"), QByteArray("current"));
        QCOMPARE(read(log + ".2"), QByteArray("one"));
        QCOMPARE(read(log + ".3"), QByteArray("two"));
        // The oldest copy is dropped and not pushed beyond the limit.
        QVERIFY(!QFile::exists(log + ".4"));

        // The log's form: one copy, replaced by the current file.
        write(QStringLiteral("r.log"), "newest");
        // With a limit of 1 only .1 is replaced, so "current" is lost. Copies above the limit are
        // left alone, which is why .2 still holds "one".
        FileUtil::rotateFiles(log, 1);
        QCOMPARE(read(log + ".1"), QByteArray("newest"));
        QCOMPARE(read(log + ".2"), QByteArray("one"));

        // Below 1 nothing happens.
        write(QStringLiteral("r.log"), "stay");
        FileUtil::rotateFiles(log, 0);
        QCOMPARE(read(log), QByteArray("stay"));
    }

    void deleteRotatedFilesStopsAtGap()
    {
        const QString base = write(QStringLiteral("d.log"), "keep");
        write(QStringLiteral("d.log.1"), "1");
        write(QStringLiteral("d.log.2"), "2");
        // Number 3 is left out on purpose to make a gap.
        write(QStringLiteral("d.log.4"), "4");
        // Deletes .1 and .2, finds no .3 and stops there, so .4 survives. The gap is not an error,
        // and the base file itself is kept.
        QVERIFY(FileUtil::deleteRotatedFiles(base));
        QVERIFY(QFile::exists(base));
        QVERIFY(!QFile::exists(base + ".1"));
        QVERIFY(!QFile::exists(base + ".2"));
        QVERIFY(QFile::exists(base + ".4"));
    }

    void deleteFile()
    {
        const QString path = write(QStringLiteral("del"), "x");
        QVERIFY(FileUtil::deleteFile(path));
        QVERIFY(!QFile::exists(path));
        // The file is gone after the first call, and deleting a missing file reports failure.
        QVERIFY(!FileUtil::deleteFile(path));
    }

    void moveFile()
    {
        const QString from = write(QStringLiteral("m-src"), "src");
        const QString existing = write(QStringLiteral("m-dst"), "dst");
        // An existing target is never overwritten; the move fails and both files keep their
        // content.
        QVERIFY(!FileUtil::moveFile(from, existing));
        QCOMPARE(read(from), QByteArray("src"));
        QCOMPARE(read(existing), QByteArray("dst"));

        QVERIFY(!FileUtil::moveFile(from, m_tmp.filePath(QStringLiteral("no-dir/target"))));
        // The missing target folder must not be created as a side effect of the failed move.
        QVERIFY(!QDir(m_tmp.filePath(QStringLiteral("no-dir"))).exists());
        QVERIFY(!FileUtil::moveFile(m_tmp.filePath(QStringLiteral("absent")), m_tmp.filePath(QStringLiteral("t"))));
        // A folder as the source is refused.
        QVERIFY(!FileUtil::moveFile(m_tmp.path(), m_tmp.filePath(QStringLiteral("dir-move"))));

        const QString to = m_tmp.filePath(QStringLiteral("m-new"));
        // The failed attempts above left the source in place, so the same file can still be moved
        // here.
        QVERIFY(FileUtil::moveFile(from, to));
        QVERIFY(!QFile::exists(from));
        QCOMPARE(read(to), QByteArray("src"));
    }

    void describePath()
    {
        const QString missing = m_tmp.filePath(QStringLiteral("a b"));
        // The leading colons are needed because this test function has the same name and would
        // hide the free function.
        const QStringList m = ::describePath(missing);
        QVERIFY(m.first().startsWith(QStringLiteral("vol='")));
        // A missing path gets no entries on access rights or size. The raw name is the file name
        // in hex: "a b" is 61, 20 and 62.
        QCOMPARE(m.mid(m.size() - 2), (QStringList{"!exists", "rawname=612062"}));

        const QString file = write(QStringLiteral("f.txt"), "12345");
        const QStringList f = ::describePath(file);
        // The entries before "exists" describe the volume and file system of the machine, so the
        // exact comparison starts here.
        const int at = f.indexOf(QStringLiteral("exists"));
        QVERIFY(at >= 0);
        // The size 5 comes from the content "12345", and 66, 2e, 74, 78 and 74 spell "f.txt". The
        // order of the entries is part of the check.
        QCOMPARE(f.mid(at), (QStringList{"exists", "readable", "writable", "!executable", "isfile", "!isdir",
                                          "!hidden", "!issymlink", "!isbundle", "size=5",
                                          "rawname=662e747874"}));
        QVERIFY(f.at(at - 1).startsWith(QStringLiteral("fs=")));
    }
};

CORVANE_TEST_MAIN(TestFileUtil)
#include "tst_fileutil.moc"
