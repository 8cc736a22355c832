// The main page: which tab opens, what each tab shows, and what it records.
#include "mainui/MainTab.h"
#include "mainui/MainView.h"

#include "MainUiFakes.h"
#include "MemoryStorage.h"
#include "TestMain.h"

#include "connection/login/LoginController.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>

namespace {

// Builds a MainView on fake pages. Each factory notes the page it creates, so a pointer that is
// still null after construction means the view never asked for that page. The lambdas capture
// this, so a Page must stay where it was built, and the caller's storage has to outlive it.
struct Page
{
    explicit Page(MemoryStorage *storage, const QString &brandKey = QStringLiteral("velto"))
        : brand(brandKey)
    {
        view = std::make_unique<MainView>(
            brand.locations.get(), &controller, storage,
            [this](QWidget *parent) { return fileSafe = new FakeFileSafeView(parent); },
            [this](QWidget *parent) { return settings = new FakeSettingsView(parent); },
            [this](QWidget *parent) { return passwords = new FakePasswordsView(parent); });
    }

    MainTab *tab(const char *name) const { return view->findChild<MainTab *>(QLatin1String(name)); }
    QWidget *currentPage() const { return view->findChild<QStackedWidget *>()->currentWidget(); }
    // Returns the whole list rather than the first hit, so comparing it with a one-element list
    // fails when no tab is selected and also when two are.
    QList<MainTab *> selectedTabs() const
    {
        QList<MainTab *> selected;
        for (MainTab *t : view->findChildren<MainTab *>())
            if (t->isSelected())
                selected.append(t);
        return selected;
    }

    // The order matters. The view comes last, so it is destroyed first, while the controller and
    // brand locations it was given still exist. The null initializers run before the constructor
    // body, so they cannot wipe what the factories store.
    BrandLocations brand;
    LoginController controller{nullptr, nullptr, nullptr};
    FakeFileSafeView *fileSafe = nullptr;
    FakeSettingsView *settings = nullptr;
    FakePasswordsView *passwords = nullptr;
    std::unique_ptr<MainView> view;
};

// Both arrays are indexed by tab number: 0 passwords, 1 file safe, 2 settings. They must stay in
// step with each other and with the numbers selectTab() takes.
const char *pageOfTab[] = {"syncPasswordsPage", "fileSafePage", "settingsPage"};
const char *tabName[] = {"passwordTab", "fileSafeTab", "settingsTab"};

} // namespace

class TestMainView : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so an app/show_pwd_safe value written by
    // one row cannot reach the next.
    void init() { QSettings().clear(); }
    void firstTab_data();
    void firstTab();
    void logoutRecordsTabForNextSession();
    void clicksSelectTabs();
    void invalidTabChangesNothing();
    void attentionOnFileSafeTab();
    void pagesAreWired();
    void brandLooks();
};

void TestMainView::firstTab_data()
{
    // An invalid QVariant in either of the first two columns means the value is absent, which
    // differs from a recorded 0 or false.
    QTest::addColumn<QVariant>("recorded");
    QTest::addColumn<QVariant>("showPasswordSafe");
    QTest::addColumn<int>("expected");

    QTest::newRow("nothing recorded, safe by default") << QVariant() << QVariant() << 0;
    QTest::newRow("nothing recorded, safe on") << QVariant() << QVariant(true) << 0;
    QTest::newRow("nothing recorded, safe off") << QVariant() << QVariant(false) << 1;
    QTest::newRow("settings recorded") << QVariant(2) << QVariant() << 2;
    QTest::newRow("file safe recorded, safe on") << QVariant(1) << QVariant(true) << 1;
    QTest::newRow("passwords recorded, safe on") << QVariant(0) << QVariant(true) << 0;
    // The password tab is hidden then: the file-safe tab stands in.
    QTest::newRow("passwords recorded, safe off") << QVariant(0) << QVariant(false) << 1;
    // QVariant("x").toInt() yields 0, so text ends up on the password tab instead of counting as
    // an out-of-range number.
    QTest::newRow("not a number is tab 0") << QVariant(QStringLiteral("x")) << QVariant(true) << 0;
}

void TestMainView::firstTab()
{
    QFETCH(QVariant, recorded);
    QFETCH(QVariant, showPasswordSafe);
    QFETCH(int, expected);

    // Setting and record must be in place before the Page is built, because the checks follow
    // construction with no further trigger.
    if (showPasswordSafe.isValid())
        QSettings().setValue(QStringLiteral("app/show_pwd_safe"), showPasswordSafe);
    MemoryStorage storage;
    if (recorded.isValid())
        storage.records[QStringLiteral("MainView")] = {{QStringLiteral("TAB_TO_SHOW"), recorded}};

    Page page(&storage);
    QCOMPARE(page.selectedTabs(), QList<MainTab *>{page.tab(tabName[expected])});
    QCOMPARE(page.currentPage()->objectName(), QString::fromLatin1(pageOfTab[expected]));

    // An absent setting counts as on, so both the tab and the page are expected then.
    const bool safeOn = showPasswordSafe.isValid() ? showPasswordSafe.toBool() : true;
    QCOMPARE(page.tab("passwordTab")->isVisibleTo(page.view.get()), safeOn);
    QCOMPARE(page.passwords != nullptr, safeOn);
    // Without the safe its page keeps the form's placeholder.
    QCOMPARE(page.view->findChild<QLabel *>(QStringLiteral("dummySyncPasswordsPageLabel")) != nullptr, !safeOn);
}

void TestMainView::logoutRecordsTabForNextSession()
{
    MemoryStorage storage;
    {
        // The scope destroys the first view before the next one is built. Only the storage carries
        // over, so the settings tab selected below can come from nowhere else.
        Page page(&storage);
        page.view->selectTab(MainView::MAIN_TAB_SETTINGS);
        emit page.controller.loggedOut();
        QCOMPARE(storage.lastFlags, int(Storage::Persistent));
        QCOMPARE(page.fileSafe->cleanups, 1);
    }
    Page next(&storage);
    QCOMPARE(next.selectedTabs(), QList<MainTab *>{next.tab("settingsTab")});
}

void TestMainView::clicksSelectTabs()
{
    MemoryStorage storage;
    Page page(&storage);
    QSignalSpy clicks(page.tab("passwordTab"), &MainTab::tabClicked);
    QTest::mouseClick(page.tab("passwordTab"), Qt::LeftButton); // already selected
    QCOMPARE(clicks.count(), 0);

    QTest::mouseClick(page.tab("settingsTab"), Qt::RightButton); // every button counts
    QCOMPARE(page.selectedTabs(), QList<MainTab *>{page.tab("settingsTab")});
    // The fake sits directly inside its stack page, so its parent is the widget the stack should
    // be showing.
    QCOMPARE(page.currentPage(), static_cast<QWidget *>(page.settings->parentWidget()));

    QTest::mouseClick(page.tab("fileSafeTab"), Qt::LeftButton);
    QCOMPARE(page.currentPage(), static_cast<QWidget *>(page.fileSafe->parentWidget()));
    page.view->selectFileSafeTab(FILE_SAFE_TAB_ACTIVITY);
    // The fake logs each index it is asked for, so this proves one single request, for index 0.
    QCOMPARE(page.fileSafe->selectedTabs, QList<int>{0});
}

void TestMainView::invalidTabChangesNothing()
{
    MemoryStorage storage;
    // 7 lies outside the valid range 0 to 2, so the view starts without a selection.
    storage.records[QStringLiteral("MainView")] = {{QStringLiteral("TAB_TO_SHOW"), 7}};
    Page page(&storage);
    // Nothing selected; the form's own page (file safe) shows.
    QVERIFY(page.selectedTabs().isEmpty());
    QCOMPARE(page.currentPage()->objectName(), QStringLiteral("fileSafePage"));

    // Selects a valid tab first, so that the rejected calls have a selection to leave untouched.
    // -1 and 3 are the nearest values outside the range.
    page.view->selectTab(2);
    // Must come before the call it covers. It also makes the test fail if the warning never
    // appears.
    QTest::ignoreMessage(QtWarningMsg, "MainView::selectTab: Invalid tab selected: -1");
    page.view->selectTab(-1);
    QTest::ignoreMessage(QtWarningMsg, "MainView::selectTab: Invalid tab selected: 3");
    page.view->selectTab(3);
    QCOMPARE(page.selectedTabs(), QList<MainTab *>{page.tab("settingsTab")});

    // A session that never selected a valid tab records the file-safe tab.
    MemoryStorage fresh;
    // Logout has to replace the unusable 9 with 1 rather than write it back.
    fresh.records[QStringLiteral("MainView")] = {{QStringLiteral("TAB_TO_SHOW"), 9}};
    Page unselected(&fresh);
    emit unselected.controller.loggedOut();
    QCOMPARE(fresh.records.value(QStringLiteral("MainView")).value(QStringLiteral("TAB_TO_SHOW")).toInt(), 1);
}

void TestMainView::attentionOnFileSafeTab()
{
    MemoryStorage storage;
    Page page(&storage);
    // With nothing recorded the password tab is selected, so this tab is deselected and shows its
    // deselected icons.
    MainTab *tab = page.tab("fileSafeTab");
    const QPixmap still(QStringLiteral(":/res/tabs/filesafe.png"));
    const QPixmap attention(QStringLiteral(":/res/tabs/filesafe_warning.png"));
    tab->setDeselectedStaticIcon(still);
    tab->setDeselectedAttentionIcon(attention);
    // Copies of a QPixmap share their cache key, so equal keys identify the icon without comparing
    // pixels.
    auto shown = [tab] { return tab->findChild<QLabel *>(QStringLiteral("tabTypeIcon"))->pixmap(Qt::ReturnByValue).cacheKey(); };

    page.fileSafe->reportAttention(3);
    QCOMPARE(shown(), attention.cacheKey());
    QCOMPARE(tab->toolTip(), QStringLiteral("There is an error in your configuration, please review."));
    page.fileSafe->reportAttention(-1); // any count but 0 asks for attention
    QCOMPARE(shown(), attention.cacheKey());
    page.fileSafe->reportAttention(0);
    QCOMPARE(shown(), still.cacheKey());
    QVERIFY(tab->toolTip().isEmpty());
}

void TestMainView::pagesAreWired()
{
    MemoryStorage storage;
    // Empty storage and cleared settings leave the password safe on, so all three pages exist and
    // passwords can be dereferenced below.
    Page page(&storage);
    // Each page replaced its placeholder and belongs to the main page.
    for (const char *label : {"dummySyncPasswordsPageLabel", "dummyFileSafePageLabel", "dummySettingsPageLabel"})
        QVERIFY2(!page.view->findChild<QLabel *>(QLatin1String(label)), label);
    QVERIFY(page.view->isAncestorOf(page.passwords));
    QVERIFY(page.view->isAncestorOf(page.fileSafe));
    QVERIFY(page.view->isAncestorOf(page.settings));

    emit page.controller.loggedIn();
    QCOMPARE(page.passwords->requests, 1);
}

void TestMainView::brandLooks()
{
    MemoryStorage storage;
    Page orbelin(&storage, QStringLiteral("orbelin"));
    // The view is not shown yet, so isVisible() would be false for either brand. isVisibleTo()
    // tells whether the filler itself is hidden.
    QVERIFY(!orbelin.view->findChild<QWidget *>(QStringLiteral("mainTabFillerTop"))->isVisibleTo(orbelin.view.get()));
    Page velto(&storage, QStringLiteral("velto"));
    QVERIFY(velto.view->findChild<QWidget *>(QStringLiteral("mainTabFillerTop"))->isVisibleTo(velto.view.get()));

    // The brand's sheet decides about the type icon and the tab height.
    QFile sheet(QStringLiteral(":/res/style/velto/mainwindow.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    velto.view->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    velto.view->selectTab(MainView::MAIN_TAB_SETTINGS);
    velto.view->resize(556, 328);
    // Height and isVisible() are only meaningful once the window is up, with the sheet applied and
    // the layout done, hence the wait before the checks.
    velto.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(velto.view.get()));
    MainTab *settings = velto.tab("settingsTab");
    QCOMPARE(settings->height(), 50);
    QVERIFY(!settings->findChild<QLabel *>(QStringLiteral("tabTypeIcon"))->isVisible());
    QVERIFY(settings->findChild<QLabel *>(QStringLiteral("tabSelectionIcon"))->isVisible());
}

// The Q_OBJECT class lives in this source file, so its moc output has to be included after the
// class definition.
CORVANE_GUI_TEST_MAIN(TestMainView)
#include "tst_mainview.moc"
