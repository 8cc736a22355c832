/*
 * Checks the operations that change the user's local folder: naming and making conflicted copies,
 * moving files to the trash, and creating and deleting folders. Each test, and each data row, gets
 * a fresh directory from init(), which cleanup() removes. A test fills it with write(), describes
 * the work with action(), runs one operation of LocalFileOperations and then compares three
 * things: the returned bool, the status and message left in the SyncAction, and what is really on
 * disk. The cases lean towards refusals, where the user's data must still be there afterwards.
 */
#include "TestMain.h"

#include "sync/LocalFileOperations.h"
#include "sync/SyncAction.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostInfo>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// init() and cleanup() are names known to Qt Test, which calls them around every test function and
// every data row. Tests can therefore reuse names such as "new" or "gone" without meeting the
// remains of an earlier row.
class TestLocalFileOps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void conflictedCopyName_data();
    void conflictedCopyName();
    void conflictedCopyNameFitsTheLimit_data();
    void conflictedCopyNameFitsTheLimit();
    void backupPicksFreeName();
    void backupMissingFile();
    void deleteFile_data();
    void deleteFile();
    void createDir_data();
    void createDir();
    void deleteDir_data();
    void deleteDir();

private:
    SyncAction action(const QString &relativeDir, const QString &name, const char *type) const;
    void write(const QString &relPath, const QByteArray &content = "x") const;
    QString trashFiles() const;
    // Owned here and valid only between init() and cleanup(); deleting it removes the directory
    // with its contents.
    QTemporaryDir *m_dir = nullptr;
};

void TestLocalFileOps::init()
{
    // Placed beside the desktop trash, which trashFiles() reads below the same location. A file
    // can be moved to the home trash by a rename only if both are on one file system. The six X
    // are replaced by random characters.
    m_dir = new QTemporaryDir(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                  .filePath(QStringLiteral("syncXXXXXX")));
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    // If no directory could be made there, the system's place for temporary files serves instead.
    if (!m_dir->isValid()) {
        delete m_dir;
        m_dir = new QTemporaryDir;
    }
    QVERIFY(m_dir->isValid());
}

void TestLocalFileOps::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

// Builds an action as a plan would hand it over: not yet run, with status STATUS_TODO. The type is
// "f" for a file and "d" for a folder. Size and modification time are left for the test to fill
// in, as deleteFile() does.
SyncAction TestLocalFileOps::action(const QString &relativeDir, const QString &name, const char *type) const
{
    SyncAction a;
    a.localBaseDir = m_dir->path();
    a.relativeDir = relativeDir;
    a.name = name;
    a.objectType = QString::fromLatin1(type);
    a.status = SyncAction::STATUS_TODO;
    return a;
}

// Creates missing parent folders, so "inner/a.txt" also makes "inner", and replaces the content of
// an existing file. A failing QVERIFY returns from this helper only: the test is marked as failed
// but carries on.
void TestLocalFileOps::write(const QString &relPath, const QByteArray &content) const
{
    const QString path = m_dir->path() + QLatin1Char('/') + relPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Everything in the desktop trash, as "name=content" of its files.
QString TestLocalFileOps::trashFiles() const
{
    QStringList found;
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + QStringLiteral("/Trash/files");
    QDirIterator it(trash, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFile f(it.filePath());
        f.open(QIODevice::ReadOnly);
        found << it.fileName() + QLatin1Char('=') + QString::fromUtf8(f.readAll());
    }
    // The iterator's order is not defined; sorting makes the text the same for the same contents.
    found.sort();
    return found.join(QLatin1Char(';'));
}

// The marker goes before the first dot, so "archive.tar.gz" keeps its double suffix, and
// ".profile", which begins with its dot, gets the marker in front. The host is cut at its first
// dot: "pc17.lan" becomes "pc17". Without a host the possessive is left out, and counter 0 adds no
// number.
void TestLocalFileOps::conflictedCopyName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("double suffix") << "archive.tar.gz" << "ws-04.example.org" << 0
                                   << "archive(ws-04's conflicted copy 2024-12-31).tar.gz";
    QTest::newRow("no suffix") << "Makefile" << "ws-04" << 0 << "Makefile(ws-04's conflicted copy 2024-12-31)";
    QTest::newRow("hidden file") << ".profile" << "ws-04" << 0 << "(ws-04's conflicted copy 2024-12-31).profile";
    QTest::newRow("no host") << "report.txt" << "" << 0 << "report(conflicted copy 2024-12-31).txt";
    QTest::newRow("second try") << "report.txt" << "pc17.lan" << 2 << "report(pc17's conflicted copy 2024-12-31 2).txt";
}

void TestLocalFileOps::conflictedCopyName()
{
    QFETCH(QString, file);
    QFETCH(QString, host);
    QFETCH(int, counter);
    QFETCH(QString, expected);
    QCOMPARE(LocalFileOperations::conflictedCopyName(file, host, QDate(2024, 12, 31), counter), expected);
}

// Only the part before the marker is shortened, and the suffix is kept where it fits. In the last
// row the suffix from the first dot on would be 204 bytes, more than the limit of 100, so just
// ".gz" counts as suffix: 100 - 36 - 3 = 61 bytes remain, "a." and 59 of the 200 x.
void TestLocalFileOps::conflictedCopyNameFitsTheLimit_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    // 36 characters, all ASCII and so 36 bytes as well; the sums below start from this.
    const QString marker = QStringLiteral("(ws-04's conflicted copy 2024-12-31)");
    const QString cjk(85, QChar(0x6F22)); // 255 bytes
    // 255 - 36 (marker) = 219 bytes: 73 characters of three bytes.
    QTest::newRow("85 CJK characters") << cjk << 255 << QString(73, QChar(0x6F22)) + marker;
    // 255 - 36 - 4 = 215 bytes: 71 characters (213 bytes).
    QTest::newRow("CJK with .txt") << QString(81, QChar(0x6F22)) + QStringLiteral(".txt") << 255
                                   << QString(71, QChar(0x6F22)) + marker + QStringLiteral(".txt");
    QTest::newRow("short name untouched") << QStringLiteral("a.txt") << 255
                                          << QStringLiteral("a") + marker + QStringLiteral(".txt");
    // Four-byte characters (a surrogate pair each) are never cut in half:
    // 60 - 36 - 4 = 20 bytes, five of them.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("surrogate pairs") << emoji.repeated(10) + QStringLiteral(".txt") << 60
                                     << emoji.repeated(5) + marker + QStringLiteral(".txt");
    // A letter and its combining accent stay together: 44 - 36 = 8 bytes,
    // "ab" and two of the three-byte "e + accent" (3 bytes each) would be 8;
    // the third accent does not fit.
    const QString accented = QStringLiteral("e\u0301");
    QTest::newRow("combining accents") << QStringLiteral("ab") + accented.repeated(3) << 44
                                       << QStringLiteral("ab") + accented.repeated(2) + marker;
    // A long chain of suffixes gives way to its last part.
    QTest::newRow("many suffixes") << QStringLiteral("a.") + QString(200, QLatin1Char('x')) + QStringLiteral(".gz") << 100
                                   << QStringLiteral("a.") + QString(59, QLatin1Char('x')) + marker + QStringLiteral(".gz");
}

void TestLocalFileOps::conflictedCopyNameFitsTheLimit()
{
    QFETCH(QString, file);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    const QString name = LocalFileOperations::conflictedCopyName(file, QStringLiteral("ws-04"), QDate(2024, 12, 31), 0,
                                                                 limit);
    QCOMPARE(name, expected);
    // The limit is in bytes of the encoded name, not in QString units: in the first row 73 + 36 =
    // 109 units make 219 + 36 = 255 bytes.
    QVERIFY(QFile::encodeName(name).size() <= limit);
}

// A backup renames the file to its conflicted-copy name and must not overwrite a copy made
// earlier. The name for counter 0 is taken here, so the file has to end up under the name for
// counter 1.
void TestLocalFileOps::backupPicksFreeName()
{
    write(QStringLiteral("d/report.txt"), "mine");
    SyncAction a = action(QStringLiteral("d"), QStringLiteral("report.txt"), "f");
    // The expected names are built from this machine's host name and today's date, the same inputs
    // the operation must use for the two to agree.
    const QString first = LocalFileOperations::conflictedCopyName(QStringLiteral("report.txt"),
                                                                  QHostInfo::localHostName(), QDate::currentDate(), 0);
    const QString second = LocalFileOperations::conflictedCopyName(QStringLiteral("report.txt"),
                                                                   QHostInfo::localHostName(), QDate::currentDate(), 1);
    write(QStringLiteral("d/") + first, "older copy");
    QVERIFY(LocalFileOperations::execBackupLocalFile(a));
    // Success records nothing: the download that follows does.
    QCOMPARE(int(a.status), int(SyncAction::STATUS_TODO));
    QVERIFY(!a.executed);
    // The original name has to be free afterwards, so this is a move and not a copy.
    QVERIFY(!QFile::exists(a.getLocalPath()));
    QFile copy(m_dir->path() + QStringLiteral("/d/") + second);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("mine"));
    QFile older(m_dir->path() + QStringLiteral("/d/") + first);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older copy"));
}

// With nothing to rename the action takes an error status and a message with the full path, unlike
// a success, which leaves the status alone.
void TestLocalFileOps::backupMissingFile()
{
    SyncAction a = action(QString(), QStringLiteral("gone.txt"), "f");
    QVERIFY(!LocalFileOperations::execBackupLocalFile(a));
    QCOMPARE(int(a.status), int(SyncAction::ERR_FILE_MISSING));
    QCOMPARE(a.execErrMsg, QStringLiteral("File to rename not found: '%1'").arg(a.getLocalPath()));
}

// A fourth setup, "changed", writes the file a second time after its size and time were noted.
// That row expects a warning and not an error: the file is kept on purpose. The messages hold '%1'
// for the path, which is known only once the directory exists.
void TestLocalFileOps::deleteFile_data()
{
    QTest::addColumn<QString>("setup"); // "file", "dir" or "none"
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("file goes to the trash") << "file" << true << int(SyncAction::STATUS_OK) << "";
    QTest::newRow("vanished") << "none" << false << int(SyncAction::ERR_LOCAL_FILE_DELETE)
                              << "Local file to delete not found: '%1'";
    QTest::newRow("folder is left alone") << "dir" << false << int(SyncAction::ERR_LOCAL_FILE_DELETE)
                                          << "File to delete is not a file: '%1'";
    QTest::newRow("saved again since the plan") << "changed" << false << int(SyncAction::WARN_SKIPPED)
                                                << "File changed since the run began, kept: '%1'";
}

void TestLocalFileOps::deleteFile()
{
    QFETCH(QString, setup);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The length of the row's name tells the files of the rows apart in the trash, which outlives
    // a row: "file goes to the trash" has 22 characters and gives victim-22.txt.
    const QString name = QStringLiteral("victim-%1.txt").arg(QString::fromLatin1(QTest::currentDataTag()).length());
    if (setup == QLatin1String("file") || setup == QLatin1String("changed"))
        write(name, "keep me recoverable");
    else if (setup == QLatin1String("dir"))
        QVERIFY(QDir(m_dir->path()).mkpath(name + QStringLiteral("/inner")));
    SyncAction a = action(QString(), name, "f");
    // What the plan saw.
    const QFileInfo planned(a.getLocalPath());
    // Read before the second write, so the action holds the old state. The text grows from 19 to
    // 22 bytes, so the change shows in the size even if both writes get the same time stamp.
    a.localSize = planned.size();
    a.localMtime = planned.lastModified();
    if (setup == QLatin1String("changed"))
        write(name, "the user's newer words");
    QCOMPARE(LocalFileOperations::execDeleteLocalFile(a), ok);
    QCOMPARE(int(a.status), status);
    QCOMPARE(a.execErrMsg, message.isEmpty() ? QString() : message.arg(a.getLocalPath()));
    if (setup == QLatin1String("file")) {
        QVERIFY(!QFile::exists(a.getLocalPath()));
        // Name and content must both be found, which shows that the file was moved and not
        // deleted. contains() is used because the trash may hold other files too.
        QVERIFY(trashFiles().contains(name + QStringLiteral("=keep me recoverable")));
    }
    // The folder inside is still there, so the refusal came before anything was removed.
    if (setup == QLatin1String("dir"))
        QVERIFY(QFileInfo(a.getLocalPath() + QStringLiteral("/inner")).isDir());
    if (setup == QLatin1String("changed"))
        QCOMPARE(QFile(a.getLocalPath()).size(), qint64(22));
}

void TestLocalFileOps::createDir_data()
{
    QTest::addColumn<QString>("relativeDir");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("status");
    QTest::newRow("created") << "" << false << int(SyncAction::STATUS_OK);
    QTest::newRow("parent missing") << "no/such" << false << int(SyncAction::ERR_PARENT_DIR_MISSING);
    QTest::newRow("already there") << "" << true << int(SyncAction::ERR_DIR_ALREADY_EXISTS);
}

// The operation creates exactly one level. With "no/such" as parent it must fail and leave not
// even "no" behind; an existing folder is reported as an error but stays.
void TestLocalFileOps::createDir()
{
    QFETCH(QString, relativeDir);
    QFETCH(bool, exists);
    QFETCH(int, status);
    if (exists)
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("new")));
    SyncAction a = action(relativeDir, QStringLiteral("new"), "d");
    QCOMPARE(LocalFileOperations::execCreateLocalDir(a), status == SyncAction::STATUS_OK);
    QCOMPARE(int(a.status), status);
    // True for the row "already there" as well, since that folder was made beforehand.
    QCOMPARE(QFileInfo(a.getLocalPath()).isDir(), status != SyncAction::ERR_PARENT_DIR_MISSING);
    QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/no")));
}

// A folder may go if it holds nothing but names that count as clutter, compared with regard to
// case: "Thumbs.db" does, "THUMBS.DB" does not. The message names the entry that stands in the way
// and leaves out the clutter beside it: with Thumbs.db and notes.txt it is 'notes.txt'. "<latin1>"
// is not a file name but tells deleteDir() to create one that a QString cannot express.
void TestLocalFileOps::deleteDir_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QStringList() << true << "";
    QTest::newRow("only deletable names") << QStringList{"Thumbs.db", ".DS_Store", "~$doc.docx"} << true << "";
    QTest::newRow("a user file stays") << QStringList{"Thumbs.db", "notes.txt"} << false
                                       << "Unable to delete local folder: '%1' (not empty: 'notes.txt')";
    QTest::newRow("a sub-folder stays") << QStringList{"inner/a.txt"} << false
                                        << "Unable to delete local folder: '%1' (not empty: 'inner')";
    QTest::newRow("case matters") << QStringList{"THUMBS.DB"} << false
                                  << "Unable to delete local folder: '%1' (not empty: 'THUMBS.DB')";
    // A conflicted copy holds a version found nowhere else.
    QTest::newRow("a conflicted copy stays") << QStringList{"a(pc's conflicted copy 2024-01-01).txt"} << false
                                             << "Unable to delete local folder: '%1' (not empty: "
                                                "'a(pc's conflicted copy 2024-01-01).txt')";
    // Qt's listing leaves such a name out; the folder is still not empty.
    QTest::newRow("a name that is not UTF-8 stays") << QStringList{"<latin1>"} << false
                                                    << "Unable to delete local folder: '%1' (not empty: "
                                                       "'a name that is not valid UTF-8')";
}

void TestLocalFileOps::deleteDir()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("gone")));
    // E9 is "é" in Latin-1, but in UTF-8 it opens a three-byte sequence, which the dot after it
    // breaks. The path is kept as bytes and used with system calls only, because a detour through
    // QString would change it.
    const QByteArray latin1 = QFile::encodeName(m_dir->path()) + "/gone/caf\xe9.txt";
    for (const QString &entry : entries) {
        if (entry == QLatin1String("<latin1>")) {
            const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        } else {
            write(QStringLiteral("gone/") + entry);
        }
    }
    SyncAction a = action(QString(), QStringLiteral("gone"), "d");
    QCOMPARE(LocalFileOperations::execDeleteLocalDir(a), ok);
    QCOMPARE(int(a.status), ok ? int(SyncAction::STATUS_OK) : int(SyncAction::ERR_DIR_DELETE));
    QCOMPARE(a.execErrMsg, message.isEmpty() ? QString() : message.arg(a.getLocalPath()));
    QCOMPARE(QFileInfo(a.getLocalPath()).isDir(), !ok);
    if (!ok) {
        // Checks every entry, clutter included: in the row with notes.txt, Thumbs.db must survive
        // too. The operation therefore has to look through the whole folder before it deletes the
        // first file.
        for (const QString &entry : entries)
            QVERIFY(entry == QLatin1String("<latin1>") ? ::access(latin1.constData(), F_OK) == 0
                                                        : QFile::exists(a.getLocalPath() + QLatin1Char('/') + entry));
    }
    ::unlink(latin1.constData()); // Qt cannot remove what it cannot list
}

CORVANE_TEST_MAIN(TestLocalFileOps)
#include "tst_localfileops.moc"
