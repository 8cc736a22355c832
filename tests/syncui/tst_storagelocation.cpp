/*
 * Exercises the table in which each safe gets a local folder, and the dialog that offers the same
 * table for new safes. Fixture puts the view on a test database, and tests click the cell widgets,
 * pick folders through a replaced chooser and answer message boxes from a script.
 * createSyncSettings() then turns the checked rows into stored settings, and the tests read them
 * back from the DAO. The rule behind many of the cases is that a refused save stores none of the
 * rows and leaves older settings in place.
 */
#include "FailingRandom.h" // before any other OpenSSL header

#include "MessageBoxScript.h"
#include "SyncSettingsStore.h"
#include "TestMain.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/DirUtil.h"
#include "syncui/AdvancedStorageLocationView.h"
#include "syncui/DialogHelper.h"
#include "syncui/FolderCheck.h"
#include "syncui/LocalFolderView.h"
#include "syncui/NewFileSafeAvailableDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>

#include <memory>

namespace {

// The root folder id is derived from the safe id: "S1" gets "R-S1".
FilesafeTO_v2 safe(const QString &id, const QString &name, const QString &type = QStringLiteral("TEAMSAFE"))
{
    FilesafeTO_v2 s;
    s.safeId = id;
    s.safeName = name;
    s.safeType = type;
    s.rootFolderId = QStringLiteral("R-") + id;
    return s;
}

// Members are destroyed from the bottom up, so the view goes before the DirUtil, the locations and
// the DAO it points to. The temporary folder outlives the view as well.
struct Fixture
{
    explicit Fixture(bool encryption = true)
    {
        // Set before the other objects are created, because the view decides on its columns from
        // this switch: three without encryption, four with it.
        config.setBool(QStringLiteral("feature/encryption"), encryption);
        locations.reset(new AppLocations(&config));
        dirUtil.reset(new DirUtil(locations.get(), st.dao.get()));
        // The temporary path goes through FolderCheck::resolvedPath first, so that the plain
        // string comparisons in the tests work on one form of the path. The "base" folder itself
        // is not created here; tests that need it on disk call mkpath.
        base = FolderCheck::resolvedPath(dir.path()) + QStringLiteral("/base");
        // 74 is the path length from which a row shortens its text, see pathsAreShortened().
        view.reset(new AdvancedStorageLocationView(dirUtil.get(), locations.get(), 74, st.dao.get()));
        view->setDefaultFolder(base);
    }

    QTableWidget *table() const { return view->findChild<QTableWidget *>(); }
    QCheckBox *selectAll() const { return view->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox")); }
    QCheckBox *row(int r) const { return qobject_cast<QCheckBox *>(table()->cellWidget(r, 0)); }
    LocalFolderView *folder(int r) const { return qobject_cast<LocalFolderView *>(table()->cellWidget(r, 2)); }
    // Unlike the box in column 0, this one sits inside a container widget, so it has to be
    // searched for below the cell. Column 3 exists just with encryption switched on; without it
    // there is no cell widget to search.
    QCheckBox *encrypted(int r) const { return table()->cellWidget(r, 3)->findChild<QCheckBox *>(); }
    // Ids follow the position, S1 for the first name, S2 for the second. The database has its own
    // names for these ids, which is why settings read back later do not carry the names given
    // here.
    void setSafes(const QStringList &names)
    {
        QList<FilesafeTO_v2> list;
        for (int i = 0; i < names.size(); ++i)
            list << safe(QStringLiteral("S%1").arg(i + 1), names.at(i));
        view->setFileSafes(list);
    }

    SyncSettingsStore st;
    QTemporaryDir dir;
    ConfigurationManager config;
    std::unique_ptr<AppLocations> locations;
    std::unique_ptr<DirUtil> dirUtil;
    std::unique_ptr<AdvancedStorageLocationView> view;
    QString base;
};

} // namespace

class TestStorageLocation : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and each data row. The choosers installed below capture local variables
    // by reference, so none may stay installed once its test has returned.
    void cleanup() { DialogHelper::setFolderChooser({}); }

    void columnsAndProposals_data()
    {
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<int>("columns");
        QTest::newRow("plain") << false << 3;
        QTest::newRow("with encryption") << true << 4;
    }

    void columnsAndProposals()
    {
        QFETCH(bool, encryption);
        QFETCH(int, columns);
        Fixture f(encryption);
        QCOMPARE(f.table()->columnCount(), columns);
        QCOMPARE(f.table()->rowCount(), 0);
        QCOMPARE(f.selectAll()->checkState(), Qt::Checked);
        // An empty table counts as success and stores nothing.
        QVERIFY(f.view->createSyncSettings(true));
        QVERIFY(f.st.dao->getList().isEmpty());

        f.setSafes({"Private", "Team One"});
        QCOMPARE(f.table()->horizontalHeaderItem(2)->text(), QStringLiteral("Local Folder"));
        // The proposed folder is the default folder plus the safe's name.
        QCOMPARE(f.folder(1)->folder(), f.base + "/Team One");
        QVERIFY(f.row(0)->isChecked());
        if (encryption)
            QVERIFY(!f.encrypted(0)->isChecked());
    }

    void selectAllFollowsRows()
    {
        Fixture f;
        f.setSafes({"A", "B", "C"});
        // The signal carries the Qt::CheckState as a number: 1 is partially checked, 2 is checked.
        QSignalSpy states(f.view.get(), &AdvancedStorageLocationView::selectAllCheckBox_stateChanged);
        // Three checked rows minus B is partial, minus A and C is unchecked, and clicking all
        // three again is back to checked. The select-all box has to follow each of these without
        // being clicked itself.
        f.row(1)->click();
        QCOMPARE(f.view->selectAllCheckState(), Qt::PartiallyChecked);
        QCOMPARE(states.last().at(0).toInt(), 1);
        f.row(0)->click();
        f.row(2)->click();
        QCOMPARE(f.view->selectAllCheckState(), Qt::Unchecked);
        f.row(0)->click();
        f.row(1)->click();
        f.row(2)->click();
        QCOMPARE(f.view->selectAllCheckState(), Qt::Checked);
        QCOMPARE(states.last().at(0).toInt(), 2);

        f.row(0)->click();
        f.selectAll()->click(); // partial -> checked
        QCOMPARE(f.view->selectAllCheckState(), Qt::Checked);
        QVERIFY(f.row(0)->isChecked());
        // From checked, the next click clears all the rows, so the user's clicks do not stop at
        // the partial state here.
        f.selectAll()->click();
        QCOMPARE(f.view->selectAllCheckState(), Qt::Unchecked);
        QVERIFY(!f.row(0)->isChecked() && !f.row(1)->isChecked() && !f.row(2)->isChecked());
        // A new base folder re-proposes and checks every row again.
        f.view->setDefaultFolder(f.base + "/other/");
        // The default folder was given with a trailing slash, and the proposal must not contain a
        // doubled one.
        QCOMPARE(f.folder(2)->folder(), f.base + "/other/C");
        QVERIFY(f.row(2)->isChecked());
        QCOMPARE(f.view->selectAllCheckState(), Qt::Unchecked);
    }

    // "setup" holds steps separated by "; ", each a word and an argument, which the test carries
    // out before saving. "stored" lists what the DAO holds afterwards as name, mode and an
    // optional "encrypted"; mode is 0 for automatic and 1 for manual. "boxes" lists the titles of
    // the message boxes in order.
    void createSyncSettings_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("autoSync");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("boxes");

        QTest::newRow("two, automatic") << QStringList{"A", "B"} << "" << true << true << QStringList{"A 0", "B 0"}
                                        << QStringList{};
        QTest::newRow("manual") << QStringList{"A"} << "" << false << true << QStringList{"A 1"} << QStringList{};
        QTest::newRow("second unchecked") << QStringList{"A", "B"} << "uncheck 1" << true << true
                                          << QStringList{"A 0"} << QStringList{};
        QTest::newRow("encrypted row") << QStringList{"A", "B"} << "encrypt 1" << true << true
                                       << QStringList{"A 0", "B 0 encrypted"} << QStringList{};
        // "A.B" and "A_B" lead to the same proposed folder, so the two rows collide although the
        // names differ.
        QTest::newRow("one proposal for two") << QStringList{"A.B", "A_B"} << "" << true << false << QStringList{}
                                              << QStringList{"Info"};
        // The failing row stands between two good ones. A comes first and could be stored, yet the
        // expected list is empty: one bad folder stops the whole set.
        QTest::newRow("folder cannot be made") << QStringList{"A", "B", "C"} << "file B" << true << false
                                               << QStringList{} << QStringList{"Info"};
        // An encrypted row needs an empty folder; the file put into B is enough for a refusal.
        QTest::newRow("encrypted on a full folder") << QStringList{"A", "B"} << "encrypt 1; fill B" << true << false
                                                    << QStringList{} << QStringList{"Info"};
        QTest::newRow("encrypted, no drive key") << QStringList{"A", "B"} << "encrypt 1; failing random" << true
                                                 << false << QStringList{} << QStringList{"Warning"};
        // Row A needs no key and B cannot save its key. The expected list is still empty, so
        // nothing of A may remain after B has failed.
        QTest::newRow("second not stored") << QStringList{"A", "B"} << "encrypt 1; keys fail" << true << false
                                           << QStringList{} << QStringList{"Warning"};
        QTest::newRow("overlap declined") << QStringList{"A"} << "existing A; answer No" << true << false
                                          << QStringList{"Old 0"} << QStringList{"Folder already used!"};
        QTest::newRow("overlap replaced") << QStringList{"A"} << "existing A; answer Yes" << true << true
                                          << QStringList{"A 0"} << QStringList{"Folder already used!"};
        // The old setting covers the base folder, which contains both rows' folders. Each row asks
        // its own question, and after two times Yes the old setting is gone and both new ones are
        // there.
        QTest::newRow("two rows inside one setting") << QStringList{"A", "B"} << "existing base; answer Yes; answer Yes"
                                                     << true << true << QStringList{"A 0", "B 0"}
                                                     << QStringList{"Folder already used!", "Folder already used!"};
    }

    void createSyncSettings()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, setup);
        QFETCH(bool, autoSync);
        QFETCH(bool, result);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, boxes);
        Fixture f;
        f.setSafes(names);
        MessageBoxScript script;
        // Declared outside the loop so that it stays in force until the save. It is released
        // straight after createSyncSettings(), before the results are read.
        std::unique_ptr<FailingRandom> failingRandom;
        for (const QString &step : setup.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            // Takes the part after the first space: "encrypt 1" gives "1", "file B" gives "B".
            const QString arg = step.section(' ', 1);
            if (step.startsWith("uncheck"))
                f.row(arg.toInt())->click();
            else if (step.startsWith("encrypt"))
                f.encrypted(arg.toInt())->setChecked(true);
            else if (step.startsWith("file")) {
                // The parent folder has to exist, because opening a file for writing creates the
                // file but not its folders.
                QDir().mkpath(f.base);
                QFile file(f.base + "/" + arg);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // A folder below a file cannot be made.
                f.folder(1)->setFolder(f.base + "/" + arg + "/inner");
            } else if (step.startsWith("fill")) {
                QDir().mkpath(f.base + "/" + arg);
                QFile file(f.base + "/" + arg + "/x");
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else if (step.startsWith("existing")) {
                // "base": the default folder itself holds the old setting.
                const QString folder = arg == "base" ? f.base : f.base + "/" + arg;
                QDir().mkpath(folder);
                // S3 is used because the rows take S1 and S2 in the cases with an existing
                // setting, so the old setting belongs to a different safe.
                SyncSetting s;
                s.setSafeId("S3");
                s.setLocalDir(folder);
                QVERIFY(f.st.dao->add(s));
                // Stored under the safe named "Archive"; call it Old.
                DatabaseFixture::run("UPDATE file_safe SET safe_name = 'Old' WHERE safe_id = 'S3'");
            } else if (step == "keys fail") {
                f.st.keys->failSave = true;
            } else if (step == "failing random") {
                failingRandom.reset(new FailingRandom);
            } else if (step.startsWith("answer")) {
                script.add(arg == "Yes" ? QMessageBox::Yes : QMessageBox::No);
            }
        }
        // Setups without an "answer" step expect plain notices, so one Ok is queued for each
        // expected box. With an "answer" step the script already has its replies in order.
        for (int i = 0; i < boxes.size(); ++i)
            if (!setup.contains("answer"))
                script.add(QMessageBox::Ok);

        QCOMPARE(f.view->createSyncSettings(autoSync), result);
        failingRandom.reset();
        QCOMPARE(script.titles, boxes);
        // Names come back from the database, where S1 is "Private" and S2 is "Team", so they are
        // mapped to the A and B of the table. An automatic setting for S1 becomes "A 0". The lines
        // are sorted because the order of the DAO's list is not tested; new rows must give
        // "stored" in sorted order.
        QStringList seen;
        for (const SyncSetting &s : f.st.dao->getList())
            seen << QStringLiteral("%1 %2%3").arg(s.safeName() == "Private" ? "A" : s.safeName() == "Team" ? "B"
                                                                                                       : s.safeName())
                        .arg(s.mode())
                        .arg(s.isEncrypted() ? " encrypted" : "");
        seen.sort();
        QCOMPARE(seen, stored);
    }

    // "picked" is relative to the base folder, and an empty string means the base folder itself,
    // which contains the folder of row B. Picking the row's own folder again raises no box and
    // changes nothing.
    void rowPicks_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("taken");
        QTest::newRow("another row's folder") << "B" << "Duplicate local folder" << false;
        QTest::newRow("inside another row's folder") << "B/sub" << "Already synchronized folder" << false;
        QTest::newRow("around another row's folder") << "" << "Already synchronized folder" << false;
        QTest::newRow("own folder again") << "A" << "" << false;
        QTest::newRow("free folder") << "elsewhere" << "" << true;
    }

    void rowPicks()
    {
        QFETCH(QString, picked);
        QFETCH(QString, title);
        QFETCH(bool, taken);
        Fixture f;
        f.setSafes({"A", "B"});
        const QString target = picked.isEmpty() ? f.base : f.base + "/" + picked;
        // The picked folder is created first, as a real chooser would return an existing one.
        QDir().mkpath(target);
        DialogHelper::setFolderChooser(
            [&](QWidget *, const QString &) { return std::optional<QStringList>(QStringList{target}); });
        MessageBoxScript script({QMessageBox::Ok});
        f.folder(0)->findChild<QToolButton *>(QStringLiteral("changeFolder"))->click();
        QCOMPARE(script.titles, title.isEmpty() ? QStringList{} : QStringList{title});
        // A refused pick must leave the earlier proposal standing, not an empty field.
        QCOMPARE(f.folder(0)->folder(), taken ? target : f.base + "/A");
    }

    // Yes to "Folder already used!" at the pick removes nothing until the
    // new setting is stored.
    void pickedReplacementWaitsForSave_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("close") << false;
        QTest::newRow("save") << true;
    }

    void pickedReplacementWaitsForSave()
    {
        QFETCH(bool, save);
        Fixture f;
        const QString used = f.base + "/used";
        QDir().mkpath(used);
        // A stored setting of another safe already uses the folder that is going to be picked.
        SyncSetting old;
        old.setSafeId("S3");
        old.setLocalDir(used);
        QVERIFY(f.st.dao->add(old));
        f.setSafes({"A"});
        QSignalSpy removed(f.st.dao.get(), &SyncSettingsDao::settingRemoved);
        QStringList order;
        // The view serves as context object, so the connections end when the view is destroyed.
        // The list records the order of the two signals, which counting them separately could not
        // show.
        QObject::connect(f.st.dao.get(), &SyncSettingsDao::settingRemoved, f.view.get(),
                         [&](SyncSetting) { order << "removed"; });
        QObject::connect(f.st.dao.get(), &SyncSettingsDao::settingAdded, f.view.get(),
                         [&](SyncSetting) { order << "added"; });
        DialogHelper::setFolderChooser(
            [&](QWidget *, const QString &) { return std::optional<QStringList>(QStringList{used}); });
        {
            // Each phase has its own script in its own scope, so the save below starts without
            // queued answers or recorded titles.
            MessageBoxScript script({QMessageBox::Yes});
            f.folder(0)->findChild<QToolButton *>(QStringLiteral("changeFolder"))->click();
            QCOMPARE(script.titles, QStringList{"Folder already used!"});
        }
        QCOMPARE(f.folder(0)->folder(), used);
        QCOMPARE(removed.count(), 0);
        if (save) {
            MessageBoxScript script; // no further question: agreed at the pick
            QVERIFY(f.view->createSyncSettings(true));
            QVERIFY(script.titles.isEmpty());
            // The old setting has to go before the new one arrives, since both use the same
            // folder.
            QCOMPARE(order, (QStringList{"removed", "added"}));
            QCOMPARE(f.st.dao->getList().size(), 1);
            // "Private" is the database name of S1, so the one remaining setting is the new one
            // and not the old one of S3.
            QCOMPARE(f.st.dao->getList().first().safeName(), QStringLiteral("Private"));
        } else {
            // Destroying the view stands for closing without saving. The Yes given at the pick has
            // to be forgotten with it, and the old setting is still found under its id.
            f.view.reset();
            QCOMPARE(f.st.dao->get(old.id()).id(), old.id());
        }
    }

    // The two rows sit on either side of the limit of 74 passed by Fixture: 73 characters are
    // shown in full, 74 are shortened.
    void pathsAreShortened_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("elided");
        QTest::newRow("73") << 73 << false;
        QTest::newRow("74") << 74 << true;
    }

    void pathsAreShortened()
    {
        QFETCH(int, length);
        QFETCH(bool, elided);
        Fixture f;
        f.setSafes({"A"});
        // The slash counts as one character, so length - 1 letters follow it.
        const QString path = "/" + QString(length - 1, QLatin1Char('x'));
        f.folder(0)->setFolder(path);
        auto *line = f.folder(0)->findChild<QLineEdit *>();
        QCOMPARE(line->toolTip(), path);
        // Half of 74 is 37, so the first and last 37 characters stay around the dots. The tooltip
        // keeps the whole path.
        QCOMPARE(line->text(), elided ? path.left(37) + "..." + path.right(37) : path);
    }

    void newFileSafeDialog()
    {
        SyncSettingsStore st;
        ConfigurationManager config;
        config.setBool(QStringLiteral("feature/encryption"), true);
        AppLocations locations(&config);
        DirUtil dirUtil(&locations, st.dao.get());
        NewFileSafeAvailableDialog dialog(&dirUtil, &locations, st.dao.get());
        auto *table = dialog.findChild<QTableWidget *>();
        auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
        auto *save = dialog.findChild<QPushButton *>(QStringLiteral("saveButton"));
        QVERIFY(dialog.findChild<QToolButton *>(QStringLiteral("switchDefaultFolderButton"))->isHidden());

        dialog.showForSafes({safe("S1", "Private", "PRIVATE"), safe("S2", "Team")});
        QVERIFY(dialog.isVisible());
        // Unchecking a row and closing must leave two kinds of trace out: no stored setting now,
        // and no unchecked row when the dialog is shown again below.
        qobject_cast<QCheckBox *>(table->cellWidget(0, 0))->click();
        close->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(st.dao->getList().isEmpty());

        // Fresh rows every time; a set that cannot be stored keeps it open.
        dialog.showForSafes({safe("S1", "A.B"), safe("S2", "A_B")});
        QVERIFY(qobject_cast<QCheckBox *>(table->cellWidget(0, 0))->isChecked());
        {
            MessageBoxScript script({QMessageBox::Ok});
            save->click();
            QCOMPARE(script.titles, QStringList{"Info"});
        }
        QVERIFY(dialog.isVisible());
        // With the second row unchecked, nothing competes for the shared folder any more, so the
        // same dialog can be saved without being filled anew.
        qobject_cast<QCheckBox *>(table->cellWidget(1, 0))->click();
        save->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(st.dao->getList().size(), 1);
        // Saving from this dialog stores mode 0, the automatic one.
        QCOMPARE(st.dao->getList().first().mode(), 0);
        // No default folder was set here, so the saved row's folder lies below the sync root and
        // not in a temporary folder that cleans up after itself.
        QDir(dirUtil.getSyncRootPath()).removeRecursively();
    }
};

CORVANE_GUI_TEST_MAIN(TestStorageLocation)
#include "tst_storagelocation.moc"
