#include "TestEnvironment.h"

#include "SyncHarness.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdio>

// Two devices on one account: this test's engine (device A) and a second
// engine with its own database and folder (device B), run as a child
// process against the same stand-in. B acts between A's plan and A's
// action, at a fixed point: when A asks the service for the object it is
// about to replace or trash. No version may be lost, both folders and the
// service agree after each device has run twice, and one more run does
// nothing.

namespace {

const char *const deviceFolderVar = "TWO_DEVICES_FOLDER";

// Device B: one run of its setting of the safe's root, made on its first run.
int runDevice()
{
    DevService::trustTestCa();
    SyncHarness h;
    if (!h.connectClient(qEnvironmentVariable("TWO_DEVICES_URL"), qEnvironmentVariable(deviceFolderVar)))
        return 3;
    const QList<SyncSetting> settings = h.syncSettingsDao->getList();
    h.settingId = settings.isEmpty() ? h.addSetting(QStringLiteral("/"), h.localRoot) : settings.first().id();
    if (h.settingId <= 0)
        return 5;
    if (!h.sync(120000))
        return 4;
    const QMap<QString, int> statuses = h.statuses();
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        std::printf("status %d %s\n", it.value(), qPrintable(it.key()));
    std::fflush(stdout);
    return 0;
}

class OtherDevice
{
public:
    explicit OtherDevice(SyncHarness &h)
        : m_h(h)
    {
        QDir().mkpath(root());
    }

    QString root() const { return m_dir.path() + QStringLiteral("/local"); }
    QString local(const QString &rel) const { return root() + QLatin1Char('/') + rel; }
    Tree localTree() const { return readTree(root()); }

    // One run of device B; its output (the statuses of its actions) in lastOutput.
    bool sync()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(deviceFolderVar), m_dir.path());
        env.insert(QStringLiteral("TWO_DEVICES_URL"), m_h.service.url());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForFinished(180000)) {
            child.kill();
            child.waitForFinished();
            return false;
        }
        lastOutput = QString::fromUtf8(child.readAllStandardOutput());
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            qWarning("device B ended with %d (%s)", child.exitCode(),
                     child.exitStatus() == QProcess::NormalExit ? "exit" : "crash");
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    QString lastOutput;

private:
    SyncHarness &m_h;
    QTemporaryDir m_dir;
};

// Runs B once when A asks the service about path (A's check before its
// action), after B's own edit.
void actOnceBefore(SyncHarness &a, OtherDevice &b, const QString &path, std::function<void()> edit, bool *acted)
{
    a.filesafeRI->setListingHook([&b, path, edit, acted](const QString &asked) {
        if (*acted || asked != path)
            return;
        *acted = true;
        edit();
        QVERIFY(b.sync());
    });
}

// Every content of a tree, conflicted copies included.
QByteArrayList contents(const Tree &tree)
{
    QByteArrayList list;
    for (const auto &entry : tree) {
        if (entry.second != "/")
            list << entry.second;
    }
    return list;
}

} // namespace

class TestTwoDevices : public QObject
{
    Q_OBJECT

private slots:
    void otherDeviceActsBetweenPlanAndAction_data();
    void otherDeviceActsBetweenPlanAndAction();
};

void TestTwoDevices::otherDeviceActsBetweenPlanAndAction_data()
{
    QTest::addColumn<int>("scenario");
    QTest::newRow("B saves a version of the file A deletes") << 0;
    QTest::newRow("B saves a version while A uploads its own") << 1;
    QTest::newRow("B adds a file to the folder A deletes") << 2;
}

void TestTwoDevices::otherDeviceActsBetweenPlanAndAction()
{
    QFETCH(int, scenario);
    START(a);
    OtherDevice b(a);
    writeFile(a.local(QStringLiteral("f.txt")), "first version");
    writeFile(a.local(QStringLiteral("d/a.txt")), "in the folder");
    QVERIFY(a.sync());
    QVERIFY(b.sync());
    QCOMPARE(describeTree(b.localTree()), describeTree(a.remoteTree()));

    bool acted = false;
    QString checked;
    QByteArrayList versions;
    switch (scenario) {
    case 0:
        QFile::remove(a.local(QStringLiteral("f.txt")));
        checked = QStringLiteral("/f.txt");
        actOnceBefore(a, b, checked, [&b]() { writeFile(b.local(QStringLiteral("f.txt")), "B's version"); }, &acted);
        versions << "B's version";
        break;
    case 1:
        writeFile(a.local(QStringLiteral("f.txt")), "A's longer version");
        checked = QStringLiteral("/f.txt");
        actOnceBefore(a, b, checked, [&b]() { writeFile(b.local(QStringLiteral("f.txt")), "B's version"); }, &acted);
        versions << "A's longer version" << "B's version";
        break;
    default:
        QVERIFY(QDir(a.local(QStringLiteral("d"))).removeRecursively());
        checked = QStringLiteral("/d");
        actOnceBefore(a, b, checked, [&b]() { writeFile(b.local(QStringLiteral("d/new.txt")), "B's new file"); },
                      &acted);
        versions << "B's new file";
        break;
    }
    QVERIFY(a.sync());
    QVERIFY(acted);
    a.filesafeRI->setListingHook(nullptr);
    // A left the path alone and said so.
    const QString path = checked.mid(1);
    QVERIFY2(a.statuses().value(path) == SyncAction::WARN_SKIPPED,
             qPrintable(QStringLiteral("%1: %2").arg(path).arg(a.statuses().value(path))));

    for (int round = 0; round < 2; ++round) {
        QVERIFY(a.sync());
        QVERIFY(b.sync());
    }
    // Every version still exists: on the service, in a folder, or as a
    // conflicted copy.
    const QByteArrayList everywhere = contents(a.remoteTree()) + contents(a.localTree()) + contents(b.localTree());
    for (const QByteArray &version : qAsConst(versions))
        QVERIFY2(everywhere.contains(version), version.constData());
    COMPARE_SIDES(a);
    QCOMPARE(describeTree(withoutConflicts(b.localTree())), describeTree(a.remoteTree()));

    // And nothing is left to do on either device.
    QVERIFY(a.sync());
    QVERIFY2(a.statuses().isEmpty(), qPrintable(QStringList(a.statuses().keys()).join(QLatin1Char(','))));
    QVERIFY(b.sync());
    QVERIFY2(!b.lastOutput.contains(QStringLiteral("status")), qPrintable(b.lastOutput));
}

int main(int argc, char *argv[])
{
    TestEnvironment testEnvironment;
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(deviceFolderVar))
        return runDevice();
    TestTwoDevices tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_twodevices.moc"
