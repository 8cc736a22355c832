// Sync root folder, file manager calls, autostart entry and folder icons.

#include "FakeFolderIconSink.h"
#include "LogCapture.h"
#include "RecordingShell.h"
#include "TestMain.h"
#include "TestSettingsStore.h"

#include "core/application/IconOverlay.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/DirUtil.h"
#include "core/StartOnStartup.h"
#include "database/SyncSetting.h"
#include "sync/IFileSystemDriverManager.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A drive manager whose drives have the status the test gives.
class FakeDriverManager : public IFileSystemDriverManager
{
public:
    // A test sets this field before the object under test asks; daemonStatus gives the same answer
    // for whatever setting it gets.
    orbelin::daemon::api::status status = orbelin::daemon::api::NO_DAEMON;
    orbelin::daemon::api::status daemonStatus(const SyncSetting &) override { return status; }
    void setDecryptWhenOffline(bool) override {}
    void setOnline(bool) override {}
};

// An absent file and an empty one both come back as an empty array, so a caller that must tell
// them apart checks the content or QFile::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each function that has a partner ending in _data once per row of that partner. The
// column names in addColumn and QFETCH must match in both name and type.
class TestDesktop : public QObject
{
    Q_OBJECT

private:
    // AppLocations is built with the address of m_config. Members are destroyed in reverse order,
    // so m_config has to stay declared before m_locations.
    ConfigurationManager m_config;
    std::unique_ptr<AppLocations> m_locations;

    // Builds a new DirUtil on the shared m_locations. The shell moves into the DirUtil, out of the
    // test's reach, so a test that wants to see the shell calls keeps its own shared pointer to
    // the record.
    std::unique_ptr<DirUtil> makeDirUtil(std::shared_ptr<RecordingShell::Calls> calls = {})
    {
        // Tests that don't care about the shell pass nothing and get a record of their own, so the
        // shell is never built with a null record.
        if (!calls)
            calls = std::make_shared<RecordingShell::Calls>();
        return std::make_unique<DirUtil>(m_locations.get(), nullptr, std::make_unique<RecordingShell>(calls));
    }

private slots:
    void initTestCase()
    {
        // Runs once before the other tests, which all rely on m_locations being set. The
        // configuration is loaded before AppLocations is built on it.
        m_config.load(QStringLiteral(":/config.json"));
        m_locations = std::make_unique<AppLocations>(&m_config);
    }

    void syncRoot_data()
    {
        QTest::addColumn<QVariant>("pathTemplate");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("warns");
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Every template that can't be used must end in this folder under home.
        const QString fallback = home + "/Calvenor Corvane";
        // An invalid QVariant means that the setting is not stored at all, which is normal and
        // gives no warning. The last row differs: there an empty text is stored, and that warns.
        QTest::newRow("no setting") << QVariant() << fallback << false;
        QTest::newRow("documents") << QVariant("${DOCUMENTS}/Safe") << documents + "/Safe" << false;
        // A bad variable spoils the whole template: the expected path is the plain fallback, not
        // the fallback with "/Safe" added.
        QTest::newRow("unknown variable") << QVariant("${NOPE}/Safe") << fallback << true;
        QTest::newRow("unclosed") << QVariant("${HOME/Safe") << fallback << true;
        QTest::newRow("empty result") << QVariant("") << fallback << true;
    }

    void syncRoot()
    {
        QFETCH(QVariant, pathTemplate);
        QFETCH(QString, expected);
        QFETCH(bool, warns);
        TestSettingsStore store;
        if (pathTemplate.isValid())
            store.open()->setValue("app/default_folder_name", pathTemplate);
        // Created after the setting is stored, so that only messages from the path lookup below
        // can count.
        LogCapture log;
        QCOMPARE(makeDirUtil()->getSyncRootPath(), expected);
        // Compares in both directions: a warning in a row that expects none fails as well.
        QCOMPARE(!log.texts(QtWarningMsg).isEmpty(), warns);
    }

    void proposeLocalFolder()
    {
        QTemporaryDir root;
        auto dirUtil = makeDirUtil();
        // The name in the calls below is a.b/c:d\e once the C++ escape is resolved. Its dot,
        // slash, colon and backslash each turn into an underscore, which gives a_b_c_d_e.
        const QString base = root.path() + "/a_b_c_d_e";
        QCOMPARE(dirUtil->proposeLocalFolder("a.b/c:d\\e", root.path()), base);
        QDir().mkpath(base);
        // The plain name counts as the first candidate, so the first suffix is _2 and not _1.
        QCOMPARE(dirUtil->proposeLocalFolder("a.b/c:d\\e", root.path()), base + "_2");
        // Creates _2 to _99; together with the plain folder made above, no candidate is free any
        // more.
        for (int i = 2; i < 100; ++i)
            QDir().mkpath(base + "_" + QString::number(i));
        // Every candidate exists: the last one is taken all the same.
        QCOMPARE(dirUtil->proposeLocalFolder("a.b/c:d\\e", root.path()), base + "_99");
    }

    void nestedPaths_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("nested");
        QTest::newRow("inside, backslashes") << "C:\\Data" << "C:/Data/Sub" << true;
        // A folder counts as nested in itself, and a slash at the end makes no difference.
        QTest::newRow("itself") << "/home/u/Data" << "/home/u/Data/" << true;
        // "/home/u/Data" is a textual prefix of "/home/u/Database", but no separator follows it
        // there, so a bare startsWith would give the wrong answer.
        QTest::newRow("common prefix only") << "/home/u/Data" << "/home/u/Database" << false;
        QTest::newRow("letter case counts") << "/home/u/data" << "/home/u/Data/x" << false;
    }

    void nestedPaths()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, nested);
        QCOMPARE(DirUtil::isNestedPath(a, b), nested);
        // The order of the arguments must not matter, so each row is checked both ways round.
        QCOMPARE(DirUtil::isNestedPath(b, a), nested);
    }

    void showInGraphicalShell()
    {
        QTemporaryDir root;
        const QString file = root.path() + "/report.txt";
        // The temporary QFile creates an empty file and closes it again at the end of this
        // statement.
        QFile(file).open(QIODevice::WriteOnly);
        auto calls = std::make_shared<RecordingShell::Calls>();
        auto dirUtil = makeDirUtil(calls);
        dirUtil->showInGraphicalShell(root.path() + "/missing");
        dirUtil->showInGraphicalShell(file);
        dirUtil->showInGraphicalShell(root.path());
        // Both lists hold exactly one path. This also proves that the missing path, which was
        // passed first, reached neither of them.
        QCOMPARE(calls->files, QStringList({file}));
        QCOMPARE(calls->folders, QStringList({root.path()}));
    }

    void autostartExecQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("blank") << "/opt/Calvenor Corvane Client" << "\"/opt/Calvenor Corvane Client\"";
        // Two layers of escaping meet in a desktop entry: quoting puts one backslash before the
        // quote and the dollar sign, then the rule for string values doubles that backslash. The
        // file therefore holds two backslashes before each of them.
        QTest::newRow("quote and dollar") << "/opt/a\"b$c" << "\"/opt/a\\\\\"b\\\\$c\"";
        // One backslash becomes two by quoting and four by the string rule; the literal here shows
        // eight because C++ escapes them once more.
        QTest::newRow("backslash") << "/opt/a\\b" << "\"/opt/a\\\\\\\\b\"";
        // A single percent sign would start a field code in an Exec line, so it is doubled.
        QTest::newRow("percent") << "/opt/50%" << "\"/opt/50%%\"";
    }

    void autostartExecQuoting()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(StartOnStartup::execLine(program), exec);
    }

    void autostart()
    {
        const QString entry = StartOnStartup::entryPath();
        // The temporary XDG_CONFIG_HOME of the test, never the real one.
        QVERIFY(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/"));
        QFile::remove(entry);
        QVERIFY(!StartOnStartup::isEnabled());
        // Switching off what is already off succeeds and must not create an entry.
        QVERIFY(StartOnStartup::disable());
        QVERIFY(!QFile::exists(entry));

        QVERIFY(StartOnStartup::enable());
        QVERIFY(StartOnStartup::isEnabled());
        // Kept as the reference: each later enable() has to produce these same bytes.
        const QByteArray written = readFile(entry);
        QVERIFY(written.startsWith("[Desktop Entry]\n"));
        QVERIFY(StartOnStartup::enable());
        QCOMPARE(readFile(entry), written);

        // An entry of a copy elsewhere counts as off and is replaced.
        QFile other(entry);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write("[Desktop Entry]\nType=Application\nExec=\"/elsewhere/client\"\n");
        // Closing flushes the text to disk before StartOnStartup reads the entry.
        other.close();
        QVERIFY(!StartOnStartup::isEnabled());
        QVERIFY(StartOnStartup::enable());
        QCOMPARE(readFile(entry), written);

        QVERIFY(StartOnStartup::disable());
        QVERIFY(!QFile::exists(entry));
    }

    void autostartWriteFailureIsReported()
    {
        const QString folder = QFileInfo(StartOnStartup::entryPath()).absolutePath();
        QFile::remove(StartOnStartup::entryPath());
        QDir(folder).removeRecursively();
        // Only the parent is created, which leaves the name of the autostart folder free for the
        // file below.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        // A file where the folder belongs: nothing can be written.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture log;
        QVERIFY(!StartOnStartup::enable());
        QVERIFY(!log.texts(QtWarningMsg).isEmpty());
        // Clears the way again, since enable() can't write an entry while this file stands in
        // place of the folder.
        QFile::remove(folder);
    }

    // Which folders get the icon: plain ones always, encrypted ones only while
    // their drive runs; a folder that names our icon already is left alone.
    void iconOverlay_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("driveStatus");
        QTest::addColumn<QString>("iconBefore");
        QTest::addColumn<QStringList>("writesOnAdd");
        QTest::addColumn<QStringList>("writesOnRemove");
        const QString ours = IconOverlay::iconUri();
        QTest::newRow("plain, no icon") << false << 196 << "" << QStringList{"set"} << QStringList{"clear"};
        // Adding writes nothing because the icon is already ours, yet removing still clears it.
        QTest::newRow("plain, our icon") << false << 196 << ours << QStringList{} << QStringList{"clear"};
        // A foreign icon is replaced, and removing clears the entry instead of bringing the old
        // icon back.
        QTest::newRow("plain, another icon") << false << 196 << "file:///x.png" << QStringList{"set"}
                                             << QStringList{"clear"};
        QTest::newRow("encrypted, drive running") << true << 1 << "" << QStringList{"set"} << QStringList{"clear"};
        // While the drive is stopped, removing is skipped as well as adding.
        QTest::newRow("encrypted, drive stopped") << true << 192 << "" << QStringList{} << QStringList{};
    }

    void iconOverlay()
    {
        QFETCH(bool, encrypted);
        QFETCH(int, driveStatus);
        QFETCH(QString, iconBefore);
        QFETCH(QStringList, writesOnAdd);
        QFETCH(QStringList, writesOnRemove);
        QTemporaryDir folder;
        auto state = std::make_shared<FakeFolderIconSink::State>();
        // Put straight into the state, so that this preparation does not show up among the
        // recorded writes.
        if (!iconBefore.isEmpty())
            state->icons.insert(folder.path(), iconBefore);
        FakeDriverManager drives;
        drives.status = orbelin::daemon::api::status(driveStatus);
        // The overlay gets a plain pointer to drives, which is declared earlier and so outlives
        // it.
        IconOverlay overlay(&drives, m_locations.get(), std::make_unique<FakeFolderIconSink>(state));
        SyncSetting setting;
        setting.setLocalDir(folder.path());
        setting.setEncryption(encrypted ? 2 : 0);

        // Takes the first word of each recorded write and empties the record, so that the second
        // call reports only what removeOverlay wrote.
        const auto verbs = [&state] {
            QStringList result;
            for (const QString &write : state->writes)
                result << write.section(' ', 0, 0);
            state->writes.clear();
            return result;
        };
        overlay.addOverlay(setting);
        QCOMPARE(verbs(), writesOnAdd);
        // Without a write there may be no icon to compare, as in the row with the stopped drive.
        if (!writesOnAdd.isEmpty())
            QCOMPARE(state->icons.value(folder.path()), IconOverlay::iconUri());
        overlay.removeOverlay(setting);
        QCOMPARE(verbs(), writesOnRemove);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it.
CORVANE_GUI_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
