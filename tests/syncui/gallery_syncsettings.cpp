// Renders the synchronised-folder views in their main states: the add-setting
// wizard's pages (against the stand-in service), the remote folder picker,
// the folder list with its details, the storage-location dialog, the
// settings page, the Wi-Fi dialog and a refused folder.

#include "GalleryLanguage.h"
#include "GalleryLook.h"
#include "GalleryPageSizes.h"
#include "FakeDriverManager.h"
#include "FakeWifiSource.h"
#include "RecordingPasswordRI.h"
#include "StandInClient.h"
#include "TestEnvironment.h"

#include "core/WifiController.h"
#include "passwords/PasswordController.h"
#include "syncui/AddSettingView.h"
#include "syncui/FileSyncSettingsView.h"
#include "syncui/FolderCheck.h"
#include "syncui/ISettingsSyncSettingView.h"
#include "syncui/MainSettingsView.h"
#include "syncui/NewFileSafeAvailableDialog.h"
#include "syncui/RemoteFolderDialog.h"
#include "syncui/SettingsSyncSettingView.h"
#include "sync/MultiSyncher.h"
#include "syncui/WifiSettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Set by main() and read by save(); suffix changes with each look, so the same picture name gives
// one file per look.
QString outDir;
QString suffix;

// Shows the widget, lets it settle, runs the gallery check and writes the picture. The widget
// stays visible afterwards, and its owner remains responsible for it.
void save(QWidget *widget, const QString &name)
{
    widget->show();
    // Nested layouts settle over several passes of posted layout requests.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    // Checked under the same name as the picture, suffix included, so that a finding can be
    // matched to its file.
    gallery::check(widget, name + suffix);
    widget->grab().save(outDir + QLatin1Char('/') + name + suffix + QStringLiteral(".png"));
}

// Keeps the event loop running while it polls, so replies and timers still arrive; gives false
// after 15 seconds.
bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 15000);
}

} // namespace

// Runs through all views once per look and saves a picture of each state. Both passes share one
// client, so whatever a block changes in it, such as the address or the stored settings, is put
// back before the next look begins. The exit code is 1 when the client cannot start, otherwise
// what gallery::finish() returns.
int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    installGalleryLanguage(true);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);

    StandInClient client;
    if (!client.start()) {
        qWarning("gallery: the stand-in service did not start");
        return 1;
    }
    // Each call makes a fresh wizard without a parent, and the caller takes ownership.
    auto wizard = [&client]() {
        return new AddSettingView(client.dirUtil.get(), client.fileSafeDao.get(), client.locations.get(),
                                  client.filesafeRI.get(), client.syncSettingsDao.get());
    };

    // The rows of the list are the client's own, on an idle scheduler.
    MultiSyncher syncher(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    FakeDriverManager rowDrives;
    // Captures syncher and rowDrives by reference; both are declared outside the loop and outlive
    // the lists that call this.
    const auto row = [&syncher, &rowDrives](const SyncSetting &s, QWidget *parent) -> ISettingsSyncSettingView * {
        return new SettingsSyncSettingView(&syncher, &rowDrives, s, parent);
    };
    for (const gallery::Look look : {gallery::Look::Plain, gallery::Look::Velto}) {
        gallery::applyLook(look);
        suffix = QLatin1Char('_') + gallery::lookName(look);
        // Wizard page 0: loading, loaded, failed.
        {
            std::unique_ptr<AddSettingView> w(wizard());
            // Taken before the wait below, which lasts until the loading frame is hidden.
            save(w.get(), QStringLiteral("wizard_0_loading"));
            waitFor([&]() { return w->findChild<QWidget *>(QStringLiteral("loadingFrame"))->isHidden(); });
            auto *table = w->findChild<QTableWidget *>();
            // Setting the current cell does not emit clicked(), so the signal is sent by hand to
            // have the wizard react as it would to a user's choice.
            table->setCurrentCell(0, 0);
            emit table->clicked(table->model()->index(0, 0));
            save(w.get(), QStringLiteral("wizard_0_loaded"));
            auto *next = w->findChild<QPushButton *>(QStringLiteral("nextButton"));
            next->click();
            save(w.get(), QStringLiteral("wizard_1_folders"));
            // Choosing the second entry brings up the remote folder picker, which may appear only
            // after further events, hence the wait. Without a picker its picture is skipped.
            w->findChild<QComboBox *>()->setCurrentIndex(1);
            waitFor([&]() { return w->findChild<RemoteFolderDialog *>() != nullptr; });
            if (auto *picker = w->findChild<RemoteFolderDialog *>())
                save(picker, QStringLiteral("picker"));
            // Back to the first entry, so the wizard goes on without a picked remote folder.
            w->findChild<QComboBox *>()->setCurrentIndex(0);
            next->click();
            save(w.get(), QStringLiteral("wizard_2_autosync"));
            next->click();
            save(w.get(), QStringLiteral("wizard_3_encryption"));
            // A press is simulated because the description is looked up as a plain QWidget, which
            // has no click() to call.
            QTest::mousePress(w->findChild<QWidget *>(QStringLiteral("readMoreDescription")), Qt::LeftButton);
            w->findChild<QCheckBox *>(QStringLiteral("encryptionCheckBox"))->setChecked(true);
            save(w.get(), QStringLiteral("wizard_3_read_more"));
        }
        {
            const QString url = client.session.url;
            // The remote interface works with this same session, so changing its address makes the
            // wizard's request fail. The wizard must be created after the change, and the address
            // restored once the failure is on screen, or the rest of the run would lose the
            // service.
            client.session.url = QStringLiteral("https://127.0.0.1:1");
            std::unique_ptr<AddSettingView> w(wizard());
            waitFor([&]() { return w->findChild<QWidget *>(QStringLiteral("spinnerLabel"))->isHidden(); });
            save(w.get(), QStringLiteral("wizard_0_failed"));
            client.session.url = url;
        }

        // The folder list with two settings and the details of the team safe.
        {
            const QString home = FolderCheck::resolvedPath(QDir::homePath());
            // Only the local folders of the first and third setting are created here; the one for
            // team-1 is not.
            QDir().mkpath(home + QStringLiteral("/Corvane Sync/Private"));
            SyncSetting a;
            a.setSafeId(QStringLiteral("private-alice"));
            a.setLocalDir(home + QStringLiteral("/Corvane Sync/Private"));
            a.setRemoteDir(QStringLiteral("/"));
            client.syncSettingsDao->add(a);
            SyncSetting b;
            b.setSafeId(QStringLiteral("team-1"));
            b.setLocalDir(home + QStringLiteral("/Corvane Sync/Team One"));
            b.setRemoteDir(QStringLiteral("/Docs"));
            b.setMode(1);
            client.syncSettingsDao->add(b);
            // An encrypted folder of a team space with a longer name.
            FilesafeTO_v2 small;
            // The service has no such safe, so it is put straight into the local database before
            // the setting that refers to it is added.
            small.safeId = QStringLiteral("team-small");
            small.safeName = QStringLiteral("Small team space");
            small.safeType = QStringLiteral("TEAMSAFE");
            client.fileSafeDao->insert(small);
            QDir().mkpath(home + QStringLiteral("/Corvane Sync/Small team space"));
            SyncSetting c;
            c.setSafeId(small.safeId);
            c.setSafeName(small.safeName);
            c.setLocalDir(home + QStringLiteral("/Corvane Sync/Small team space"));
            c.setRemoteDir(QStringLiteral("/"));
            c.setEncryption(1);
            client.syncSettingsDao->add(c);
            FileSyncSettingsView list(client.syncSettingsDao.get(), row);
            gallery::place(&list, gallery::pageSize("FileSyncSettingsView", look));
            save(&list, QStringLiteral("list_private"));
            auto *table = list.findChild<QTableView *>();
            // Row index 1 is the second row of the list; the signal is emitted by hand, as in the
            // wizard, to open its details.
            emit table->clicked(table->model()->index(1, 0));
            save(&list, QStringLiteral("list_team_details"));
            // Clears the settings for the empty list below, and also so that the next look does
            // not start with leftovers from this one.
            for (const SyncSetting &s : client.syncSettingsDao->getList())
                client.syncSettingsDao->remove(s);
            FileSyncSettingsView empty(client.syncSettingsDao.get(), row);
            gallery::place(&empty, gallery::pageSize("FileSyncSettingsView", look));
            save(&empty, QStringLiteral("list_empty"));
        }

        // The new-file-safe dialog, without and with the encryption column.
        for (bool encryption : {false, true}) {
            // Set before the dialog is built. Going from false to true also leaves the flag as
            // start() set it, ready for the next look's wizard.
            client.config->setBool(QStringLiteral("feature/encryption"), encryption);
            NewFileSafeAvailableDialog dialog(client.dirUtil.get(), client.locations.get(), client.syncSettingsDao.get());
            dialog.showForSafes(client.fileSafeDao->getList());
            save(&dialog, encryption ? QStringLiteral("new_file_safe_4_columns") : QStringLiteral("new_file_safe_3_columns"));
        }

        // Settings page and Wi-Fi dialog.
        {
            FakeSession session;
            RecordingPasswordRI remote;
            PasswordController passwords(&session, &remote);
            auto *source = new FakeWifiSource;
            WifiController wifi(client.config.get(), source);
            // Reported once the controller has its source and before the views are built; the two
            // networks differ in the last argument so that both cases are pictured.
            source->report(QStringLiteral("home"), QStringLiteral("Home network"), true);
            source->report(QStringLiteral("cafe"), QStringLiteral("Corner cafe"), false);
            FakeDriverManager drives;
            // Page and dialog are declared after the controllers they point to, and are therefore
            // destroyed before them.
            MainSettingsView page(client.locations.get(), nullptr, &passwords, nullptr, &wifi, &drives);
            gallery::place(&page, gallery::pageSize("MainSettingsView", look));
            save(&page, QStringLiteral("settings_page"));
            WifiSettingsDialog dialog(&wifi);
            save(&dialog, QStringLiteral("wifi_dialog"));
        }

        // A refused folder.
        {
            const FolderCheck check(client.syncSettingsDao.get(), QStringLiteral("alice"));
            // The text comes from a real check of the home directory itself, so the picture
            // follows the wording of FolderCheck. The settings were removed earlier, so none of
            // them can influence the answer.
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Folder cannot be synchronized"),
                            check.check(QDir::homePath(), false).refusal, QMessageBox::Ok);
            // save() only shows the box; exec() would block here waiting for someone to press OK.
            save(&box, QStringLiteral("refusal_home"));
        }
    }
    // Called after both looks, when every check made through save() has run.
    return gallery::finish();
}
