/*
 * Puts a single set of edits through a sync while the test service misbehaves in a way the data
 * table picks. The JSON of each row goes unchanged to the service's control endpoint. The test
 * first brings both sides to a common start, changes both, and syncs with the fault in place.
 * After that run each expected entry need only exist on one side; the exact tree is demanded once
 * the fault is cleared and two clean runs have passed.
 */
#include "TestMain.h"

#include "SyncHarness.h"

#include <QtTest>

// Faults injected per endpoint: after the next clean run both sides agree and
// no user content is lost.
class TestSyncFaults : public QObject
{
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
};

void TestSyncFaults::faults_data()
{
    QTest::addColumn<QJsonObject>("fault");
    auto row = [](const char *name, const QJsonObject &fault) { QTest::newRow(name) << fault; };
    row("listing error", {{"endpoint", "listing"}, {"httpStatus", 500}});
    row("listing garbage", {{"endpoint", "listing"}, {"body", "garbage"}});
    row("listing hang", {{"endpoint", "listing"}, {"hang", true}});
    row("download error", {{"endpoint", "download"}, {"httpStatus", 500}});
    row("download hang", {{"endpoint", "download"}, {"hang", true}});
    row("download truncated", {{"endpoint", "download"}, {"body", "truncated"}});
    row("download bad padding", {{"endpoint", "download"}, {"body", "badpadding"}});
    row("download dropped", {{"endpoint", "download"}, {"body", "drop"}});
    row("download wrong iv", {{"endpoint", "download"}, {"iv", "00"}});
    row("upload error", {{"endpoint", "upload"}, {"httpStatus", 500}});
    row("upload reset", {{"endpoint", "upload"}, {"body", "reset"}});
    row("upload dropped", {{"endpoint", "upload"}, {"body", "drop"}});
    // Differs from the row above only by "when": the upload may have taken effect although its
    // answer is lost, so the next run can meet its own content on the service.
    row("upload answer lost", {{"endpoint", "upload"}, {"body", "drop"}, {"when", "after"}});
    row("new version error", {{"endpoint", "newVersion"}, {"serviceStatus", 10000}});
    row("trash error", {{"endpoint", "trashFile"}, {"httpStatus", 500}});
    row("create folder error", {{"endpoint", "createFolder"}, {"serviceStatus", 10000}});
    row("everything empty", {{"endpoint", "*"}, {"body", "empty"}});
}

void TestSyncFaults::faults()
{
    QFETCH(QJsonObject, fault);
    START(h);
    QVERIFY(writeFile(h.local(QStringLiteral("edit-local.txt")), "v1"));
    QVERIFY(writeFile(h.local(QStringLiteral("edit-remote.txt")), "v1"));
    QVERIFY(writeFile(h.local(QStringLiteral("delete-local.txt")), "v1"));
    QVERIFY(h.sync());
    // Changes on both sides, then a run with the fault, then a clean one.
    QVERIFY(writeFile(h.local(QStringLiteral("edit-local.txt")), "v2 local"));
    QVERIFY(writeFile(h.remote(QStringLiteral("edit-remote.txt")), "v2 remote"));
    QVERIFY(QFile::remove(h.local(QStringLiteral("delete-local.txt"))));
    QVERIFY(writeFile(h.local(QStringLiteral("new/local.txt")), "new local"));
    QVERIFY(writeFile(h.remote(QStringLiteral("newr/remote.txt")), "new remote"));
    // Folders are entries with the content "/". delete-local.txt is absent because its deletion
    // has to reach the service.
    const Tree expected{{"edit-local.txt", "v2 local"},   {"edit-remote.txt", "v2 remote"},
                        {"new", "/"},                   {"new/local.txt", "new local"},
                        {"newr", "/"},                  {"newr/remote.txt", "new remote"}};

    QVERIFY(!h.service.control(QStringLiteral("/__control/fault"), fault).value(QStringLiteral("id")).isUndefined());
    // True means that the run came to an end, not that its actions succeeded.
    QVERIFY(h.sync(120000));
    // Whatever failed, no user content is gone from both sides.
    for (const auto &entry : expected) {
        // A folder only has to exist, as its "/" is a marker and not file content.
        const bool somewhere = (QFile::exists(h.local(entry.first)) && (entry.second == "/"
                                                                           || fileContent(h.local(entry.first)) == entry.second))
                               || (QFile::exists(h.remote(entry.first)) && (entry.second == "/"
                                                                              || fileContent(h.remote(entry.first)) == entry.second));
        QVERIFY2(somewhere, qPrintable(entry.first));
    }
    h.service.control(QStringLiteral("/__control/faults/clear"));
    QVERIFY(h.sync(120000));
    QVERIFY(h.sync(120000));
    COMPARE_SIDES(h);
    // A fault may leave an extra conflicted copy, which is no loss, so such copies are filtered
    // out. The sides were just compared, so checking the local tree covers the remote one.
    QCOMPARE(describeTree(withoutConflicts(h.localTree())), describeTree(expected));
}

CORVANE_TEST_MAIN(TestSyncFaults)
#include "tst_syncfaults.moc"
