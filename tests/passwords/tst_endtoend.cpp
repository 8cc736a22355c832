/*
 * Runs the password page against a live development service, from login through create, view,
 * copy, search, edit and delete to logout. One long test carries all the steps because each builds
 * on the entries left by the one before. The service's stored entries confirm what really arrived,
 * while the table shows what the user sees. One distinctive password is used throughout, and the
 * end of the test looks for it in the captured log, the settings file and the database directory.
 */
#include "passwords/CreateViewEditPasswordDialog.h"
#include "passwords/PasswordCellDelegate.h"
#include "passwords/PasswordController.h"
#include "passwords/PasswordRI.h"
#include "passwords/PasswordsView.h"

#include "DevService.h"
#include "LogCapture.h"
#include "LoginStack.h"
#include "MemoryKeychain.h"
#include "ModalHelper.h"
#include "PasswordTestSupport.h"
#include "../mainui/R9TestMain.h"
#include "TestSettingsStore.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "connection/R9Session.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/CredentialStore.h"
#include "core/ServerList.h"
#include "core/SettingsStorage.h"

#include <QSettings>
#include "database/R9Database.h"
#include "database/UserDao.h"
#include "mainui/widgets/PushButton.h"
#include "mainui/widgets/ToolButton.h"
#include "syncui/widgets/TableView.h"

#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Typed by the user; it must never reach a log, the settings or the database.
const QString Marker = QStringLiteral("Zq8-MARKER-pässwört-7Xk");

// Reads column 0 in the model's row order, so comparing the result checks the sorting and
// filtering as well as the titles.
QStringList rowTitles(QAbstractItemModel *model)
{
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->index(row, 0).data().toString();
    return titles;
}

// Takes the first entry with this title, so titles must be unique in the test. An empty object
// means there is none, which the delete step relies on.
QJsonObject storedEntry(DevService &service, const QString &title)
{
    for (const QJsonValue &e : storedEntries(service))
        if (e.toObject().value("title").toString() == title)
            return e.toObject();
    return QJsonObject();
}

bool fileHolds(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // The text has non-ASCII letters whose bytes depend on the encoding: ä is C3 A4 in UTF-8 but
    // E4 in Latin-1. Searching for one form only would miss the other.
    return content.contains(text.toUtf8()) || content.contains(text.toLatin1())
           || QString::fromUtf8(content).contains(text);
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void safeAgainstTheService();

private:
    // Needs a page, so it can be used only between the creation and the reset of page in the test.
    QTableView *table() const { return page->findChild<TableView *>("passwordsTableView"); }
    int rowOf(const QString &title) const;

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<TestSettingsStore> store;
    DevService service;
    ConfigurationManager config;
    std::unique_ptr<AppLocations> locations;
    std::unique_ptr<ServerList> servers;
    LoginStack login;
    std::unique_ptr<PasswordRI> remote;
    R9Application *app = R9Application::instance();
    // Must stay declared before storage, which is given its address on the next line.
    QSettings storageSettings;
    SettingsStorage storage{&storageSettings};
    std::unique_ptr<PasswordController> controller;
    std::unique_ptr<PasswordsView> page;
};

// Sets up everything in order of dependence: the configuration gives the locations, these give the
// login stack and the server list, and only after a completed login can the password controller
// use the session.
void TestEndToEnd::initTestCase()
{
    // Capturing starts before anything else and with all debug categories on, so that the final
    // search covers the most detailed output of the whole run.
    log.reset(new LogCapture);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    store.reset(new TestSettingsStore);
    QVERIFY2(startAlice(service), qPrintable(service.error()));
    // Seeded A shares its password with the entry created later, while Seeded B has a different
    // one. The search by password can thus be checked for both hits and misses.
    service.control("/__control/passwords",
                    QJsonObject{{"username", "alice"},
                                {"entries", QJsonArray{QJsonObject{{"title", "Seeded A"}, {"password", Marker}},
                                                       QJsonObject{{"title", "Seeded B"}, {"password", "other"}}}}});
    config.load(QStringLiteral(":/config.json"));
    locations.reset(new AppLocations(&config));
    login.open(locations.get());
    servers.reset(new ServerList(locations.get()));
    servers->setCustomServerUrl(service.url());
    login.makeController(servers.get());
    // The spy has to exist before doLogin(), or a quick reply could be missed.
    QSignalSpy in(login.controller.get(), &LoginController::loggedIn);
    login.controller->doLogin(QStringLiteral("alice"), QStringLiteral("secret"));
    QTRY_COMPARE_WITH_TIMEOUT(in.count(), 1, 20000);

    remote.reset(new PasswordRI(locations.get(), R9Session::instance()));
    app->savePasswordHash(QStringLiteral("secret"));
    controller.reset(new PasswordController(R9Session::instance(), remote.get(), nullptr, app));
    // One second keeps the run short; the waits of 3000 ms for an empty clipboard leave room for
    // it.
    controller->setClipboardTimeoutSeconds(1);
}

// After a full run both pointers are already empty. They matter when a check fails midway: the
// page then has to go first, as it was given the controller.
void TestEndToEnd::cleanupTestCase()
{
    cancelPendingModals();
    page.reset();
    controller.reset();
}

// Gives -1 when no row has this title. Rows shift as entries come and go, so look the row up right
// before using it.
int TestEndToEnd::rowOf(const QString &title) const
{
    return rowTitles(table()->model()).indexOf(title);
}

void TestEndToEnd::safeAgainstTheService()
{
    page.reset(new PasswordsView(controller.get(), &storage, app, app));
    page->resize(900, 500);
    page->show();
    QTRY_COMPARE_WITH_TIMEOUT(rowTitles(table()->model()), (QStringList{"Seeded A", "Seeded B"}), 10000);

    // Create: reaches the service as typed.
    whenModal<CreateViewEditPasswordDialog>([](CreateViewEditPasswordDialog *d) {
        d->findChild<QLineEdit *>("titleEdit")->setText(QStringLiteral("Mine"));
        d->findChild<QLineEdit *>("userEdit")->setText(QStringLiteral("me"));
        d->findChild<QLineEdit *>("pwdEdit")->insert(Marker); // key clicks are ASCII only
        d->findChild<PushButton *>("saveButton")->click();
    });
    QTest::mouseClick(page->findChild<ToolButton *>("addPasswordButton"), Qt::LeftButton);
    QCOMPARE(rowTitles(table()->model()), (QStringList{"Mine", "Seeded A", "Seeded B"}));
    QCOMPARE(storedEntry(service, "Mine").value("password").toString(), Marker);
    const QString mineId = storedEntry(service, "Mine").value("id").toString();

    // View, then copy from the dialog.
    QString viewed;
    // The clipboard is read inside the handler, because it is cleared again after a second. The
    // viewed string outlives the handler, so it can be checked once the dialog has closed.
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        d->findChild<PushButton *>("pwdCopyBtn")->click();
        viewed = QGuiApplication::clipboard()->text();
        d->reject();
    });
    emit table()->doubleClicked(table()->model()->index(rowOf("Mine"), 1));
    QTRY_COMPARE(viewed, Marker);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString(), 3000);

    // Copy from the table's password cell, then the clearing.
    auto *copy = qobject_cast<PasswordCellDelegate *>(table()->itemDelegateForColumn(2));
    // The cell passes on only its masked text, so the real password has to be found through the
    // entry's id.
    emit copy->selected(QPoint(), mineId, QStringLiteral("******"));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), Marker, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString(), 3000);

    // Search by password: exactly the entries holding it.
    page->findChild<QComboBox *>("searchFieldsComboBox")->setCurrentIndex(4);
    page->findChild<QLineEdit *>("searchEdit")->insert(Marker);
    QTRY_COMPARE_WITH_TIMEOUT(rowTitles(table()->model()), (QStringList{"Mine", "Seeded A"}), 10000);
    // Another search field brings back all three rows even though the test leaves the search text
    // as it is.
    page->findChild<QComboBox *>("searchFieldsComboBox")->setCurrentIndex(0);
    QCOMPARE(table()->model()->rowCount(), 3);

    // Edit keeps the password.
    whenModal<CreateViewEditPasswordDialog>([](CreateViewEditPasswordDialog *d) {
        d->findChild<QLineEdit *>("userEdit")->setText(QStringLiteral("me2"));
        d->findChild<PushButton *>("saveButton")->click();
    });
    auto *edit = qobject_cast<PasswordCellDelegate *>(table()->itemDelegateForColumn(0));
    emit edit->selected(QPoint(), mineId, QStringLiteral("Mine"));
    QTRY_COMPARE_WITH_TIMEOUT(storedEntry(service, "Mine").value("username").toString(), QStringLiteral("me2"), 10000);
    QCOMPARE(storedEntry(service, "Mine").value("password").toString(), Marker);

    // Delete.
    table()->selectRow(rowOf("Seeded B"));
    // Without an answer registered first, the confirmation would stay open. Null is passed because
    // the box's text isn't checked here.
    answerBox(nullptr, QMessageBox::Yes);
    QTest::mouseClick(page->findChild<ToolButton *>("deletePasswordButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rowTitles(table()->model()), (QStringList{"Mine", "Seeded A"}), 10000);
    QVERIFY(storedEntry(service, "Seeded B").isEmpty());

    // Logout with a dialog open: the typed password stays in memory only.
    QSignalSpy out(login.controller.get(), &LoginController::loggedOut);
    whenModal<CreateViewEditPasswordDialog>([&](CreateViewEditPasswordDialog *d) {
        d->findChild<QLineEdit *>("titleEdit")->setText(QStringLiteral("Unsaved"));
        d->findChild<QLineEdit *>("pwdEdit")->insert(Marker); // key clicks are ASCII only
        // The logout is started while the dialog is still open with an unsaved password in it. The
        // announced state then closes the dialog, which lets addNewPassword() below return.
        login.controller->doLogout();
        announceAppState(STATE_LOGGED_OUT);
    });
    page->addNewPassword();
    QTRY_COMPARE_WITH_TIMEOUT(out.count(), 1, 20000);
    // Taken down before the search, so that whatever the page and the controller log or write
    // while closing is searched too.
    page.reset();
    controller.reset();

    // Nothing of the password in clear in the log, the settings or the database.
    QVERIFY(!log->texts().isEmpty());
    for (const QString &line : log->texts())
        QVERIFY2(!line.contains(Marker), qPrintable(line));
    // Pending settings may still be in memory; they have to be on disk before the file is read.
    QSettings().sync();
    QVERIFY(!fileHolds(store->filePath(), Marker));
    // Searches the whole directory with its subdirectories, so files lying beside the database are
    // covered as well.
    QDirIterator files(QFileInfo(locations->databaseFilePath()).absolutePath(), QDir::Files,
                       QDirIterator::Subdirectories);
    int checked = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QVERIFY2(!fileHolds(path, Marker), qPrintable(path));
        ++checked;
    }
    QVERIFY(checked > 0);
}

CORVANE_R9_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
