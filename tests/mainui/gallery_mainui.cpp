// Renders the main window in its pages, the status bar through a run, the
// session dialogs and the tray pictures, each in the plain and the velto
// look of the client, into the folder given as the only argument.
#include "GalleryLanguage.h"
#include "GalleryLook.h"
#include "GalleryPageSizes.h"
#include "OfflineClient.h"
#include "TestEnvironment.h"
#include "TestTranslator.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "connection/R9Session.h"
#include "core/application/R9Application.h"
#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/BuildInfo.h"
#include "core/ConfigurationManager.h"
#include "core/DirUtil.h"
#include "core/WifiController.h"
#include "database/DbInfo.h"
#include "database/UserDao.h"
#include "mainui/AboutDialog.h"
#include "mainui/CleanupHandler.h"
#include "mainui/CrashReportDialog.h"
#include "mainui/DebugDialog.h"
#include "mainui/GlobalActions.h"
#include "mainui/LogDialog.h"
#include "mainui/MainView.h"
#include "mainui/MainWindow.h"
#include "mainui/ProxyAuthDialog.h"
#include "mainui/QuotaExceededDialog.h"
#include "mainui/SessionTerminatedDialog.h"
#include "mainui/StatusBarView.h"
#include "mainui/UpgradeClientDialog.h"
#include "passwords/PasswordController.h"

#include <QDir>
#include <QSettings>
#include <QSqlQuery>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QStackedWidget>

namespace {

// Saves pictures for one look; the suffix keeps the two looks from overwriting each other's files.
struct Gallery
{
    QString folder;
    QString suffix;

    void save(QWidget *widget, const QString &name)
    {
        gallery::check(widget, name + suffix);
        const QString path = QStringLiteral("%1/%2%3.png").arg(folder, name, suffix);
        // A failed write is only logged, so the remaining pictures are still made.
        if (!widget->grab().save(path))
            qWarning("gallery: cannot write %s", qPrintable(path));
    }
};

// Makes a progress report for the status bar from the bare activity number, without a sync
// running. Callers add the transfer fields themselves where a state needs them.
ProgressInfo report(int activity, int processed = 0, int total = 0)
{
    ProgressInfo pi;
    pi.activity = ProgressInfo::Activity(activity);
    pi.processed = processed;
    pi.total = total;
    pi.safeName = QStringLiteral("Private");
    pi.safeType = QStringLiteral("PRIVATE");
    return pi;
}

// Puts all tray pictures side by side into one strip. There are 2 + 11 = 13 names and each picture
// is scaled to 44 by 44, so the strip is 22 * 13 * 2 = 572 pixels wide and the last picture starts
// at 528.
void renderTray(const QString &folder)
{
    QStringList names{QStringLiteral("logged_out"), QStringLiteral("idle")};
    // Padding to two digits gives syncing_01 to syncing_11, matching the resource names.
    for (int i = 1; i <= 11; ++i)
        names << QStringLiteral("syncing_%1").arg(i, 2, 10, QLatin1Char('0'));
    QImage strip(22 * names.size() * 2, 44, QImage::Format_ARGB32);
    // Grey shows through wherever a tray picture is transparent.
    strip.fill(Qt::lightGray);
    QPainter painter(&strip);
    for (int i = 0; i < names.size(); ++i)
        painter.drawPixmap(i * 44, 0, 44, 44, QPixmap(QStringLiteral(":/res/tray/%1.png").arg(names[i])));
    painter.end();
    strip.save(folder + QStringLiteral("/tray_frames.png"));
}

} // namespace

// Sets up one offline client and runs the same tour twice, once per look: login page, tabs, status
// bar, menu, dialogs, logout, then a login without stored safes. The tour depends on its order,
// because each pass must leave the database as the next one expects it.
int main(int argc, char *argv[])
{
    if (argc < 2) {
        qWarning("usage: gallery_mainui <output folder>");
        return 2;
    }
    // Read before the application object receives argv, so the folder has to be the very first
    // argument.
    const QString out = QString::fromLocal8Bit(argv[1]);
    TestEnvironment environment;
    // Configuration, locations, log and application are each built from the ones before, so this
    // order is fixed.
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    AppLocations locations(&config);
    ApplicationLog log(locations);
    R9Application app(&log, &locations, argc, argv);
    // Windows and dialogs are closed throughout the tour; otherwise closing the last visible one
    // would make Qt ask the application to quit.
    app.setQuitOnLastWindowClosed(false);
    // The brand's values for the variables in the texts.
    TestTranslator brand;
    // Assigning replaces the translator's own value for a known key and adds the unknown ones,
    // such as ${BUILD_DATE}. The ${URL_...} entries keep their defaults.
    brand.values[QStringLiteral("${APP_NAME}")] = locations.appName;
    brand.values[QStringLiteral("${APP_VERSION}")] = locations.appVersion;
    brand.values[QStringLiteral("${APP_DEVSTAGE}")] = config.getString(QStringLiteral("brand/devstage"));
    brand.values[QStringLiteral("${SERVICE_NAME}")] = config.getString(QStringLiteral("brand/serviceName"));
    brand.values[QStringLiteral("${SUPPORT_EMAIL}")] = QStringLiteral("support@calvenor.example");
    brand.values[QStringLiteral("${BUILD_DATE}")] = BuildInfo::date();
    brand.values[QStringLiteral("${BUILD_TIME}")] = BuildInfo::time();
    brand.values[QStringLiteral("${APP_REV}")] = BuildInfo::revision();
    QCoreApplication::installTranslator(&brand);
    installGalleryLanguage();
    QDir().mkpath(out);
    renderTray(out);

    OfflineClient client(&locations, &log);
    LoginController &login = client.login;
    FileSafeDao &safes = client.safes;
    SyncSettingsDao &settings = client.settings;
    QFile logFile(locations.logFilePath());
    QDir().mkpath(QFileInfo(logFile).absolutePath());
    if (logFile.open(QIODevice::Append | QIODevice::Text))
        for (int i = 1; i <= 30; ++i)
            logFile.write(QStringLiteral("2026-12-17 22:00:%1 DBG MultiSyncher: line %2\n")
                              .arg(i, 2, 10, QLatin1Char('0'))
                              .arg(i)
                              .toUtf8());
    logFile.close();

    for (const gallery::Look look : {gallery::Look::Plain, gallery::Look::Velto}) {
        Gallery g{out, QLatin1Char('_') + gallery::lookName(look)};
        gallery::applyLook(look);
        // Written in each pass before the window is built and before either login.
        QSettings().setValue(QStringLiteral("ui/show_encryption_introduction"), false);

        // Each look gets a new window, built after the look is applied and destroyed at the end of
        // the pass.
        std::unique_ptr<MainWindow> owned = client.newWindow();
        MainWindow &window = *owned;
        // The window's own default size, as a user first sees it.
        gallery::place(&window, QSize(800, 600));
        window.show();
        g.save(&window, QStringLiteral("mainwindow_login"));
        gallery::checkPageSize(&window, "LoginView", look);
        // Looked up in the window's own context, so the message appears in the gallery's language.
        window.setStatusMessage(QCoreApplication::translate("MainWindow", "Connection failed ..."));
        g.save(window.statusBarView(), QStringLiteral("statusbar_message"));

        OfflineClient::logIn(login, window);
        // Both arrays are indexed by the tab number and must follow the order of the main view's
        // tabs: tab 1 is saved as mainwindow_filesafe and measured as SyncHistoryView.
        const char *tabs[] = {"mainwindow_passwords", "mainwindow_filesafe", "mainwindow_settings"};
        const char *pages[] = {"PasswordsView", "SyncHistoryView", "MainSettingsView"};
        for (int tab = 0; tab < 3; ++tab) {
            window.mainView()->selectTab(tab);
            g.save(&window, QLatin1String(tabs[tab]));
            gallery::checkPageSize(&window, pages[tab], look);
        }

        window.mainView()->selectTab(MainView::MAIN_TAB_FILESAFE);
        window.mainView()->selectFileSafeTab(FILE_SAFE_TAB_FOLDERS);
        g.save(&window, QStringLiteral("mainwindow_folders"));
        gallery::checkPageSize(&window, "FileSyncSettingsView", look);
        gallery::checkPageSize(&window, "MainFileSafeView", look);
        // Back to the activity tab, as the whole window is pictured again below during the upload.
        window.mainView()->selectFileSafeTab(FILE_SAFE_TAB_ACTIVITY);

        StatusBarView *bar = window.statusBarView();
        // The slot is called directly, so the bar passes through remote check, upload and finished
        // run without any real sync.
        bar->on_syncProgress(true, report(10));
        g.save(bar, QStringLiteral("statusbar_remote"));
        ProgressInfo upload = report(41, 2, 5);
        upload.actionType = SyncAction::UploadFile;
        upload.actionTypeName = QStringLiteral("upload");
        upload.itemName = QStringLiteral("Annual report.pdf");
        // 3 of 12 MiB, a quarter of the file, while the report stands at item 2 of 5.
        upload.bytesTransferred = 3 * 1048576;
        upload.bytesToTransfer = 12 * 1048576;
        bar->on_syncProgress(true, upload);
        g.save(&window, QStringLiteral("mainwindow_syncing"));
        bar->on_syncProgress(true, report(42));
        g.save(bar, QStringLiteral("statusbar_last_sync"));

        window.findChild<QMenuBar *>()->show();
        QMenu *fileMenu = window.menuBar()->actions().first()->menu();
        // popup() returns at once, where exec() would wait for a choice. The file menu must remain
        // the first entry of the menu bar.
        fileMenu->popup(window.mapToGlobal(QPoint(0, 0)));
        g.save(fileMenu, QStringLiteral("menu_file"));
        fileMenu->hide();

        GlobalActions *actions = window.globalActions();
        // Shown without waiting for an answer, and hidden again so that neither quitting nor
        // logging out is confirmed.
        actions->quitConfirmation()->show();
        g.save(actions->quitConfirmation(), QStringLiteral("box_quit"));
        actions->quitConfirmation()->hide();
        actions->logoutConfirmation()->show();
        g.save(actions->logoutConfirmation(), QStringLiteral("box_logout"));
        actions->logoutConfirmation()->hide();

        window.debugDialog()->makeVisible();
        g.save(window.debugDialog(), QStringLiteral("dialog_debug"));
        window.debugDialog()->close();

        // The dialogs on the stack have the window as parent but are declared after it, so they
        // are destroyed first and the window never deletes them itself.
        QuotaExceededDialog quota(&window, Qt::Sheet);
        SyncAction full;
        full.safeName = QStringLiteral("Team Space");
        quota.showForAction(full);
        g.save(&quota, QStringLiteral("dialog_quota"));
        SessionTerminatedDialog session(&window, Qt::Sheet);
        g.save(&session, QStringLiteral("dialog_session"));
        UpgradeClientDialog upgrade(&window, Qt::Sheet);
        ClientVersionTO_v1 version;
        version.versionLatest = QStringLiteral("1.2.0");
        upgrade.showForUpgrade(version, false);
        g.save(&upgrade, QStringLiteral("dialog_upgrade_optional"));
        // The same dialog is shown a second time; only the flag changes, from an optional upgrade
        // to a required one.
        upgrade.showForUpgrade(version, true);
        g.save(&upgrade, QStringLiteral("dialog_upgrade_required"));
        CrashReportDialog crash(&window, Qt::Sheet);
        g.save(&crash, QStringLiteral("dialog_crash"));
        ProxyAuthDialog proxy;
        proxy.setInfoText(QStringLiteral("The web proxy server 'proxy.example' (port: 3128 type: HttpProxy) requires "
                                         "authentication."));
        proxy.adjustSize();
        g.save(&proxy, QStringLiteral("dialog_proxy"));
        auto *logDialog = new LogDialog(&log);
        logDialog->setLogFile(locations.logFilePath());
        g.save(logDialog, QStringLiteral("dialog_log"));
        logDialog->close();
        AboutDialog::instance()->show();
        g.save(AboutDialog::instance(), QStringLiteral("dialog_about"));
        AboutDialog::instance()->close();

        emit login.loggedOut();
        // No event loop runs here, so objects given to deleteLater() would linger; this call
        // deletes them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A first login shows the wizard page.
        QSqlQuery().exec(QStringLiteral("DELETE FROM sync_setting"));
        // With both tables emptied behind the DAOs, the next login finds no safes or settings and
        // counts as a first one.
        QSqlQuery().exec(QStringLiteral("DELETE FROM file_safe"));
        OfflineClient::logIn(login, window, 2);
        g.save(&window, QStringLiteral("mainwindow_wizard"));
        gallery::checkPageSize(&window, "WizardView", look);
        emit login.loggedOut();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Puts the deleted safe and its setting back, since the next look's first login needs them
        // to reach the main tabs.
        safes.insert(client.safe);
        settings.add(client.setting);
    }
    qInfo("gallery: pictures in %s", qPrintable(out));
    return gallery::finish();
}
