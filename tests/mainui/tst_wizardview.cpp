/*
 * Walks a WizardView through its page lists by mouse and keyboard and checks what finishing leaves
 * behind: sync settings in the database, a value in QSettings and the autostart entry. The
 * database, its user and two safes are made once and shared by the tests, while makeView() builds
 * a new wizard for each run. As the stored results outlive the view, init() and cleanup() clear
 * them around each data row, and the exact counts checked here depend on that.
 */
#include "LoginTestApp.h"
#include "SubstitutingTranslator.h"
#include "UrlRecorder.h"

#include "connection/R9Session.h"
#include "core/DirUtil.h"
#include "core/StartOnStartup.h"
#include "database/FileSafeDao.h"
#include "database/ILoggedInUser.h"
#include "database/ISyncSettingKeyStore.h"
#include "database/R9Database.h"
#include "database/SyncSettingsDao.h"
#include "database/UserDao.h"
#include "mainui/WizardView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// Keeps the sync setting keys in memory for SyncSettingsDao. An unknown id gives an empty key.
struct Keys : ISyncSettingKeyStore
{
    QByteArray loadSyncSettingKey(int id) override { return keys.value(id); }
    void saveSyncSettingKey(int id, const QByteArray &key) override { keys.insert(id, key); }
    QMap<int, QByteArray> keys;
};

// The logged-in user handed to both DAOs. Name and server must equal those given to
// loadOrCreateUser(), and the id stays 0 until initTestCase() fills it from the database.
struct WizardUser : ILoggedInUser
{
    qint64 userId() const override { return id; }
    QString accountName() const override { return QStringLiteral("alice"); }
    QString serverId() const override { return QStringLiteral("TEST"); }
    qint64 id = 0;
};

// Page ids in the order they are shown; an id is also the page's index in wizViewStack. Id and
// position differ: with encryption the three pages 5, 6 and 7 come right after the first, so
// position 1 shows page 5.
const QList<int> kFirstLoginWithEncryption{0, 5, 6, 7, 1, 2, 3, 4};
const QList<int> kFirstLogin{0, 1, 2, 3, 4};
const QList<int> kEncryptionOnly{5, 6, 7};

} // namespace

class TestWizardView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageLists_data();
    void pageLists();
    void arrowKeys();
    void arrowKeysWhereverTheFocusIs_data();
    void arrowKeysWhereverTheFocusIs();
    void folderPageWithNothingChosen();
    void finishApplies_data();
    void finishApplies();
    void faqLinkOpensHelp();
    void everyPageCanBeReadWhole();

private:
    template <typename T = QWidget>
    T *w(const char *name) const { return view->findChild<T *>(QLatin1String(name)); }
    // Object names count from one, so id 4 gives "wizPage5ContentLabel". The temporary byte array
    // lives until the lookup returns.
    QLabel *pageLabel(int id) const
    {
        return w<QLabel>(QStringLiteral("wizPage%1ContentLabel").arg(id + 1).toLatin1().constData());
    }
    int pageId() const { return w<QStackedWidget>("wizViewStack")->currentIndex(); }
    QString counter() const { return w<QLabel>("pageNumLabel")->text(); }
    QCheckBox *selectAll() const { return view->findChild<QCheckBox *>(QStringLiteral("selectAllCheckBox")); }
    void makeView(const QList<int> &pages);

    // The order matters: the later members are given pointers to earlier ones, and destruction
    // runs backwards, so the view goes first and the database last.
    R9Database database;
    WizardUser user;
    std::unique_ptr<FileSafeDao> safes;
    std::unique_ptr<SyncSettingsDao> settings;
    std::unique_ptr<DirUtil> dirUtil;
    std::unique_ptr<WizardView> view;
};

void TestWizardView::initTestCase()
{
    R9Session::s_appLocations = testLocations();
    database.init(testLocations());
    // The id must be known before the DAOs are used, since they learn the user through the pointer
    // to this object.
    user.id = UserDao(&database).loadOrCreateUser(QStringLiteral("alice"), QStringLiteral("TEST")).id();
    QVERIFY(user.id > 0);
    safes.reset(new FileSafeDao(&database, testLocations(), nullptr, &user));
    settings.reset(new SyncSettingsDao(std::make_shared<Keys>(), &database, &user));
    // finishApplies() expects one new setting per safe, so its count of 2 follows from this list.
    // The colon and the space in the second name check that a real folder can still be made for
    // it.
    for (const char *name : {"Private", "Team: Docs"}) {
        FilesafeTO_v2 safe;
        // The first four letters keep the ids apart: "id-Priv" and "id-Team".
        safe.safeId = QStringLiteral("id-") + QLatin1String(name).left(4);
        safe.safeName = QLatin1String(name);
        safe.safeType = QStringLiteral("PRIVATE");
        safe.rootFolderId = QStringLiteral("root");
        safes->insert(safe);
    }
    QCOMPARE(safes->getList().size(), 2);
    dirUtil.reset(new DirUtil(testLocations(), settings.get()));
}

void TestWizardView::init()
{
    // With the sync root gone, a folder found after finishing can only have been made in that run.
    QDir(dirUtil->getSyncRootPath()).removeRecursively();
}

void TestWizardView::cleanup()
{
    view.reset();
    // Settings left in the shared database would spoil the exact count in the next row of
    // finishApplies().
    for (const SyncSetting &s : settings->getList())
        settings->remove(s);
    // One row stores the introduction value and the next expects it to be unset, so it must not
    // carry over.
    QSettings().clear();
    QFile::remove(StartOnStartup::entryPath());
}

// The pages are set before the view is shown. The counter is hidden by this helper and not by the
// view itself, so the counterShown column in pageLists() describes this call.
void TestWizardView::makeView(const QList<int> &pages)
{
    view.reset(new WizardView(dirUtil.get(), safes.get(), testLocations(), settings.get()));
    view->setPages(pages);
    if (pages == kEncryptionOnly)
        view->setPageCounterVisible(false);
    view->show();
}

void TestWizardView::pageLists_data()
{
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<bool>("counterShown");
    QTest::newRow("first login, encryption on") << kFirstLoginWithEncryption << true;
    QTest::newRow("first login, encryption off") << kFirstLogin << true;
    QTest::newRow("encryption introduction only") << kEncryptionOnly << false;
}

void TestWizardView::pageLists()
{
    QFETCH(QList<int>, pages);
    QFETCH(bool, counterShown);

    makeView(pages);
    for (int position = 0; position < pages.size(); ++position) {
        const bool first = position == 0;
        const bool last = position == pages.size() - 1;
        QCOMPARE(pageId(), pages.at(position));
        // The counter shows the position and not the page id: with encryption the second page has
        // id 5 and reads "2 of 8".
        QCOMPARE(counter(), QStringLiteral("%1 of %2").arg(position + 1).arg(pages.size()));
        QCOMPARE(w("pageNumLabel")->isVisibleTo(view.get()), counterShown);
        QCOMPARE(w("backButton")->isVisibleTo(view.get()), !first);
        QCOMPARE(w("nextButton")->isVisibleTo(view.get()), !last);
        QCOMPARE(w("finishButton")->isVisibleTo(view.get()), last);
        // Return follows the default button, so it has to move from Next to Finish on the last
        // page and nowhere earlier.
        QCOMPARE(w<QPushButton>("finishButton")->isDefault(), last);
        QCOMPARE(w<QPushButton>("nextButton")->isDefault(), !last);
        QVERIFY(w("nextButton")->isEnabled());
        if (!last)
            QTest::mouseClick(w("nextButton"), Qt::LeftButton);
    }
    // The loop ends on the last page, so one step back must land on the last but one, for example
    // page 6 of 5, 6, 7.
    QTest::mouseClick(w("backButton"), Qt::LeftButton);
    QCOMPARE(pageId(), pages.at(pages.size() - 2));
}

void TestWizardView::arrowKeys()
{
    makeView(kEncryptionOnly);
    // Shows that Right on the last page does not finish the wizard by accident.
    QSignalSpy done(view.get(), &WizardView::wizardFinished);
    QTest::keyClick(view.get(), Qt::Key_Left);
    // Left on the first page has nowhere to go and stays.
    QCOMPARE(pageId(), 5);
    QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Right);
    QCOMPARE(pageId(), 7);
    QTest::keyClick(view.get(), Qt::Key_Right); // the last page does not finish
    QCOMPARE(pageId(), 7);
    QCOMPARE(done.count(), 0);
    QTest::keyClick(view.get(), Qt::Key_Left);
    QCOMPARE(pageId(), 6);
}

// Buttons, check boxes and scroll areas have their own use for arrow keys, such as moving the
// focus or scrolling. The rows put the focus on them to check that the wizard turns the page all
// the same.
void TestWizardView::arrowKeysWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("focused"); // empty: where the wizard put it
    QTest::newRow("as shown") << QString();
    QTest::newRow("Back button") << "backButton";
    QTest::newRow("page") << "scrollArea2";
    QTest::newRow("automatic sync box") << "autoSyncCheckBox";
}

void TestWizardView::arrowKeysWhereverTheFocusIs()
{
    QFETCH(QString, focused);
    makeView(kFirstLogin);
    // QApplication::focusWidget() gives null while no window of the program is active.
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    QTest::mouseClick(w("nextButton"), Qt::LeftButton);
    QCOMPARE(pageId(), 1); // the folder page: Back, Next and the box are there
    // Starts from page 1 in both rounds: Right leads to 2 and Left to 0, and the click at the end
    // goes back. The focus is set again in each round because turning pages and clicking can move
    // it.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
        if (!focused.isEmpty())
            view->findChild<QWidget *>(focused)->setFocus();
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QVERIFY(view->isAncestorOf(target));
        QTest::keyClick(target, key);
        QCOMPARE(pageId(), key == Qt::Key_Right ? 2 : 0);
        QTest::mouseClick(w(key == Qt::Key_Right ? "backButton" : "nextButton"), Qt::LeftButton);
        QCOMPARE(pageId(), 1);
    }
}

void TestWizardView::folderPageWithNothingChosen()
{
    makeView(kFirstLogin);
    QTest::keyClick(view.get(), Qt::Key_Right);
    QCOMPARE(pageId(), int(WizardView::FoldersPage));
    QCheckBox *all = selectAll();
    QVERIFY(all);
    // Clicks near the left edge, on the box itself. The default is the centre of the widget, which
    // can lie beyond the label where a check box does not react.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(all->checkState(), Qt::Unchecked);
    QVERIFY(!w("nextButton")->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_Right); // held back like Next
    QCOMPARE(pageId(), int(WizardView::FoldersPage));

    // An empty choice blocks only the way forward. Left still works, and Next is usable again on
    // the page before.
    QTest::keyClick(view.get(), Qt::Key_Left);
    QVERIFY(w("nextButton")->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_Right);
    // The choice was kept while the page was left, so one more click selects everything again.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(w("nextButton")->isEnabled());
}

// The mode column is 0 for automatic and 1 for manual sync. The introduction value is stored only
// by the lists that contain the encryption pages.
void TestWizardView::finishApplies_data()
{
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<bool>("autoSync");
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<bool>("entryBefore");
    QTest::addColumn<QVariant>("introduction"); // stored value, invalid when untouched
    QTest::addColumn<int>("newSettings");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("entryAfter");

    QTest::newRow("first login, automatic, autostart")
        << kFirstLoginWithEncryption << true << true << false << QVariant(false) << 2 << 0 << true;
    // Starts with an entry in place to show that an unticked box removes it.
    QTest::newRow("manual sync, no autostart")
        << kFirstLogin << false << false << true << QVariant() << 2 << 1 << false;
    // The folder and autostart pages are not in this list, so their boxes must have no effect: no
    // settings are made, and the entry survives although its box is unticked.
    QTest::newRow("encryption introduction only")
        << kEncryptionOnly << true << false << true << QVariant(false) << 0 << 0 << true;
}

void TestWizardView::finishApplies()
{
    QFETCH(QList<int>, pages);
    QFETCH(bool, autoSync);
    QFETCH(bool, autoStart);
    QFETCH(bool, entryBefore);
    QFETCH(QVariant, introduction);
    QFETCH(int, newSettings);
    QFETCH(int, mode);
    QFETCH(bool, entryAfter);

    if (entryBefore)
        QVERIFY(StartOnStartup::enable());
    // Confirms the starting state, so the check at the end shows a real change or a real absence
    // of one.
    QCOMPARE(StartOnStartup::isEnabled(), entryBefore);
    makeView(pages);
    // The boxes are set directly, without visiting their pages, so this also works for the list
    // that does not show them.
    w<QCheckBox>("autoSyncCheckBox")->setChecked(autoSync);
    w<QCheckBox>("autoStartCheckBox")->setChecked(autoStart);
    QSignalSpy done(view.get(), &WizardView::wizardFinished);
    // One click fewer than there are pages, for example seven for eight, ends on the page with
    // Finish.
    for (int i = 1; i < pages.size(); ++i)
        QTest::mouseClick(w("nextButton"), Qt::LeftButton);
    QTest::mouseClick(w("finishButton"), Qt::LeftButton);
    QCOMPARE(done.count(), 1);

    // A key that was never written reads as an invalid QVariant, which is what the untouched row
    // expects.
    QCOMPARE(QSettings().value("ui/show_encryption_introduction"), introduction);
    const QList<SyncSetting> made = settings->getList();
    QCOMPARE(made.size(), newSettings);
    for (const SyncSetting &s : made) {
        QCOMPARE(s.mode(), mode);
        QVERIFY(QFileInfo(s.localDir()).isDir());
        QVERIFY(s.localDir().startsWith(dirUtil->getSyncRootPath()));
        QCOMPARE(s.remoteDir(), QStringLiteral("/"));
    }
    QCOMPARE(StartOnStartup::isEnabled(), entryAfter);
    if (entryAfter) {
        QFile entry(StartOnStartup::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The path stands in quotes so that a space in it does not split the command.
        QVERIFY(entry.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\""));
        QVERIFY(StartOnStartup::entryPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    }
}

void TestWizardView::faqLinkOpensHelp()
{
    SubstitutingTranslator substitution;
    QCoreApplication::installTranslator(&substitution);
    makeView(kFirstLogin);
    // The label took its text while the view was built, so the translator is needed only up to
    // here.
    QCoreApplication::removeTranslator(&substitution);
    UrlRecorder catcher;
    // Sends https links to the recorder instead of a browser, so the test can compare the address.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    auto *label = w<QLabel>("wizPage5ContentLabel");
    const QRegularExpressionMatch href = QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(label->text());
    QVERIFY(href.hasMatch());
    // Emits the label's signal with the address found in its own text, which spares finding the
    // link's place on screen.
    emit label->linkActivated(href.captured(1));
    // The handler points to a local object and is removed before the comparison, which leaves the
    // function when it fails.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.calvenor.example/corvane/help/syncing.html"))});
}

LOGIN_TEST_MAIN(TestWizardView)
// At the design size the long pages do not fit: what does not fit must be
// reachable by scrolling, never cut off.
void TestWizardView::everyPageCanBeReadWhole()
{
    // Inside a window of a fixed size, as the main window holds it.
    QWidget window;
    window.setFixedSize(718, 484);
    makeView(kFirstLoginWithEncryption);
    // The window owns the view now: release it first, also when a check fails.
    const auto release = qScopeGuard([this] { view.release(); });
    // From here the window would delete the view as its child, and cleanup() would delete it
    // again. The guard is declared after the window and so runs before the window is destroyed.
    view->setParent(&window);
    view->setGeometry(window.rect());
    window.show();
    for (int position = 0; position < kFirstLoginWithEncryption.size(); ++position) {
        // Lets the layout of the page just shown settle before sizes are read.
        QCoreApplication::processEvents();
        const int id = pageId();
        QLabel *label = pageLabel(id);
        // The pages of the stack are themselves scroll areas, so the current one can be measured
        // directly.
        auto *area = qobject_cast<QScrollArea *>(w<QStackedWidget>("wizViewStack")->currentWidget());
        QVERIFY(area);
        const QString where = QStringLiteral("page id %1").arg(id);
        // The wizard keeps to the window; a larger one would be cut by it.
        QVERIFY2(window.rect().contains(view->geometry()), qPrintable(where));
        // heightForWidth() gives the height the wrapped text needs at the label's present width; a
        // lower label would cut off its last lines.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(where));
        // Whatever lies beyond the viewport can be scrolled to.
        const int below = area->widget()->height() - area->viewport()->height();
        // For example, content 600 high in a viewport of 400 leaves 200 out of sight, and the bar
        // must reach exactly 200. Less would hide the end, more would scroll into nothing.
        if (below > 0) {
            QVERIFY2(area->verticalScrollBar()->isVisible(), qPrintable(where));
            QCOMPARE(area->verticalScrollBar()->maximum(), below);
        }
        const int beside = area->widget()->width() - area->viewport()->width();
        if (beside > 0) {
            QVERIFY2(area->horizontalScrollBar()->isVisible(), qPrintable(where));
            QCOMPARE(area->horizontalScrollBar()->maximum(), beside);
        }
        // Calls the slot by name at run time, so a renamed slot is not noticed by the compiler.
        QMetaObject::invokeMethod(view.get(), "next");
    }
}

#include "tst_wizardview.moc"
