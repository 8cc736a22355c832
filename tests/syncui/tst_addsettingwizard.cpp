/*
 * Drives the wizard that adds a synchronised folder, from choosing a safe to saving, and checks
 * what is shown, asked and stored. The Wizard helper waits for the list of safes, clicks through
 * the pages and finds widgets by object name. Modal dialogs block the click that opens them, so
 * their answers are prepared first: a polling timer for input dialogs, a MessageBoxScript for
 * message boxes. All tests share one client, and cleanup() clears its settings and the local
 * folders after each of them.
 */
#include "FailingRandom.h" // before any other OpenSSL header

#include "MessageBoxScript.h"
#include "StandInClient.h"
#include "StubRow.h"
#include "TestMain.h"

#include "syncui/AddSettingView.h"
#include "syncui/FileSyncSettingsView.h"
#include "syncui/FolderCheck.h"
#include "syncui/ISettingsSyncSettingView.h"
#include "syncui/RemoteFolderDialog.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>

#include <memory>

namespace {

// Answers the next input dialog with a text.
void answerInput(const QString &text)
{
    // Must be called before the click that opens the dialog. The dialog blocks the caller, but its
    // own event loop keeps this timer running, which looks for it every 5 ms. The application is
    // the parent because the timer outlives this function.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, text]() {
        if (auto *input = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            // Stopped before the dialog is answered, so one call answers one dialog. deleteLater()
            // is needed because the timer is still emitting the signal that runs this lambda.
            timer->stop();
            timer->deleteLater();
            input->setTextValue(text);
            input->accept();
        }
    });
    timer->start();
}

// Polls like answerInput(), but leaves the reaction to the caller, for instance to reject the
// dialog.
void whenInput(std::function<void(QInputDialog *)> act)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        if (auto *input = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(input);
        }
    });
    timer->start();
}

// Owns one wizard for the length of a scope. As the tests use them, page 0 chooses the safe and
// local folder, page 1 the remote folder, page 2 holds automatic syncing and page 3 encryption.
struct Wizard
{
    explicit Wizard(StandInClient &c)
        : view(new AddSettingView(c.dirUtil.get(), c.fileSafeDao.get(), c.locations.get(), c.filesafeRI.get(),
                                  c.syncSettingsDao.get()))
    {
        view->show();
    }
    // A test may delete the view earlier. The QPointer is null by then, and deleting null does
    // nothing.
    ~Wizard() { delete view.data(); }

    // The result is used unchecked by the callers, so renaming a widget in the wizard means
    // renaming it here too.
    template<typename T> T *child(const char *name) const { return view->findChild<T *>(QLatin1String(name)); }
    QTableWidget *table() const { return child<QTableWidget>("tableWidget"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    int page() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    QString local() const { return child<QLineEdit>("localFolderLineEdit")->text(); }

    // The list arrived (rows shown) or failed (spinner gone, message left).
    bool loaded() const
    {
        // True for both outcomes, so a test that needs rows has to check for them separately. It
        // is false only when neither widget has been hidden within 15 seconds.
        return QTest::qWaitFor([this]() { return child<QWidget>("spinnerLabel")->isHidden()
                                                 || child<QWidget>("loadingFrame")->isHidden(); }, 15000);
    }
    // Setting the current cell does not emit clicked(), as no mouse is involved, so the signal is
    // sent by hand.
    void clickSafe(int row) const
    {
        table()->setCurrentCell(row, 0);
        emit table()->clicked(table()->model()->index(row, 0));
    }
    // click() has no effect on a disabled button, so the wizard stays on its page while Next is
    // not allowed.
    void next() const { button("nextButton")->click(); }
    void pressReadMore() const
    {
        // Sent as a real mouse press because the widget is looked up as a plain QWidget, which has
        // no click(). The first press opens the explanation, the next one closes it.
        QTest::mousePress(child<QWidget>("readMoreDescription"), Qt::LeftButton);
    }

    QPointer<AddSettingView> view;
};

} // namespace

class TestAddSettingWizard : public QObject
{
    Q_OBJECT
private:
    // Started once and kept for all tests, so whatever a test changes in it has to be undone.
    StandInClient client;
    QString home;

    QList<SyncSetting> settings() const { return client.syncSettingsDao->getList(); }

private slots:
    void initTestCase()
    {
        QVERIFY(client.start());
        // Resolved in advance, so that paths built from it compare equal to those the wizard
        // proposes.
        home = FolderCheck::resolvedPath(QDir::homePath());
    }

    // Runs after each test and each data row, also when a check has failed and returned early.
    // That makes it the place for resets that must not be missed.
    void cleanup()
    {
        for (const SyncSetting &s : client.syncSettingsDao->getList())
            client.syncSettingsDao->remove(s);
        // A folder left behind would count as taken and change the next proposal from "Private" to
        // "Private_2".
        QDir(home + "/Corvane Sync").removeRecursively();
        client.keys->failSave = false;
        // A remembered confirmation would hide the check box that the encryption tests expect to
        // find.
        client.config->setBool(QStringLiteral("warning/encryption_understood"), false);
    }

    void listsSafesAndProposesFolders()
    {
        Wizard w(client);
        QCOMPARE(w.page(), 0);
        QVERIFY(!w.button("nextButton")->isEnabled());
        QVERIFY(w.button("backButton")->isHidden() && w.button("saveButton")->isHidden());
        QVERIFY(w.loaded());
        QCOMPARE(w.table()->rowCount(), 2);
        // The name is read from a data role of the item. Private in row 0 and Team One in row 1 is
        // the order on which clickSafe(0) and clickSafe(1) rely in the other tests.
        QCOMPARE(w.table()->item(0, 0)->data(Qt::UserRole + 3).toString(), QStringLiteral("Private"));
        QCOMPARE(w.table()->item(1, 0)->data(Qt::UserRole + 3).toString(), QStringLiteral("Team One"));
        QCOMPARE(w.table()->item(1, 0)->toolTip(), spaceTypeDescriptions(QStringLiteral("TEAMSAFE")));

        w.clickSafe(1);
        QCOMPARE(w.local(), home + "/Corvane Sync/Team One");
        QCOMPARE(w.child<QLabel>("spaceLabel")->text(), QStringLiteral("Team One"));
        QVERIFY(w.button("nextButton")->isEnabled());
        // A taken folder gets a number.
        QDir().mkpath(home + "/Corvane Sync/Private");
        // The proposal is made on the click, so the folder has to exist before it. Numbering
        // starts at 2.
        w.clickSafe(0);
        QCOMPARE(w.local(), home + "/Corvane Sync/Private_2");
        w.next();
        QCOMPARE(w.page(), 1);
        QVERIFY(!w.child<QWidget>("topFrame")->isHidden());
    }

    void encryptedSavesWithConfirmation()
    {
        QByteArray firstKey;
        // The round is also the row of the safe: round 0 encrypts Private and gives the
        // confirmation, round 1 encrypts Team One and finds it already given.
        for (int round = 0; round < 2; ++round) {
            Wizard w(client);
            QVERIFY(w.loaded());
            w.clickSafe(round);
            w.next();
            w.next();
            QCOMPARE(w.page(), 2);
            QVERIFY(!w.button("nextButton")->isHidden());
            w.next();
            QCOMPARE(w.page(), 3);
            QVERIFY(!w.button("saveButton")->isHidden() && w.button("nextButton")->isHidden());
            auto *understood = w.child<QCheckBox>("encryptionUnderstoodCheckBox");
            w.child<QCheckBox>("encryptionCheckBox")->setChecked(true);
            if (round == 0) {
                // Two locks in a row: saving waits for the confirmation, and the confirmation can
                // only be given once the explanation has been opened.
                QVERIFY(!w.button("saveButton")->isEnabled());
                QVERIFY(!understood->isEnabled());
                w.pressReadMore();
                // Opening the explanation makes the window 200 pixels taller, 640 instead of 440,
                // and the text takes 160 of them.
                QCOMPARE(w.view->height(), 640);
                QCOMPARE(w.child<QTextEdit>("readMoreBrowser")->height(), 160);
                QVERIFY(w.child<QTextEdit>("readMoreBrowser")->toPlainText().contains("Secret Service"));
                QVERIFY(understood->isEnabled());
                w.pressReadMore();
                QCOMPARE(w.view->height(), 440);
                understood->setChecked(true);
            } else {
                // Confirmed once, not asked again.
                QVERIFY(understood->isHidden() && understood->isChecked());
            }
            QVERIFY(w.button("saveButton")->isEnabled());
            // Set up before the click, which does not return until the message box has been
            // answered.
            MessageBoxScript script({QMessageBox::Yes});
            w.button("saveButton")->click();
            QCOMPARE(script.titles, QStringList{"Info"}); // create the missing folder
            // In the wizard's own words, as plain text, so a brand can word it.
            QVERIFY2(script.texts.value(0).startsWith("The local folder does not exist:\n    /")
                         && script.texts.value(0).endsWith("\nCreate it?"),
                     qPrintable(script.texts.value(0)));
            QCOMPARE(script.formats.value(0), Qt::PlainText);
            // The wizard hides itself only after a successful save. The tests below use this to
            // tell success from refusal.
            QVERIFY(w.view->isHidden());
        }
        const QList<SyncSetting> stored = settings();
        QCOMPARE(stored.size(), 2);
        for (const SyncSetting &s : stored) {
            QVERIFY(s.isEncrypted());
            QCOMPARE(s.encryptionKey().size(), 16);
            QVERIFY(QFileInfo(s.localDir()).isDir());
        }
        // Each setting gets a key of its own, even though both were saved in the same session.
        QVERIFY(stored.at(0).encryptionKey() != stored.at(1).encryptionKey());
    }

    void failedAddKeepsWizardOpen_data()
    {
        // Picks the cause of the failure: false makes the key store refuse the key, true makes the
        // random generator fail so that there is no key to store.
        QTest::addColumn<bool>("failingRandom");
        QTest::newRow("key not stored") << false;
        QTest::newRow("no key made") << true;
    }
    void failedAddKeepsWizardOpen()
    {
        QFETCH(bool, failingRandom);
        // The reverse of the column, so that exactly one of the two causes is active in each row.
        client.keys->failSave = !failingRandom;
        Wizard w(client);
        QVERIFY(w.loaded());
        w.clickSafe(0);
        w.next();
        w.next();
        w.next();
        w.child<QCheckBox>("encryptionCheckBox")->setChecked(true);
        w.pressReadMore();
        w.child<QCheckBox>("encryptionUnderstoodCheckBox")->setChecked(true);
        // Yes creates the missing folder, Ok closes the warning about the failure. The answers are
        // given in the order of the boxes.
        MessageBoxScript script({QMessageBox::Yes, QMessageBox::Ok});
        // Created just before the click and dropped right after it, so that loading the safes and
        // the checks that follow work with normal random numbers.
        std::unique_ptr<FailingRandom> failing(failingRandom ? new FailingRandom : nullptr);
        w.button("saveButton")->click();
        failing.reset();
        QCOMPARE(script.titles, (QStringList{"Info", "Warning"}));
        QCOMPARE(script.texts.value(1), QStringLiteral("Failed to add settings for filesafe Private"));
        QVERIFY(!w.view->isHidden());
        QVERIFY(settings().isEmpty());
        // Not confirmed by a save that did not happen.
        QVERIFY(!client.config->getBool(QStringLiteral("warning/encryption_understood")));
    }

    void replacedSettingRemovedOnlyAtStore_data()
    {
        // Appended to the folder of the old setting. "/inner" does not exist there, so the wizard
        // has a second question to ask, whether to create it.
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes, then save") << "" << QList<int>{QMessageBox::Yes} << true;
        QTest::newRow("no to replace") << "" << QList<int>{QMessageBox::No} << false;
        QTest::newRow("yes, no to create") << "/inner" << QList<int>{QMessageBox::Yes, QMessageBox::No} << false;
    }

    // An existing setting already uses the folder that the wizard is given. It may be removed only
    // when the new one is really stored, so a No to either question must leave it as it was.
    void replacedSettingRemovedOnlyAtStore()
    {
        QFETCH(QString, sub);
        QFETCH(QList<int>, answers);
        QFETCH(bool, saved);
        const QString folder = home + "/Corvane Sync/Old";
        // The folder exists from the start, so the rows with an empty sub get no question about
        // creating it and need a single answer.
        QDir().mkpath(folder);
        SyncSetting old;
        old.setSafeId("team-1");
        old.setLocalDir(folder);
        old.setRemoteDir("/");
        QVERIFY(client.syncSettingsDao->add(old));

        // Collects the signals in the order they arrive. The connections are made after the old
        // setting was added, so its own signal is not in the list.
        QStringList order;
        QObject::connect(client.syncSettingsDao.get(), &SyncSettingsDao::settingRemoved, w_context(),
                         [&](SyncSetting s) { order << QStringLiteral("removed %1").arg(s.id()); });
        QObject::connect(client.syncSettingsDao.get(), &SyncSettingsDao::settingAdded, w_context(),
                         [&](SyncSetting) { order << QStringLiteral("added"); });
        {
            Wizard w(client);
            QVERIFY(w.loaded());
            w.clickSafe(0);
            // Replaces the folder that the click on the safe proposed.
            w.child<QLineEdit>("localFolderLineEdit")->setText(folder + sub);
            w.next();
            w.next();
            w.next();
            MessageBoxScript script;
            for (int a : answers)
                script.add(QMessageBox::StandardButton(a));
            w.button("saveButton")->click();
            QCOMPARE(script.unexpected, 0);
            QCOMPARE(w.view->isHidden(), saved);
            if (!saved) {
                // Cancel after a refused save removes nothing either.
                w.button("cancelButton")->click();
            }
        }
        // Cuts both connections. Their lambdas refer to the local list, while the DAO lives on and
        // cleanup() will remove settings from it once this function has returned.
        delete m_context;
        m_context = nullptr;
        if (saved) {
            // Removal comes first, directly followed by the addition, and nothing else is
            // reported.
            QCOMPARE(order, (QStringList{QStringLiteral("removed %1").arg(old.id()), "added"}));
            QCOMPARE(settings().size(), 1);
            // The old setting belonged to another safe, so the name proves that the one left is
            // the new one.
            QCOMPARE(settings().first().safeName(), QStringLiteral("Private"));
        } else {
            QVERIFY(order.isEmpty());
            QCOMPARE(settings().size(), 1);
            QCOMPARE(settings().first().id(), old.id());
        }
    }

    void pickerCreatesFolderAndSavedSettingSyncs()
    {
        // Created before anything is saved, so the row checked at the end can only come from the
        // list following the changes in the DAO.
        FileSyncSettingsView list(client.syncSettingsDao.get(),
                                  [](const SyncSetting &, QWidget *parent) { return new StubRow(parent); });
        Wizard w(client);
        QVERIFY(w.loaded());
        w.clickSafe(0);
        w.next();
        auto *combo = w.child<QComboBox>("remoteFolderComboBox");
        // Selecting the second entry starts fetching the folders. The picker opens later, when
        // they have arrived.
        combo->setCurrentIndex(1);
        QVERIFY(!w.view->isEnabled()); // while the folders are fetched
        QVERIFY(QTest::qWaitFor([&]() { return w.view->findChild<RemoteFolderDialog *>() != nullptr; }, 15000));
        QVERIFY(w.view->isEnabled());
        auto *picker = w.view->findChild<RemoteFolderDialog *>();
        auto *tree = picker->findChild<QTreeView *>();
        QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("/"));
        QCOMPARE(picker->selectedPath(), QStringLiteral("/"));
        // Next stays locked until a folder has been picked, since the entry that asks for one is
        // now selected.
        QVERIFY(!w.button("nextButton")->isEnabled());

        // A new folder under the safe's root, seen by the service.
        answerInput(QStringLiteral("Fresh"));
        picker->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        // Looks into the service's own directory, which proves that the request arrived there and
        // not merely that the tree was changed.
        QVERIFY(QTest::qWaitFor([&]() { return QFileInfo(client.service.dataDir() + "/private-alice/Fresh").isDir(); },
                                15000));
        // The tree is reloaded after the creation. Two children, Docs and Fresh, together with an
        // enabled picker mean that the reload is over.
        QVERIFY(QTest::qWaitFor([&]() { return picker->isEnabled() && tree->model()->rowCount(tree->model()->index(0, 0)) == 2; },
                                15000));
        QCOMPARE(picker->selectedPath(), QStringLiteral("/"));

        // Choose Docs.
        const QModelIndex top = tree->model()->index(0, 0);
        // Searched only after the reload, because indexes taken from the earlier tree could no
        // longer be relied on.
        QModelIndex docs;
        for (int r = 0; r < tree->model()->rowCount(top); ++r)
            if (tree->model()->index(r, 0, top).data().toString() == QLatin1String("Docs"))
                docs = tree->model()->index(r, 0, top);
        QVERIFY(docs.isValid());
        // The folder's id is kept in a data role. It is compared below with the id saved in the
        // setting.
        const QString docsId = docs.data(Qt::UserRole + 1).toString();
        QVERIFY(!docsId.isEmpty());
        tree->setCurrentIndex(docs);
        picker->findChild<QPushButton *>(QStringLiteral("selectButton"))->click();
        QCOMPARE(w.child<QLineEdit>("remoteFolderLineEdit")->text(), QStringLiteral("/Docs"));
        QVERIFY(w.button("nextButton")->isEnabled());

        w.next();
        w.child<QCheckBox>("autoSyncCheckBox")->setChecked(false);
        w.next();
        MessageBoxScript script({QMessageBox::Yes});
        w.button("saveButton")->click();
        QVERIFY(w.view->isHidden());

        QCOMPARE(settings().size(), 1);
        const SyncSetting s = settings().first();
        QCOMPARE(s.remoteDir(), QStringLiteral("/Docs"));
        QCOMPARE(s.rootFolderId(), docsId);
        // Clearing the automatic sync check box is stored as mode 1.
        QCOMPARE(s.mode(), 1);
        QVERIFY(!s.isEncrypted());
        // Stored with a trailing slash, which is why the file names below are appended without
        // one.
        QCOMPARE(s.localDir(), home + "/Corvane Sync/Private/");
        // The list shows it.
        QCOMPARE(list.findChild<QTableView *>()->model()->rowCount(), 1);

        // Proves that the saved setting is usable: the run fetches plan.txt from the chosen
        // folder, while top.txt must not arrive, as it is not part of /Docs.
        QVERIFY(client.sync(s.id()));
        QFile plan(s.localDir() + "plan.txt");
        QVERIFY(plan.open(QIODevice::ReadOnly));
        QCOMPARE(plan.readAll(), QByteArray("the plan"));
        QVERIFY(!QFile::exists(s.localDir() + "top.txt"));
    }

    void pickerEdgeCases_data()
    {
        // The columns are the folder selected in the tree, the name typed in, where "-" means
        // cancel, and the path expected on the service, left empty if nothing may be created.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("created");
        QTest::newRow("inside the selected folder") << "Docs" << "Inner" << "Docs/Inner";
        QTest::newRow("under the root") << "/" << "Top" << "Top";
        QTest::newRow("empty name") << "/" << "" << "";
        QTest::newRow("input cancelled") << "Docs" << "-" << "";
    }

    void pickerEdgeCases()
    {
        QFETCH(QString, selected);
        QFETCH(QString, name);
        QFETCH(QString, created);
        const QString root = client.service.dataDir() + "/private-alice";
        // Lists all folders below the root by relative path. The result is sorted because
        // QDirIterator promises no order, and the lists are compared as a whole.
        auto folders = [&root]() {
            QStringList list;
            QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                list << QDir(root).relativeFilePath(it.next());
            list.sort();
            return list;
        };
        Wizard w(client);
        QVERIFY(w.loaded());
        w.clickSafe(0);
        w.next();
        w.child<QComboBox>("remoteFolderComboBox")->setCurrentIndex(1);
        QVERIFY(QTest::qWaitFor([&]() { return w.view->findChild<RemoteFolderDialog *>() != nullptr; }, 15000));
        auto *picker = w.view->findChild<RemoteFolderDialog *>();
        auto *tree = picker->findChild<QTreeView *>();
        const QModelIndex top = tree->model()->index(0, 0);
        // The root is selected when the picker opens, so only another folder has to be looked up.
        if (selected != "/") {
            for (int r = 0; r < tree->model()->rowCount(top); ++r)
                if (tree->model()->index(r, 0, top).data().toString() == selected)
                    tree->setCurrentIndex(tree->model()->index(r, 0, top));
        }
        const QStringList before = folders();
        if (name == "-") {
            whenInput([](QInputDialog *input) { input->reject(); });
        } else {
            answerInput(name);
        }
        picker->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        if (created.isEmpty()) {
            // There is no event to wait for when nothing should happen, so a wrongly sent request
            // gets 200 ms to show its effect.
            QTest::qWait(200);
            QVERIFY(picker->isEnabled()); // no reload was started
            QCOMPARE(folders(), before);
        } else {
            QVERIFY(QTest::qWaitFor([&]() { return QFileInfo(root + "/" + created).isDir(); }, 15000));
            // The reloaded tree shows it, with the selection back on "/".
            auto shown = [&]() {
                // Starts again from the root on each poll, as the reload replaces the tree. For
                // "Docs/Inner" it finds Docs first and then Inner below it, and gives up for this
                // poll when a part is absent.
                QModelIndex index = tree->model()->index(0, 0);
                for (const QString &part : created.split('/')) {
                    QModelIndex found;
                    for (int r = 0; r < tree->model()->rowCount(index); ++r)
                        if (tree->model()->index(r, 0, index).data().toString() == part)
                            found = tree->model()->index(r, 0, index);
                    if (!found.isValid())
                        return false;
                    index = found;
                }
                return picker->isEnabled();
            };
            QVERIFY(QTest::qWaitFor(shown, 15000));
            QCOMPARE(picker->selectedPath(), QStringLiteral("/"));
            // cleanup() does not touch the service's data, so the folder is removed here to keep
            // it out of the rows and tests that follow.
            QDir(root + "/" + created).removeRecursively();
        }

        // Enter is Cancel, not Select.
        QSignalSpy selectedSpy(picker, &RemoteFolderDialog::folderSelected);
        QTest::keyClick(picker, Qt::Key_Return);
        QVERIFY(picker->isHidden());
        QCOMPARE(selectedSpy.count(), 0);
        QVERIFY(w.child<QLineEdit>("remoteFolderLineEdit")->text().isEmpty());
    }

    void failedListsAreReported()
    {
        const QString url = client.session.url;
        // Puts the address back even when a failed check leaves the test early. The session is
        // shared, so later tests would otherwise fail to connect.
        struct Restore
        {
            StandInSession &session;
            QString url;
            ~Restore() { session.url = url; }
        } restore{client.session, url};
        {
            // A port on this machine where no server is expected, so the request fails at once
            // without leaving the computer.
            client.session.url = QStringLiteral("https://127.0.0.1:1");
            Wizard w(client);
            QVERIFY(w.loaded());
            // Restored only after the failure has arrived, so the request cannot pick up the
            // working address.
            client.session.url = url;
            QCOMPARE(w.table()->rowCount(), 0);
            QVERIFY(w.child<QLabel>("spinnerLabel")->isHidden());
            // The user's words, wrapped; the request's own words only in the log.
            QCOMPARE(w.child<QLabel>("messageLabel")->text(), QStringLiteral("The list of file safes could not be loaded."));
            QVERIFY(w.child<QLabel>("messageLabel")->wordWrap());
            QVERIFY(!w.button("nextButton")->isEnabled());
        }
        Wizard w(client);
        QVERIFY(w.loaded());
        w.clickSafe(0);
        w.next();
        // Changed only now: the safes were loaded from the working address, and just the request
        // for the folders fails.
        client.session.url = QStringLiteral("https://127.0.0.1:1");
        MessageBoxScript script({QMessageBox::Ok});
        w.child<QComboBox>("remoteFolderComboBox")->setCurrentIndex(1);
        QVERIFY(QTest::qWaitFor([&]() { return !script.titles.isEmpty(); }, 15000));
        client.session.url = url;
        QCOMPARE(script.titles, QStringList{"Warning"});
        // The wizard must be usable again after the failure, with no picker opened and Next still
        // locked because no folder was chosen.
        QVERIFY(w.view->isEnabled());
        QVERIFY(!w.view->findChild<RemoteFolderDialog *>());
        QVERIFY(!w.button("nextButton")->isEnabled());
    }

    void lateAnswersAreDropped()
    {
        {
            Wizard w(client);
        } // deleted before the safe list arrives
        Wizard w(client);
        QVERIFY(w.loaded());
        w.clickSafe(0);
        w.next();
        w.child<QComboBox>("remoteFolderComboBox")->setCurrentIndex(1);
        delete w.view.data(); // before the folder list arrives
        // Gives the answer for the deleted wizard time to arrive, so that a callback still using
        // it would show up here.
        QTest::qWait(300);
        QVERIFY(settings().isEmpty());

        // The login ends while the list is on its way: the wizard shows
        // neither the list nor a failure for it.
        Wizard ended(client);
        // Noted before the login ends, to check later that no failure message has taken its place.
        const QString message = ended.child<QLabel>("messageLabel")->text();
        client.session.advanceLoginGeneration();
        // Sends its request after the login generation has changed and so acts as a clock: once it
        // has loaded, the earlier answer should be in as well. The 100 ms that follow add some
        // margin.
        Wizard later(client);
        QVERIFY(later.loaded());
        QTest::qWait(100);
        QCOMPARE(ended.table()->rowCount(), 0);
        QCOMPARE(ended.child<QLabel>("messageLabel")->text(), message);
        // The loading frame is still there, so the first wizard neither took its answer for a
        // success nor for a failure.
        QVERIFY(!ended.child<QWidget>("loadingFrame")->isHidden());
    }

private:
    QObject *m_context = nullptr;
    // Created on first use, so that both connections of a test hang on one object and end together
    // when it is deleted. Setting the pointer to null afterwards gives the next data row a fresh
    // one.
    QObject *w_context()
    {
        if (!m_context)
            m_context = new QObject;
        return m_context;
    }
};

CORVANE_GUI_TEST_MAIN(TestAddSettingWizard)
#include "tst_addsettingwizard.moc"
