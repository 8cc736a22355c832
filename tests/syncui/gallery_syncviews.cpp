// Renders the synchronised-folder rows in each state, the file-safe page on
// both sub-tabs and during a run, and the history with finished, warning,
// error and live transfer rows and its range filter open.

#include "GalleryLanguage.h"
#include "GalleryLook.h"
#include "GalleryPageSizes.h"
#include "../database/DatabaseFixture.h"
#include "FakeDriverManager.h"
#include "MemoryStorage.h"

#include "database/SyncHistoryDao.h"
#include "sync/MultiSyncher.h"
#include "syncui/IFileSyncSettingsView.h"
#include "syncui/MainFileSafeView.h"
#include "syncui/SettingsSyncSettingView.h"
#include "syncui/SyncHistoryView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace api = orbelin::daemon::api;

namespace {

// Set once in main() before the first picture, then only read by save(), which adds the separating
// slash itself.
QString outDir;
// Changes with each look and goes into every file name, so the pictures of the second look do not
// overwrite those of the first. It has to be set before save() is called.
QString suffix;

// Shows the widget, lets its layout settle, and only then checks and grabs it, so both see the
// final geometry. The widget stays visible afterwards. Two calls with one name under the same look
// write to the same file.
void save(QWidget *widget, const QString &name)
{
    widget->show();
    // Nested layouts settle over several passes of posted layout requests.
    for (int pass = 0; pass < 5; ++pass)
        QApplication::processEvents();
    gallery::check(widget, name + suffix);
    widget->grab().save(outDir + QLatin1Char('/') + name + suffix + QStringLiteral(".png"));
}

// Describes one row picture: the stem of its file name, the setting it shows, and the drive status
// and progress that main() feeds in before the grab.
struct RowCase
{
    QString name;
    SyncSetting setting;
    api::status drive;
    // Cast to ProgressInfo::Activity in main(). With 0 no run is announced for the row, and done
    // and total go unused.
    int activity;
    int done;
    int total;
};

// Builds its rows once in the constructor and ignores run and reload notifications, so the page
// can be drawn from a plain list of settings. The rows are its children and are deleted with it.
class RowList : public IFileSyncSettingsView
{
public:
    RowList(MultiSyncher *syncher, FakeDriverManager *drives, const QList<SyncSetting> &settings, QWidget *parent)
        : IFileSyncSettingsView(parent)
    {
        auto *layout = new QVBoxLayout(this);
        for (const SyncSetting &setting : settings)
            layout->addWidget(new SettingsSyncSettingView(syncher, drives, setting, this));
        // Takes up the spare height, so that a few rows stay at the top of a tall page instead of
        // spreading over it.
        layout->addStretch();
    }
    void on_syncStarted() override {}
    void syncFinished(int, int, QList<SyncAction>) override {}
    void syncCanceled() override {}
    void reloadSyncSettings() override {}
};

// Fills a setting in memory and stores it nowhere. The caller picks the id, which must be unique
// because the drive statuses in main() are keyed by it.
SyncSetting makeSetting(int id, const QString &safe, const QString &type, const QString &remote,
                        const QString &local, int encryption = 0)
{
    SyncSetting s;
    s.setId(id);
    s.setSafeName(safe);
    s.setSafeType(type);
    s.setRemoteDir(remote);
    s.setLocalDir(local);
    s.setAccess(QStringLiteral("rcud"));
    s.setExpiryDate(QStringLiteral("2099-12-31 23:59:59"));
    s.setStoredEncryption(encryption);
    // A constant instead of the current time, so the value does not move with the clock. main()
    // clears it again for the first case.
    s.setLastSync(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    return s;
}

// Builds an action that already has its result. The live transfer in main() is filled in by hand
// instead, because it must not be marked as executed.
SyncAction action(qint64 shoId, SyncAction::ActionType type, const QString &name, SyncAction::ActionStatus status,
                  const QString &reason = QString())
{
    SyncAction a;
    a.actionType = type;
    a.name = name;
    a.localBaseDir = QStringLiteral("/home/user/Private");
    a.remoteBaseDir = QStringLiteral("/");
    a.safeName = QStringLiteral("Private");
    a.shoId = shoId;
    a.execErrMsg = reason;
    a.setExecuted(status, reason);
    return a;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installGalleryLanguage();
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    // Gives the rows a local folder that exists until main() returns. The path "gone" below it is
    // never created, which is what the unreadable row needs.
    QTemporaryDir folder;

    FakeDriverManager drives;
    // Serves only as the source of the signals that main() emits by hand. No run is ever started
    // on it, so it gets by with null collaborators.
    MultiSyncher syncher(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    // Rows, one picture each and one sheet of all.
    const QString here = folder.path();
    QList<RowCase> cases{
        {QStringLiteral("row_idle"), makeSetting(1, QStringLiteral("Private"), QStringLiteral("PRIVATE"), "/", here),
         api::NO_DAEMON, 0, 0, 0},
        {QStringLiteral("row_idle_encrypted"),
         makeSetting(2, QStringLiteral("Team"), QStringLiteral("TEAMSAFE"), "/Projects", here, 1), api::RUNNING, 0, 0,
         0},
        {QStringLiteral("row_syncing"), makeSetting(3, QStringLiteral("Team"), QStringLiteral("TEAMSAFE"), "/", here),
         api::NO_DAEMON, 41, 2, 7},
        {QStringLiteral("row_setting_up"),
         makeSetting(4, QStringLiteral("Inbox"), QStringLiteral("INBOX"), "/", here, 1), api::STARTING, 0, 0, 0},
        {QStringLiteral("row_drive_error"),
         makeSetting(5, QStringLiteral("Mail"), QStringLiteral("MAIL_IN"), "/", here, 1), api::NO_DAEMON, 0, 0, 0},
        {QStringLiteral("row_unreadable"),
         makeSetting(6, QStringLiteral("Private"), QStringLiteral("PRIVATE"), "/Old", here + "/gone"), api::RUNNING,
         0, 0, 0},
        {QStringLiteral("row_name_with_tags"),
         makeSetting(7, QStringLiteral("<b>Safe</b> & Co"), QStringLiteral("PRIVATE"), "/", here, 1), api::RUNNING, 0,
         0, 0},
    };
    // A null time turns the first row into a setting that was never synchronised. The page below
    // copies this setting later, so it shows the same state.
    cases[0].setting.setLastSync(QDateTime());
    // A history at fixed times on a temporary database.
    DatabaseFixture fixture;
    TestUser user;
    // Has to match the user_id 1 written into sync_history below.
    user.id = 1;
    SyncHistoryDao dao(fixture.open(), &user);
    // One reading of the clock serves all rows, which keeps their distances exact: the run starts
    // 600 seconds before it, and its objects follow from 590 down to 520 seconds before it.
    const QDateTime now = QDateTime::currentDateTime();
    DatabaseFixture::run(QStringLiteral("INSERT INTO sync_history (start_time, state, user_id) VALUES (%1, 3, 1)")
                             .arg(now.addSecs(-600).toMSecsSinceEpoch()));
    // The highest id belongs to the run just inserted. It links the objects below to that run.
    const qint64 run = DatabaseFixture::scalar(QStringLiteral("SELECT max(id) FROM sync_history")).toLongLong();
    const struct
    {
        const char *name;
        int action;
        int state;
        int ago;
    } stored[] = {{"Reports/2026.pdf", 6, 1, 590}, {"Photos", 4, 1, 580}, {"notes.txt", 8, 1, 570},
                  {"old/draft.doc", 10, 1, 560}, {"a:b?.txt", 8, 22, 550}, {"huge.iso", 8, 141, 540},
                  {"budget.xlsx", 9, 400, 530}, {"both sides changed.odt", 14, 1, 520}};
    for (const auto &row : stored) {
        // Names no connection and therefore uses Qt's default one, so the fixture's database must
        // be open by now.
        QSqlQuery q;
        q.prepare(QStringLiteral("INSERT INTO sync_history_object (sync_history_id, local_dir, remote_dir, type, state, "
                                 "action, timestamp) VALUES (?, ?, ?, 'f', ?, ?, ?)"));
        q.addBindValue(run);
        q.addBindValue(QStringLiteral("/home/user/Private/") + QLatin1String(row.name));
        q.addBindValue(QStringLiteral("Private: /") + QLatin1String(row.name));
        // Values are bound in the order of the columns, where state precedes action, while the
        // struct lists action first. Both are integers, so a swap would raise no error.
        q.addBindValue(row.state);
        q.addBindValue(row.action);
        q.addBindValue(now.addSecs(-row.ago).toMSecsSinceEpoch());
        q.exec();
    }

    // Widgets are built anew for each look, after it has been applied. The syncher, the drives and
    // the history database are shared by both passes.
    for (const gallery::Look look : {gallery::Look::Plain, gallery::Look::Velto}) {
        gallery::applyLook(look);
        suffix = QLatin1Char('_') + gallery::lookName(look);
        QWidget sheet;
        auto *sheetLayout = new QVBoxLayout(&sheet);
        for (const RowCase &c : cases) {
            // Entered before the row is built, so that a row asking for its status during
            // construction already finds it.
            drives.statuses.insert(c.setting.id(), c.drive);
            auto *row = new SettingsSyncSettingView(&syncher, &drives, c.setting);
            row->resize(360, 55);
            // The progress filled in here names no setting, so the start signal, which carries
            // one, has to go first.
            if (c.activity != 0) {
                emit syncher.startSyncSafe(c.setting);
                ProgressInfo pi;
                pi.activity = ProgressInfo::Activity(c.activity);
                pi.processed = c.done;
                pi.total = c.total;
                emit syncher.syncProgress(true, pi);
            }
            save(row, c.name);
            // The row is a window of its own for its single picture and then moves into the sheet.
            // setParent() leaves a widget hidden, hence the show() after it joins the layout. The
            // sheet deletes it at the end of the pass.
            row->hide();
            row->setParent(&sheet);
            sheetLayout->addWidget(row);
            row->show();
        }
        // Allows 60 pixels for each row of 55, so seven rows give a sheet 420 high.
        sheet.resize(360, 60 * cases.size());
        save(&sheet, QStringLiteral("rows_all"));

        MemoryStorage storage;
        // Filled in by the second factory below when the page calls it, so that main() can reach
        // the view later.
        SyncHistoryView *history = nullptr;
        const QList<SyncSetting> pageSettings{cases[0].setting, cases[1].setting, cases[2].setting};
        // The factories capture by reference. Everything they use is declared before the page and
        // is therefore destroyed after it.
        MainFileSafeView page(
            &syncher, &storage,
            [&](QWidget *parent) { return new RowList(&syncher, &drives, pageSettings, parent); },
            [&](QWidget *parent) { return history = new SyncHistoryView(&dao, parent); });
        gallery::place(&page, gallery::pageSize("MainFileSafeView", look));
        // No tab has been selected yet, so this shows the one the page opens with.
        save(&page, QStringLiteral("page_activity"));
        page.setSelectedTab(FILE_SAFE_TAB_FOLDERS);
        save(&page, QStringLiteral("page_folders"));

        // During a run: Cancel Sync, live rows and a transfer's bar.
        emit syncher.syncStarted();
        emit syncher.syncExecutedOne(true, QString(),
                                     action(90, SyncAction::DownloadFile, "fresh.txt", SyncAction::STATUS_OK));
        emit syncher.syncExecutedOne(true, QString(),
                                     action(91, SyncAction::UploadFile, "locked.db", SyncAction::ERR_FILE_NOT_READABLE,
                                            QStringLiteral("Permission denied")));
        SyncAction running;
        running.actionType = SyncAction::DownloadFile;
        running.name = QStringLiteral("video.mp4");
        running.localBaseDir = QStringLiteral("/home/user/Private");
        running.remoteBaseDir = QStringLiteral("/");
        running.safeName = QStringLiteral("Private");
        ProgressInfo pi;
        pi.activity = ProgressInfo::Activity_ProcessSyncActions_Progress;
        pi.syncAction = running;
        pi.actionType = running.actionType;
        pi.processed = 3;
        // 3 GiB of 5 GiB, or 3221225472 of 5368709120 bytes. Both exceed a 32-bit int, so the
        // operand is widened before the shift.
        pi.bytesTransferred = qint64(3) << 30;
        pi.bytesToTransfer = qint64(5) << 30;
        emit syncher.syncProgress(true, pi);
        page.setSelectedTab(FILE_SAFE_TAB_ACTIVITY);
        save(&page, QStringLiteral("page_running_activity"));

        // The history alone with the range filter open.
        history->setParent(nullptr);
        gallery::place(history, gallery::pageSize("SyncHistoryView", look));
        // The fourth entry of the combo box is the one that opens the range filter.
        history->findChild<QComboBox *>(QStringLiteral("selectFilterComboBox"))->setCurrentIndex(3);
        save(history, QStringLiteral("history_range_filter"));
        // Hands the view back to the page, which deletes it. Without a parent nothing here would.
        history->setParent(&page);
    }
    return gallery::finish();
}
