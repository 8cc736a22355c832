/*
 * Assembles the page of a logged-in session from views made by the factories passed in, and keeps
 * tabs and pages in step. The constructor replaces the form's placeholders, connects the tabs and
 * opens the tab recorded at the last logout. From then on a click travels from MainTab::tabClicked
 * through on_switchToTab to selectTab, which records the current tab that loggedOut stores.
 */
#include "mainui/MainView.h"

#include "ui_MainView.h"

#include "connection/login/LoginController.h"
#include "core/AppLocations.h"
#include "core/Storage.h"
#include "mainui/MainTab.h"
#include "mainui/widgets/IMainSettingsView.h"
#include "passwords/IPasswordsView.h"

#include <QLayout>
#include <QSettings>

namespace {

const char *const tabToShowKey = "TAB_TO_SHOW";

// Shown by default: a missing setting counts as true.
bool showPasswordSafe()
{
    return QSettings().value(QStringLiteral("app/show_pwd_safe"), true).toBool();
}

// Puts the view where the form's placeholder label was and drops the label.
void replacePlaceholder(QLayout *layout, QWidget *placeholder, QWidget *view)
{
    // replaceWidget hands back the layout item of the old widget, which the caller must delete.
    // Deleting the item does not delete the widget, hence the second delete.
    delete layout->replaceWidget(placeholder, view, Qt::FindChildrenRecursively);
    delete placeholder;
}

} // namespace

MainView::MainView(AppLocations *appLocations, LoginController *loginController, Storage *storage,
                   MainFileSafeViewFactory fileSafeViewFactory, MainSettingsViewFactory settingsViewFactory,
                   PasswordsViewFactory passwordsViewFactory, QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::MainView)
    , fileSafeViewFactory(std::move(fileSafeViewFactory))
    , settingsViewFactory(std::move(settingsViewFactory))
    , passwordsViewFactory(std::move(passwordsViewFactory))
    , storage(storage)
    , loginController(loginController)
    , appLocations(appLocations)
{
    qDebug("MainView::MainView");
    ui->setupUi(this);

    if (appLocations->isOrbelinBrand())
        ui->mainTabFillerTop->hide();

    connect(loginController, &LoginController::loggedOut, this, &MainView::loggedOut);

    const bool passwordSafe = showPasswordSafe();
    int firstTab = passwordSafe ? MAIN_TAB_PASSWORDS : MAIN_TAB_FILESAFE;
    // A recorded tab takes precedence over the default chosen above; an out-of-range number is
    // refused later by selectTab.
    const QVariantMap recorded = storage->restore(this);
    if (recorded.contains(QLatin1String(tabToShowKey)))
        firstTab = recorded.value(QLatin1String(tabToShowKey)).toInt();
    // A recorded password tab while the safe is switched off would show a
    // hidden tab and an empty page.
    if (firstTab == MAIN_TAB_PASSWORDS && !passwordSafe)
        firstTab = MAIN_TAB_FILESAFE;

    // With the safe switched off no password view is created, and its page keeps the placeholder.
    if (passwordSafe) {
        IPasswordsView *passwordsView = this->passwordsViewFactory(this);
        connect(loginController, &LoginController::loggedIn, passwordsView, &IPasswordsView::requestPasswords);
        replacePlaceholder(ui->syncPasswordsPageLayout, ui->dummySyncPasswordsPageLabel, passwordsView);
    }

    fileSafeView = this->fileSafeViewFactory(this);
    // The file-safe view is told of the logout itself, independently of this view's own slot.
    connect(loginController, &LoginController::loggedOut, fileSafeView, &IMainFileSafeView::cleanup);
    replacePlaceholder(ui->fileSafePageLayout, ui->dummyFileSafePageLabel, fileSafeView);
    // The count goes straight to the tab, which changes its icon for a value other than 0 and then
    // shows the tooltip set below.
    connect(fileSafeView, &IMainFileSafeView::attentionCountChanged, ui->fileSafeTab, &MainTab::setAttentionCount);

    IMainSettingsView *settingsView = this->settingsViewFactory(this);
    replacePlaceholder(ui->settingsPageLayout, ui->dummySettingsPageLabel, settingsView);

    for (MainTab *tab : {ui->passwordTab, ui->fileSafeTab, ui->settingsTab}) {
        tab->setVisible(true);
        connect(tab, &MainTab::tabClicked, this, &MainView::on_switchToTab);
    }
    // Must follow the loop, which has just made the three tabs visible.
    ui->passwordTab->setVisible(showPasswordSafe());
    ui->fileSafeTab->setAttentionToolTip(tr("There is an error in your configuration, please review."));
    selectTab(firstTab);
}

MainView::~MainView()
{
    delete ui;
}

void MainView::selectTab(int tabId)
{
    // The id is used as an array index below, so it is checked before anything changes. A refused
    // id leaves tabs, page and currentTab as they were.
    if (tabId < MAIN_TAB_PASSWORDS || tabId > MAIN_TAB_SETTINGS) {
        qWarning("MainView::selectTab: Invalid tab selected: %d", tabId);
        return;
    }
    for (MainTab *tab : {ui->passwordTab, ui->fileSafeTab, ui->settingsTab})
        tab->setSelected(tab->tabId() == tabId);
    // By widget: the stack's order is not the order of the tab ids.
    QWidget *pages[] = {ui->syncPasswordsPage, ui->fileSafePage, ui->settingsPage};
    // pages is indexed by tab id and must keep the order of TabId: 0 passwords, 1 file safe, 2
    // settings.
    ui->tabStack->setCurrentWidget(pages[tabId]);
    currentTab = tabId;
}

// Selects a tab inside the file-safe page and does not bring that page to the front; that takes
// selectTab(MAIN_TAB_FILESAFE).
void MainView::selectFileSafeTab(FILE_SAFE_TAB tab)
{
    fileSafeView->setSelectedTab(tab);
}

void MainView::on_switchToTab(int newTabId)
{
    selectTab(newTabId);
}

// Stores under the key the constructor reads, so the next session's view opens on this tab.
void MainView::loggedOut()
{
    storage->store(this, {{QLatin1String(tabToShowKey), currentTab}}, Storage::Persistent);
}
