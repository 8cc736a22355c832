/*
 * Checks the widget that lists sync settings in a table and shows the current one in a detail
 * pane. A fixture joins a settings store, a temporary folder and a real FileSyncSettingsView,
 * whose row widgets are replaced by stubs. Tests change settings through the store or its dao, and
 * the view rebuilds its table from that without being told to reload. They then send clicks, keys
 * or signals and read back the current index, the labels, the button states and the stored
 * settings. Message boxes are answered by a MessageBoxScript, which has to exist before the slot
 * that opens them runs.
 */
#include "MessageBoxScript.h"
#include "SyncSettingsStore.h"
#include "StubRow.h"
#include "TestMain.h"

#include "syncui/FileSyncSettingsView.h"
#include "syncui/ISettingsSyncSettingView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

// The store knows three safes by key: S1 is "Private", S2 is "Team" and S3 is "Archive". By name
// they sort as S3, S1, S2, which decides the row numbers used throughout the tests.
struct ListFixture
{
    ListFixture()
    {
        // The view works on the store's dao through a plain pointer, so the store has to outlive
        // it. The row factory captures this, which ties the view to this one fixture object.
        view.reset(new FileSyncSettingsView(
            st.dao.get(),
            [this](const SyncSetting &s, QWidget *parent) {
                // Counts each row ever built, not the rows alive now, so a test can tell how many
                // rebuilds took place.
                ++rowsMade;
                auto *row = new StubRow(parent);
                row->setObjectName(QStringLiteral("row%1").arg(s.id()));
                // A row shows its setting in child widgets, as the real one does.
                auto *text = new QLabel(s.safeName(), row);
                text->setObjectName(QStringLiteral("text"));
                // The text covers x 10 to 129 of the row and leaves the part right of it free. The
                // mouse tests need both areas, one to hit the label and one to miss it.
                text->setGeometry(10, 2, 120, 16);
                return row;
            },
            nullptr));
        view->resize(650, 400);
    }

    QTableView *table() const { return view->findChild<QTableView *>(QStringLiteral("tableView")); }
    // Searches the whole tree below the view and returns null if no child has both this type and
    // this name; the helpers below use the result unchecked.
    template<typename T> T *child(const char *name) const { return view->findChild<T *>(QLatin1String(name)); }
    QString label(const char *name) const { return child<QLabel>(name)->text(); }
    // Asks isHidden() instead of isVisible(), because a child of a window that was never shown is
    // not visible even when nothing has hidden it, and several tests never show the view.
    bool shown(const char *name) const { return !child<QWidget>(name)->isHidden(); }
    // The model keeps the whole setting under Qt::UserRole + 2. With no current index the variant
    // is invalid and a default-constructed SyncSetting comes back.
    SyncSetting current() const
    {
        return table()->currentIndex().data(Qt::UserRole + 2).value<SyncSetting>();
    }
    // The safe names of the rows that carry the highlight.
    QStringList highlighted() const
    {
        QStringList names;
        for (int row = 0; row < table()->model()->rowCount(); ++row) {
            const QModelIndex index = table()->model()->index(row, 0);
            QWidget *widget = table()->indexWidget(index);
            // The highlight is a dynamic "class" property on the row widget, not the table's own
            // selection, so it can get out of step with the current index and has to be checked
            // separately.
            if (widget && widget->property("class").toStringList().contains(QStringLiteral("selected")))
                names << index.data(Qt::UserRole + 2).value<SyncSetting>().safeName();
        }
        return names;
    }
    // Joins safe name and remote folder for each row from top to bottom, so "Private" with
    // "/Alpha" reads "Private/Alpha".
    QStringList order() const
    {
        QStringList names;
        for (int row = 0; row < table()->model()->rowCount(); ++row) {
            const SyncSetting s = table()->model()->index(row, 0).data(Qt::UserRole + 2).value<SyncSetting>();
            names << s.safeName() + s.remoteDir();
        }
        return names;
    }

    // Members are destroyed in reverse order, so view has to stay last: it goes first, while the
    // dao it points to and the counter its row factory writes to still exist.
    SyncSettingsStore st;
    QTemporaryDir dir;
    int rowsMade = 0;
    std::unique_ptr<FileSyncSettingsView> view;
};

} // namespace

class TestSyncSettingsList : public QObject
{
    Q_OBJECT
private slots:
    void emptyList()
    {
        ListFixture f;
        // The spies are attached after the view was constructed, so only the explicit reload below
        // can account for the one signal expected, which reports a count of 0 for an empty list.
        QSignalSpy attention(f.view.get(), &IFileSyncSettingsView::attentionCountChanged);
        QSignalSpy syncOne(f.view.get(), &IFileSyncSettingsView::syncOneRequested);
        f.view->reloadSyncSettings();
        QCOMPARE(attention.count(), 1);
        QCOMPARE(attention.at(0).at(0).toInt(), 0);
        QCOMPARE(f.table()->model()->rowCount(), 0);
        QVERIFY(f.label("localFolderLabel").isEmpty());
        QVERIFY(!f.shown("folderInSafeLabel") && !f.shown("roleLabel") && !f.shown("remoteFolderLabel"));
        QVERIFY(!f.child<QCheckBox>("autoSyncCheckBox")->isChecked());
        QVERIFY(f.child<QToolButton>("addSettingButton")->isEnabled());

        // Nothing current: Sync and Delete do nothing at all.
        MessageBoxScript script;
        // The slots are called by name through the meta-object, which works whatever their access
        // level. Renaming a slot therefore means changing the string here too.
        QMetaObject::invokeMethod(f.view.get(), "on_syncSettingNowButton_clicked");
        QMetaObject::invokeMethod(f.view.get(), "on_deleteSettingButton_clicked");
        QCOMPARE(syncOne.count(), 0);
        QVERIFY(script.titles.isEmpty());
        // The check box is inert until a setting is shown.
        f.child<QCheckBox>("autoSyncCheckBox")->setChecked(true);
        QVERIFY(f.st.dao->getList().isEmpty());
    }

    void showFolderButtonShowsItsPicture()
    {
        ListFixture f;
        auto *button = f.child<QPushButton>("showLocalFolderButton");
        QVERIFY(button->text().isEmpty());
        // The form names a built-in picture; a missing one leaves an empty button.
        const QPixmap picture = button->icon().pixmap(button->iconSize());
        QVERIFY(!picture.isNull());
        // QIcon may return a picture smaller than the size asked for, so a non-null pixmap alone
        // would not show that it fills the icon area.
        QCOMPARE(picture.size(), QSize(16, 16));
        QVERIFY(picture.toImage().hasAlphaChannel());
    }

    void orderAndDetails()
    {
        ListFixture f;
        const QString d = f.dir.path();
        // Settings are added in an order that matches neither the expected one nor the local
        // folder names: sorting by local folder would put /Zeta (folder a) before / (folder b).
        // Only safe name, then remote folder, gives the expected list.
        f.st.add("S2", d + "/t", 0, "/Docs");
        f.st.add("S1", d + "/b", 0, "/");
        f.st.add("S1", d + "/a", 0, "/Zeta");
        f.st.add("S1", d + "/c", 0, "/Alpha");
        QCOMPARE(f.order(), (QStringList{"Private/", "Private/Alpha", "Private/Zeta", "Team/Docs"}));
        // Each rebuild makes a new widget for every setting: none for the empty list at
        // construction, then 1, 2, 3 and 4 after the four additions, 10 in total.
        QCOMPARE(f.rowsMade, 0 + 1 + 2 + 3 + 4);
        QVERIFY(f.view->findChild<StubRow *>(QStringLiteral("row1")));
        // Rows and models of earlier rebuilds are freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.view->findChildren<StubRow *>().size(), 4);
        QCOMPARE(f.view->findChildren<QStandardItemModel *>().size(), 1);

        // The first setting stays selected; the safe's root of a private safe
        // shows no folder row and no role row.
        QCOMPARE(f.current().safeName(), QStringLiteral("Team"));
        // Emitting clicked by hand does not move a table's current index, as a real mouse press
        // would. The next check passes only because the view itself makes the clicked row current.
        f.table()->clicked(f.table()->model()->index(0, 0));
        QCOMPARE(f.current().remoteDir(), QStringLiteral("/"));
        QVERIFY(!f.shown("folderInSafeLabel") && !f.shown("roleLabel"));
        // The team safe shows its role and its folder.
        f.table()->clicked(f.table()->model()->index(3, 0));
        // Row 3 is the Team setting. It was added first and has moved down as the three Private
        // settings sorted in above it.
        QCOMPARE(f.label("detailSyncSpaceName"), QStringLiteral("Team"));
        QCOMPARE(f.label("roleValue"), QStringLiteral("Editor"));
        QCOMPARE(f.label("remoteFolderLabel"), QStringLiteral("/Docs"));
        QVERIFY(f.shown("folderInSafeLabel") && f.shown("roleLabel") && f.shown("roleLine"));
        // A missing local folder shows red.
        QVERIFY(f.child<QLabel>("localFolderLabel")->styleSheet().contains("red"));
    }

    // The selection follows the setting's id, not its row number. When that setting is gone, the
    // first row becomes current.
    void selectionAcrossRebuilds()
    {
        ListFixture f;
        const QString d = f.dir.path();
        f.st.add("S1", d + "/a");
        const SyncSetting team = f.st.add("S2", d + "/b");
        f.table()->clicked(f.table()->model()->index(1, 0));
        QCOMPARE(f.current().id(), team.id());
        // Rows go from Private, Team to Archive, Private, Team, so the selected Team setting moves
        // from row 1 to row 2 and has to be found again by id.
        f.st.add("S3", d + "/c"); // "Archive" sorts first
        QCOMPARE(f.current().id(), team.id());
        QVERIFY(f.st.dao->remove(team));
        // Rows left are Archive and Private. The selection goes to the top, not to Private, the
        // neighbour of the removed row.
        QCOMPARE(f.table()->currentIndex().row(), 0);
        QCOMPARE(f.current().safeName(), QStringLiteral("Archive"));
    }

    void keys_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("end");
        // The columns are the number of settings, the row selected first, the key and the row
        // expected afterwards. The selection stops at both ends and does not wrap around.
        QTest::newRow("down") << 3 << 0 << int(Qt::Key_Down) << 1;
        QTest::newRow("up") << 3 << 2 << int(Qt::Key_Up) << 1;
        QTest::newRow("up on first") << 3 << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("down on last") << 3 << 2 << int(Qt::Key_Down) << 2;
        QTest::newRow("single row down") << 1 << 0 << int(Qt::Key_Down) << 0;
        QTest::newRow("single row up") << 1 << 0 << int(Qt::Key_Up) << 0;
    }

    void keys()
    {
        QFETCH(int, rows);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, end);
        ListFixture f;
        // Listed in sorted order (Archive, Private, Team), so the setting added at position i also
        // ends up in row i and start and end can be read as table rows.
        const QStringList safes{"S3", "S1", "S2"};
        for (int i = 0; i < rows; ++i)
            f.st.add(safes.at(i), f.dir.path() + "/" + QString::number(i));
        f.table()->clicked(f.table()->model()->index(start, 0));
        // The key goes to the view, not to the table, so the arrows must work even when the table
        // itself does not receive them.
        QTest::keyClick(f.view.get(), Qt::Key(key));
        QCOMPARE(f.table()->currentIndex().row(), end);
        QCOMPARE(f.label("detailSyncSpaceName"), f.current().safeName());
    }

    // However the current row moves, the pane shows its setting and exactly
    // that row is highlighted; "-" and "Sync" act on it.
    void paneAndHighlightFollowTheCurrentRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse on a row's text") << "text";
        QTest::newRow("mouse on a row's free part") << "row";
        QTest::newRow("selection model") << "model";
        QTest::newRow("right click") << "context";
        QTest::newRow("key") << "key";
        QTest::newRow("rebuild") << "rebuild";
    }

    void paneAndHighlightFollowTheCurrentRow()
    {
        QFETCH(QString, how);
        ListFixture f;
        const QString d = f.dir.path();
        f.st.add("S3", d + "/a");
        f.st.add("S1", d + "/b");
        f.st.add("S2", d + "/c");
        // Mouse clicks and visualRect() need real geometry, so the window has to be on screen
        // before rows are hit.
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        QCOMPARE(f.label("detailSyncSpaceName"), QStringLiteral("Archive"));
        QCOMPARE(f.highlighted(), QStringList{"Archive"});

        // A plain QModelIndex and the row widget are good only until the next rebuild, which
        // replaces both model and rows. The branches that use them add no setting in between.
        const QModelIndex second = f.table()->model()->index(1, 0);
        QWidget *row = f.table()->indexWidget(second);
        QVERIFY(row);
        if (how == "text") {
            QLabel *text = row->findChild<QLabel *>(QStringLiteral("text"));
            // The press lands on the label inside the row, so selecting has to work from a row's
            // child widgets as well.
            QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, text->rect().center());
        } else if (how == "row") {
            // Five pixels from the right edge lies beyond the label, so the row widget itself
            // receives the press.
            QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() - 5, row->height() / 2));
        } else if (how == "model") {
            // Moves the current row without a clicked signal. Pane and highlight must therefore
            // follow the selection model and not only clicks.
            f.table()->selectionModel()->setCurrentIndex(second, QItemSelectionModel::ClearAndSelect
                                                                     | QItemSelectionModel::Rows);
        } else if (how == "context") {
            // The signal carries a position in viewport coordinates, as visualRect() gives it.
            // Emission must return while the menu is open, or the close() below would not be
            // reached.
            emit f.table()->customContextMenuRequested(f.table()->visualRect(second).center());
            f.view->findChild<QMenu *>()->close();
        } else if (how == "key") {
            QTest::keyClick(f.view.get(), Qt::Key_Down);
        } else {
            // A setting that sorts before the others moves the current one down a row.
            f.table()->selectionModel()->setCurrentIndex(f.table()->model()->index(0, 0),
                                                         QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
            // The new Archive setting lands in row 1, below the current one, which keeps row 0.
            // The test then selects row 1 itself.
            f.st.add("S3", d + "/d", 0, "/0");
            QCOMPARE(f.table()->currentIndex().row(), 0);
            f.table()->selectionModel()->setCurrentIndex(f.table()->model()->index(1, 0),
                                                         QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
            QCOMPARE(f.label("remoteFolderLabel"), QStringLiteral("/0"));
            // "Private" with "/x" sorts below both Archive rows, so the selected setting keeps row
            // 1 while all row widgets are made anew; the highlight has to be put on the new
            // widget.
            f.st.add("S1", d + "/e", 0, "/x");
            QCOMPARE(f.label("remoteFolderLabel"), QStringLiteral("/0"));
            // Two rows are now named Archive, so a single entry proves that just one is
            // highlighted. The name cannot tell which of the two is current, hence the check of
            // the remote folder.
            QCOMPARE(f.highlighted(), QStringList{"Archive"});
            QCOMPARE(f.current().remoteDir(), QStringLiteral("/0"));
            // Here the current setting is still an Archive one, so the shared checks for Private
            // do not apply.
            return;
        }
        QCOMPARE(f.table()->currentIndex().row(), 1);
        QCOMPARE(f.label("detailSyncSpaceName"), QStringLiteral("Private"));
        QCOMPARE(f.highlighted(), QStringList{"Private"});
        QSignalSpy syncOne(f.view.get(), &IFileSyncSettingsView::syncOneRequested);
        f.child<QPushButton>("syncSettingNowButton")->click();
        QCOMPARE(syncOne.count(), 1);
        // The signal carries the setting's id, not its row number.
        QCOMPARE(syncOne.at(0).at(0).toInt(), f.current().id());
        QCOMPARE(f.current().safeName(), QStringLiteral("Private"));
    }

    void altShowsRemoveAll()
    {
        ListFixture f;
        QVERIFY(!f.shown("removeAllButton"));
        QTest::keyPress(f.view.get(), Qt::Key_Alt);
        QVERIFY(f.shown("removeAllButton"));
        QTest::keyRelease(f.view.get(), Qt::Key_Alt);
        QVERIFY(!f.shown("removeAllButton"));
    }

    void buttonsDuringRun()
    {
        ListFixture f;
        f.st.add("S1", f.dir.path() + "/a");
        // These buttons are locked during a run. The names double as failure messages, so a
        // failing loop tells which button was wrong.
        const char *editing[] = {"addSettingButton", "deleteSettingButton", "removeAllButton", "syncSettingNowButton"};
        f.view->on_syncStarted();
        for (const char *name : editing)
            QVERIFY2(!f.child<QWidget>(name)->isEnabled(), name);
        QVERIFY(f.child<QWidget>("autoSyncCheckBox")->isEnabled());
        QVERIFY(f.child<QWidget>("showLocalFolderButton")->isEnabled());
        f.view->syncFinished(1, 0, {});
        for (const char *name : editing)
            QVERIFY2(f.child<QWidget>(name)->isEnabled(), name);
        // Cancelling is a separate way out of a run and must unlock the buttons just as finishing
        // does.
        f.view->on_syncStarted();
        f.view->syncCanceled();
        QVERIFY(f.child<QWidget>("addSettingButton")->isEnabled());
    }

    void contextMenu_data()
    {
        QTest::addColumn<bool>("overRow");
        QTest::addColumn<bool>("syncing");
        // Visible actions in menu order, "-" marking disabled ones.
        QTest::addColumn<QStringList>("offered");
        // The name in quotes is the last part of the local folder, here "/a". Away from a row, the
        // entries that need a setting are left out instead of disabled.
        QTest::newRow("row, idle") << true << false
                                   << QStringList{"Sync", "Show 'a' in File Manager", "Add Setting", "Delete Setting"};
        QTest::newRow("row, syncing") << true << true
                                      << QStringList{"Cancel Sync", "Show 'a' in File Manager", "-Add Setting",
                                                     "-Delete Setting"};
        QTest::newRow("space, idle") << false << false << QStringList{"Add Setting"};
        QTest::newRow("space, syncing") << false << true << QStringList{"Cancel Sync", "-Add Setting"};
    }

    void contextMenu()
    {
        QFETCH(bool, overRow);
        QFETCH(bool, syncing);
        QFETCH(QStringList, offered);
        ListFixture f;
        f.st.add("S1", f.dir.path() + "/a");
        f.view->show();
        if (syncing)
            f.view->on_syncStarted();
        // With a single row at the top, a point 3 pixels above the viewport's lower edge lies in
        // the empty space below it.
        const QPoint pos = overRow ? f.table()->visualRect(f.table()->model()->index(0, 0)).center()
                                   : QPoint(5, f.table()->viewport()->height() - 3);
        emit f.table()->customContextMenuRequested(pos);
        auto *menu = f.view->findChild<QMenu *>();
        QStringList seen;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->isVisible())
                seen << (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
        }
        menu->close();
        QCOMPARE(seen, offered);

        QSignalSpy cancel(f.view.get(), &IFileSyncSettingsView::cancelRequested);
        QSignalSpy syncOne(f.view.get(), &IFileSyncSettingsView::syncOneRequested);
        // The menu is closed but must still exist, since its actions are triggered now. While
        // idle, "Cancel Sync" is in the menu but hidden, and trigger() fires it all the same, so
        // one cancel request is expected for every data row.
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Cancel Sync"))
                action->trigger();
            if (action->text() == QLatin1String("Sync") && overRow && !syncing)
                action->trigger();
        }
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(syncOne.count(), overRow && !syncing ? 1 : 0);
    }

    // A checked box stands for mode 0 and an unchecked one for mode 1. Only a click by the user
    // may write the mode to the setting shown.
    void autoSyncToggleWritesMode()
    {
        ListFixture f;
        const SyncSetting a = f.st.add("S1", f.dir.path() + "/a");
        const SyncSetting b = f.st.add("S2", f.dir.path() + "/b");
        auto *box = f.child<QCheckBox>("autoSyncCheckBox");
        QVERIFY(box->isChecked());
        box->click();
        QCOMPARE(f.st.dao->get(a.id()).mode(), 1);
        QVERIFY(!box->isChecked());
        // Selecting another setting writes nothing.
        f.table()->clicked(f.table()->model()->index(1, 0));
        // Showing the Team setting turns the box from unchecked to checked. If that change counted
        // as a click, it would write to a setting nobody touched.
        QVERIFY(box->isChecked());
        QCOMPARE(f.st.dao->get(a.id()).mode(), 1);
        QCOMPARE(f.st.dao->get(b.id()).mode(), 0);
        box->click();
        QCOMPARE(f.st.dao->get(b.id()).mode(), 1);
        QCOMPARE(f.st.dao->get(a.id()).mode(), 1);
    }

    void attentionCount()
    {
        ListFixture f;
        // A missing local folder also raises the attention count, so both folders have to exist
        // for the count to start at 0.
        QDir().mkpath(f.dir.path() + "/a");
        QDir().mkpath(f.dir.path() + "/b");
        QSignalSpy attention(f.view.get(), &IFileSyncSettingsView::attentionCountChanged);
        f.st.add("S1", f.dir.path() + "/a");
        const SyncSetting team = f.st.add("S2", f.dir.path() + "/b");
        QCOMPARE(attention.last().at(0).toInt(), 0);
        // Changing the remote state through the dao is enough to update the count from 0 to 1; no
        // reload is called. Only the last value is compared, so extra signals do no harm.
        f.st.dao->setRemoteState(team.id(), SyncSetting::REMOTE_MISSING);
        QVERIFY(!attention.isEmpty());
        QCOMPARE(attention.last().at(0).toInt(), 1);
        f.table()->clicked(f.table()->model()->index(1, 0));
        QVERIFY(f.child<QLabel>("detailSyncSpaceName")->styleSheet().contains("red"));
    }

    void vanishedFolderShowsAfterTheRun()
    {
        ListFixture f;
        QDir().mkpath(f.dir.path() + "/a");
        f.st.add("S1", f.dir.path() + "/a");
        auto *path = f.child<QLabel>("localFolderLabel");
        QVERIFY(path->styleSheet().contains("black"));
        // Attached after the setting was added, so the spy records only what the run below brings
        // about.
        QSignalSpy attention(f.view.get(), &IFileSyncSettingsView::attentionCountChanged);

        QVERIFY(QDir(f.dir.path() + "/a").removeRecursively());
        f.view->on_syncStarted();
        // The end of a run makes the view look at the disk again: the path turns from black to red
        // and the count becomes 1, though no setting was changed.
        f.view->syncFinished(0, 1, {});
        QVERIFY(path->styleSheet().contains("red"));
        // cleanPath() removes a trailing slash, so the label may show the folder with or without
        // one.
        QCOMPARE(QDir::cleanPath(path->text()), QDir::cleanPath(f.dir.path() + "/a"));
        QVERIFY(!attention.isEmpty());
        QCOMPARE(attention.last().at(0).toInt(), 1);
    }

    void deleteKeepsFilesAndKey_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    void deleteKeepsFilesAndKey()
    {
        QFETCH(int, answer);
        QFETCH(bool, removed);
        ListFixture f;
        // The folder name holds markup on purpose: in a rich text box the tag would vanish and the
        // user would be asked about a different path.
        const QString folder = f.dir.path() + "/<i>enc";
        QDir().mkpath(folder);
        QFile file(folder + "/keep.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const SyncSetting s = f.st.add("S1", folder, 1);
        QVERIFY(s.id() > 0);
        MessageBoxScript script({QMessageBox::StandardButton(answer)});
        QMetaObject::invokeMethod(f.view.get(), "on_deleteSettingButton_clicked");
        QCOMPARE(script.titles, QStringList{"Info"});
        // value(0) gives an empty string when no box was opened, so the test fails here instead of
        // reading past the end of the list.
        QVERIFY(script.texts.value(0).contains(folder));
        QCOMPARE(script.formats.value(0), Qt::PlainText); // the name is not markup
        QCOMPARE(f.st.dao->getList().isEmpty(), removed);
        QCOMPARE(f.table()->model()->rowCount(), removed ? 0 : 1);
        // Deleting a setting only ends the synchronization. The file and the stored key have to
        // survive whichever answer is given.
        QVERIFY(QFile::exists(folder + "/keep.txt"));
        QCOMPARE(f.st.keys->keys.value(s.id()), s.encryptionKey());
    }

    void removeAllReportsFailures()
    {
        ListFixture f;
        f.st.add("S1", f.dir.path() + "/a");
        f.st.add("S2", f.dir.path() + "/<b>");
        // The second removal fails: its row goes once the first is removed.
        const SyncSetting gone = f.st.dao->getList().last();
        // Runs as soon as the first setting is removed and deletes the second one's row directly
        // in the database, so the dao finds nothing to remove when its turn comes. The setting was
        // copied beforehand because its id is still needed then.
        QObject::connect(f.st.dao.get(), &SyncSettingsDao::settingRemoved, [&]() {
            DatabaseFixture::run(QStringLiteral("DELETE FROM sync_setting WHERE id = %1").arg(gone.id()));
        });
        // Two boxes are expected, and the answers are used in this order: Yes to the question, Ok
        // to the failure report.
        MessageBoxScript script({QMessageBox::Yes, QMessageBox::Ok});
        QMetaObject::invokeMethod(f.view.get(), "on_removeAllButton_clicked");
        QCOMPARE(script.titles, (QStringList{"Remove all", "Unable to remove synchronized folders"}));
        // Unlike the delete question, this report shows the folder with its angle brackets
        // escaped, so the name still reads as typed.
        QVERIFY(script.texts.value(1).contains("/&lt;b&gt;/"));
        // The list ends up empty despite the reported failure, because the setting that could not
        // be removed had already lost its row.
        QVERIFY(f.st.dao->getList().isEmpty());
    }
};

// The class uses Q_OBJECT inside a source file, so its generated moc code has to be included here,
// after the class is complete.
CORVANE_GUI_TEST_MAIN(TestSyncSettingsList)
#include "tst_syncsettingslist.moc"
