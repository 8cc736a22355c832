/*
 * Drives the main settings view and its wifi dialog through their widgets, and compares what they
 * display with what ends up stored. Page wires the view to fakes for the session, the wifi source
 * and the drives; a test seeds values through the controllers or QSettings, calls build(), and
 * then finds widgets by object name. Moving a slider or clicking a box has to write, while merely
 * showing the page must leave the stored values alone. The last test replaces this wiring with a
 * started DevService and a logged-in controller, because switching the password safe asks a
 * question while somebody is logged in.
 */
#include "DevService.h"
#include "FakeDriverManager.h"
#include "FakeSession.h"
#include "FakeWifiSource.h"
#include "LoginStack.h"
#include "MessageBoxScript.h"
#include "RecordingPasswordRI.h"
#include "TestMain.h"
#include "TestSettingsStore.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/ServerList.h"
#include "core/StartOnStartup.h"
#include "core/WifiController.h"
#include "passwords/PasswordController.h"
#include "syncui/MainSettingsView.h"
#include "syncui/WifiSettingsDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>

namespace {

// Members are destroyed in reverse order, so the view goes first and the objects it was given raw
// pointers to outlive it. The store comes first in the list, which puts it in place before config
// is constructed and keeps it until the end. Keep that order when adding members.
struct Page
{
    Page()
    {
        locations.reset(new AppLocations(&config));
        passwords.reset(new PasswordController(&session, &remote));
        // The raw pointer is kept so that tests can report networks after the controller has been
        // given the source. Page itself does not delete it.
        source = new FakeWifiSource;
        wifi.reset(new WifiController(&config, source));
    }

    // Kept apart from the constructor so that a test can store settings before the view exists.
    // The fourth argument is the login controller; null here means that nobody is logged in, which
    // checkBoxes() relies on.
    void build()
    {
        view.reset(new MainSettingsView(locations.get(), nullptr, passwords.get(), nullptr, wifi.get(), &drives));
    }

    // findChild gives null when no child has both this name and this type, and the callers use the
    // result unchecked. The strings therefore have to match the view's object names letter for
    // letter, including "startOnSytemStartupCheckBox".
    template<typename T> T *child(const char *name) const { return view->findChild<T *>(QLatin1String(name)); }
    QSlider *slider(const char *name) const { return child<QSlider>(name); }
    QString label(const char *name) const { return child<QLabel>(name)->text(); }

    TestSettingsStore store;
    ConfigurationManager config;
    std::unique_ptr<AppLocations> locations;
    FakeSession session;
    RecordingPasswordRI remote;
    std::unique_ptr<PasswordController> passwords;
    FakeWifiSource *source;
    std::unique_ptr<WifiController> wifi;
    FakeDriverManager drives;
    std::unique_ptr<MainSettingsView> view;
};

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT
private slots:
    // Position and stored value differ for two sliders. On the lock slider, 61 is one step past
    // the minutes and is stored as -1. On the interval slider, position 0 means 5 minutes and a
    // higher position n means n * 10, so 13 gives 130 minutes, worded as "2 hours 10 minutes", and
    // 48 gives 480.
    void userMovesWrite_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("stored");
        QTest::newRow("lock 1") << "lockSlider" << 1 << "1 minute" << 1;
        QTest::newRow("lock 2") << "lockSlider" << 2 << "2 minutes" << 2;
        QTest::newRow("lock never") << "lockSlider" << 61 << "Never lock automatically" << -1;
        QTest::newRow("clipboard 1") << "clipboardSlider" << 1 << "1 second" << 1;
        QTest::newRow("clipboard 60") << "clipboardSlider" << 60 << "60 seconds" << 60;
        QTest::newRow("interval 0") << "syncIntervalSlider" << 0 << "5 minutes" << 5;
        QTest::newRow("interval 1") << "syncIntervalSlider" << 1 << "10 minutes" << 10;
        QTest::newRow("interval 6") << "syncIntervalSlider" << 6 << "1 hour" << 60;
        QTest::newRow("interval 7") << "syncIntervalSlider" << 7 << "1 hour 10 minutes" << 70;
        QTest::newRow("interval 13") << "syncIntervalSlider" << 13 << "2 hours 10 minutes" << 130;
        QTest::newRow("interval 48") << "syncIntervalSlider" << 48 << "8 hours" << 480;
    }

    void userMovesWrite()
    {
        QFETCH(QString, slider);
        QFETCH(int, position);
        QFETCH(QString, label);
        QFETCH(int, stored);
        Page p;
        // The starting values differ from what the rows set: no lock or clipboard row uses
        // position 30, and a 30 minute interval is position 3, which no row uses either. That
        // matters because QSlider reports a change only when the value really changes; a row equal
        // to the start would write nothing.
        p.passwords->setLockMinutes(30);
        p.passwords->setClipboardTimeoutSeconds(30);
        QSettings().setValue("app/sync_interval_minutes", 30);
        p.build();
        p.view->show();
        QSlider *s = p.slider(qPrintable(slider));
        // Setting the value on a page already shown stands in for the user's drag and has to reach
        // the label and the store at once, without a save step.
        s->setValue(position);
        if (slider == "lockSlider") {
            QCOMPARE(p.label("lockValueLabel"), label);
            QCOMPARE(p.passwords->getLockMinutes(), stored);
        } else if (slider == "clipboardSlider") {
            QCOMPARE(p.label("clipboardValueLabel"), label);
            QCOMPARE(p.passwords->getClipboardTimeoutSeconds(), stored);
        } else {
            QCOMPARE(p.label("syncIntervalValue"), label);
            QCOMPARE(QSettings().value("app/sync_interval_minutes").toInt(), stored);
        }
    }

    // The stored numbers include some that no slider position can express. 15 minutes lands on
    // position 1 (10 minutes), 1000 on the last position 48, and a lock time of 90 on 61, the
    // "never" position. The test then demands that 90, 15 and 1000 are still what is stored.
    void showingWritesNothing_data()
    {
        QTest::addColumn<int>("lock");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("lockPosition");
        QTest::addColumn<QString>("lockLabel");
        QTest::addColumn<int>("intervalPosition");
        QTest::addColumn<QString>("intervalLabel");
        QTest::newRow("never") << -1 << 5 << 61 << "Never lock automatically" << 0 << "5 minutes";
        // Each label names what its slider's position stands for, not a stored value no position has.
        QTest::newRow("90 minutes, 15 minutes") << 90 << 15 << 61 << "Never lock automatically" << 1 << "10 minutes";
        QTest::newRow("3 minutes, 1000 minutes") << 3 << 1000 << 3 << "3 minutes" << 48 << "8 hours";
        QTest::newRow("1 minute, 2 hours") << 1 << 120 << 1 << "1 minute" << 12 << "2 hours";
    }

    void showingWritesNothing()
    {
        QFETCH(int, lock);
        QFETCH(int, interval);
        QFETCH(int, lockPosition);
        QFETCH(QString, lockLabel);
        QFETCH(int, intervalPosition);
        QFETCH(QString, intervalLabel);
        Page p;
        p.passwords->setLockMinutes(lock);
        QSettings().setValue("app/sync_interval_minutes", interval);
        p.build();
        p.view->show();
        // Hiding and showing again makes the page load its values a second time, so a write caused
        // by the first load or by the reload would show up in the final comparisons.
        p.view->hide();
        p.view->show();
        QCOMPARE(p.slider("lockSlider")->value(), lockPosition);
        QCOMPARE(p.label("lockValueLabel"), lockLabel);
        QCOMPARE(p.slider("syncIntervalSlider")->value(), intervalPosition);
        QCOMPARE(p.label("syncIntervalValue"), intervalLabel);
        // No row stores a clipboard timeout, so this is the label for the default value.
        QCOMPARE(p.label("clipboardValueLabel"), QStringLiteral("10 seconds"));
        QCOMPARE(p.passwords->getLockMinutes(), lock);
        QCOMPARE(QSettings().value("app/sync_interval_minutes").toInt(), interval);
    }

    void showingFollowsChangesMadeElsewhere()
    {
        Page p;
        // An autostart entry is a file outside the page's settings and may be left from an earlier
        // run. Without removing it, the first check of an unchecked box would depend on that.
        QFile::remove(StartOnStartup::entryPath());
        p.build();
        p.view->show();
        auto *autostart = p.child<QCheckBox>("startOnSytemStartupCheckBox");
        QVERIFY(!autostart->isChecked());
        p.view->hide();

        // The wizard, or another page, stores choices while this page is hidden.
        QVERIFY(StartOnStartup::enable());
        QSettings().setValue("app/start_minimized", true);
        QSettings().setValue("app/check_updates", false);
        // 90 seconds is beyond the slider's end at 60. The slider and its label stop at 60 while
        // the stored value has to stay 90.
        p.passwords->setClipboardTimeoutSeconds(90);
        p.passwords->setAutoUnlock(true);
        p.view->show();
        QVERIFY(autostart->isChecked());
        // Setting the box from the existing entry must not act like a click, which would take the
        // entry away again.
        QVERIFY(StartOnStartup::isEnabled());
        QVERIFY(p.child<QCheckBox>("startMinimizedCheckbox")->isChecked());
        QVERIFY(!p.child<QCheckBox>("checkUpdateCheckbox")->isChecked());
        QVERIFY(p.child<QCheckBox>("autoUnlockCheckbox")->isChecked());
        QCOMPARE(p.slider("clipboardSlider")->value(), 60);
        QCOMPARE(p.label("clipboardValueLabel"), QStringLiteral("60 seconds"));
        QCOMPARE(p.passwords->getClipboardTimeoutSeconds(), 90); // showing writes nothing

        // The opposite direction: the entry disappears while the page is hidden, and showing the
        // page must neither leave the box checked nor create the entry anew. This also leaves no
        // entry behind for the next test.
        p.view->hide();
        QVERIFY(StartOnStartup::disable());
        p.view->show();
        QVERIFY(!autostart->isChecked());
        QVERIFY(!QFile::exists(StartOnStartup::entryPath()));
    }

    void checkBoxes()
    {
        Page p;
        p.build();
        // Nothing has been stored yet, so these are the defaults: update checks on, start
        // minimized and offline decryption off, password safe activated.
        QVERIFY(!p.child<QCheckBox>("startMinimizedCheckbox")->isChecked());
        QVERIFY(p.child<QCheckBox>("checkUpdateCheckbox")->isChecked());
        QVERIFY(!p.child<QCheckBox>("decryptWhenOfflineCheckbox")->isChecked());
        QCOMPARE(p.label("pwdSafeEnabledLabel"), QStringLiteral("Activated"));
        p.child<QCheckBox>("startMinimizedCheckbox")->click();
        p.child<QCheckBox>("checkUpdateCheckbox")->click();
        QCOMPARE(QSettings().value("app/start_minimized").toBool(), true);
        QCOMPARE(QSettings().value("app/check_updates").toBool(), false);

        p.child<QCheckBox>("decryptWhenOfflineCheckbox")->click();
        // One click has to arrive in two places, the running drive manager and the configuration.
        // The second click checks that switching off reaches the drives too.
        QVERIFY(p.drives.decryptWhenOffline);
        QVERIFY(p.config.getBool("app/decrypt_when_offline"));
        p.child<QCheckBox>("decryptWhenOfflineCheckbox")->click();
        QVERIFY(!p.drives.decryptWhenOffline);

        // Nobody logged in: the choice is stored without a question.
        p.child<QCheckBox>("showPwdSafeCheckbox")->click();
        QVERIFY(!p.passwords->isShowPwdSafe());
        p.child<QCheckBox>("autoUnlockCheckbox")->click();
        QVERIFY(p.passwords->isAutoUnlock());
    }

    void autostartEntry()
    {
        Page p;
        QFile::remove(StartOnStartup::entryPath());
        p.build();
        auto *box = p.child<QCheckBox>("startOnSytemStartupCheckBox");
        QVERIFY(!box->isChecked());
        box->click();
        QVERIFY(QFile::exists(StartOnStartup::entryPath()));
        QVERIFY(StartOnStartup::isEnabled());
        box->click();
        QVERIFY(!QFile::exists(StartOnStartup::entryPath()));

        // A folder that cannot take the entry: the box shows what holds.
        const QString folder = QFileInfo(StartOnStartup::entryPath()).absolutePath();
        // The folder has to go before a plain file can take its path. With a file where the parent
        // folder should be, the entry cannot be created, so the click fails and the box has to
        // fall back to unchecked instead of showing the wish.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        box->click();
        QVERIFY(!box->isChecked());
        // Removes the blocking file so that later code can create the folder again.
        QFile::remove(folder);
    }

    void wifiDialog()
    {
        Page p;
        // Networks are reported before the view is built, so the dialog has to pick up what the
        // controller already knows and not just later reports.
        p.source->report("home", "Home net", true);
        p.source->report("cafe", "Cafe", false);
        p.build();
        auto *button = p.child<QPushButton>("changeWifiButton");
        button->click();
        auto *dialog = p.view->findChild<WifiSettingsDialog *>();
        QVERIFY(dialog->isVisible());
        dialog->close();
        button->click();
        // A second click must bring no second dialog. The checks below go on using the first
        // pointer, so they also depend on the dialog outliving close().
        QCOMPARE(p.view->findChildren<WifiSettingsDialog *>().size(), 1);

        auto *table = dialog->findChild<QTableWidget *>();
        QCOMPARE(table->rowCount(), 2);
        QSignalSpy changed(dialog, &WifiSettingsDialog::wifiSyncChanged);
        // The row order is not part of what is tested, so the row is found by its text. It is
        // looked up again after the next report, since a rebuild may move rows and replace their
        // items.
        int home = table->item(0, 0)->text() == "Home net" ? 0 : 1;
        QCOMPARE(table->item(home, 1)->text(), QStringLiteral("Connected"));
        table->item(home, 0)->setCheckState(Qt::Unchecked);
        // One uncheck gives exactly one signal, carrying the network's id "home" and not the
        // displayed name "Home net", followed by the new rule.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("home"));
        QCOMPARE(changed.at(0).at(1).toBool(), false);
        // The controller took it: a rebuild shows the new rule.
        p.source->report("home", "Home net", true);
        home = table->item(0, 0)->text() == "Home net" ? 0 : 1;
        QCOMPARE(table->item(home, 0)->checkState(), Qt::Unchecked);

        dialog->findChild<QCheckBox *>("newWirelessCheckBox")->click();
        QVERIFY(!p.wifi->syncOnNewWifi());
    }

    void wifiDialogWithoutNetworks()
    {
        Page p;
        // Declared after p and therefore destroyed before it, so the controller outlives the
        // dialog that points to it.
        WifiSettingsDialog dialog(p.wifi.get());
        auto *table = dialog.findChild<QTableWidget *>();
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Last connected"));
    }

    // Logged in, switching the password safe takes a logout: Cancel keeps
    // everything as it was, the logout answer stores the choice and logs out.
    void pwdSafeSwitchWhileLoggedInAsksToLogOut()
    {
        DevService service;
        QVERIFY2(service.start(R"({"accounts":[{"username":"alice","password":"secret"}]})"),
                 qPrintable(service.error()));
        Page p;
        p.config.load(QStringLiteral(":/config.json"));
        // Page created its AppLocations before this configuration was loaded, so it is replaced.
        // This is possible here because nothing has been given the old pointer yet: the view, the
        // login stack and the server list are created further down.
        p.locations.reset(new AppLocations(&p.config));
        LoginStack login;
        login.open(p.locations.get());
        ServerList servers(p.locations.get());
        // The address has to be set before the controller is made from the list, so that the login
        // goes to the service started above.
        servers.setCustomServerUrl(service.url());
        login.makeController(&servers);
        QSignalSpy in(login.controller.get(), &LoginController::loggedIn);
        login.controller->doLogin(QStringLiteral("alice"), QStringLiteral("secret"));
        QTRY_COMPARE_WITH_TIMEOUT(in.count(), 1, 20000);

        p.view.reset(new MainSettingsView(p.locations.get(), nullptr, p.passwords.get(), login.controller.get(),
                                          p.wifi.get(), &p.drives));
        auto *box = p.child<QCheckBox>("showPwdSafeCheckbox");
        QVERIFY(box->isChecked());
        QSignalSpy out(login.controller.get(), &LoginController::loggedOut);

        // The answers are used in order: Cancel for the first click, Ok for the second. The first
        // click flips the box before the question is answered, so the view has to set it back to
        // checked.
        MessageBoxScript script({QMessageBox::Cancel, QMessageBox::Ok});
        box->click();
        QCOMPARE(script.texts, QStringList{QStringLiteral("A logout is necessary to disable Password Safe")});
        QVERIFY(box->isChecked());
        QVERIFY(p.passwords->isShowPwdSafe());
        QCOMPARE(p.label("pwdSafeEnabledLabel"), QStringLiteral("Activated"));
        QVERIFY(login.controller->isLoggedIn());

        box->click();
        QCOMPARE(script.texts.size(), 2);
        QVERIFY(!box->isChecked());
        QVERIFY(!p.passwords->isShowPwdSafe());
        QCOMPARE(p.label("pwdSafeEnabledLabel"), QStringLiteral("Disabled"));
        // The choice is already stored when click() returns, whereas the logout signal is waited
        // for with the event loop running, for up to 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, 10000);
        QVERIFY(!login.controller->isLoggedIn());
        QCOMPARE(script.unexpected, 0);
    }
};

// The test class with Q_OBJECT is declared in a .cpp, so the generated moc code has to be included
// below, after the class.
CORVANE_GUI_TEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
