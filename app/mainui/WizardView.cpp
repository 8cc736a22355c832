/*
 * Walks through a list of page ids, where the current position is an index into that list and not
 * a page id. Buttons and arrow keys lead to next and back, and showPage brings the stack, the
 * buttons and the counter into line with the new position. Choices take effect in finish, and only
 * for pages that were in the list.
 */
#include "mainui/WizardView.h"

#include "core/DirUtil.h"
#include "core/StartOnStartup.h"
#include "database/FileSafeDao.h"
#include "syncui/AdvancedStorageLocationView.h"
#include "ui_WizardView.h"

#include <QDesktopServices>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QSettings>
#include <QUrl>

namespace {
const int kMaxDisplayedPathLength = 74;
const char *const kShowEncryptionIntroduction = "ui/show_encryption_introduction";
} // namespace

WizardView::WizardView(DirUtil *dirUtil, FileSafeDao *fileSafeDao, AppLocations *appLocations,
                       SyncSettingsDao *syncSettingsDao, QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::WizardView)
    , pages({WelcomePage, FoldersPage, GlancePage, PasswordSafePage, FinishedPage})
{
    ui->setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    storageLocationView =
        new AdvancedStorageLocationView(dirUtil, appLocations, kMaxDisplayedPathLength, syncSettingsDao, this);
    storageLocationView->setDefaultFolder(dirUtil->getSyncRootPath());
    // Without a DAO the chooser gets an empty list.
    storageLocationView->setFileSafes(fileSafeDao ? fileSafeDao->getList() : QList<FilesafeTO_v2>());

    connect(ui->nextButton, &QPushButton::clicked, this, &WizardView::next);
    connect(ui->backButton, &QPushButton::clicked, this, &WizardView::back);
    connect(ui->finishButton, &QPushButton::clicked, this, &WizardView::finish);
    connect(storageLocationView, &AdvancedStorageLocationView::selectAllCheckBox_stateChanged, this,
            &WizardView::on_selectAllCheckBoxStateChanged);
    ui->pathEditFrameLayout->addWidget(storageLocationView);
    showPage(0);
    ui->wizPage5ContentLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                                      | Qt::LinksAccessibleByKeyboard);
    // A focused button or page would use the arrow keys to move the focus or
    // scroll, so they never reached the wizard; the folder chooser keeps them.
    for (QWidget *child : findChildren<QWidget *>()) {
        // Inside the chooser only the buttons are filtered, so its other widgets keep the arrow
        // keys. Widgets created after this loop are not covered.
        if (qobject_cast<QAbstractButton *>(child) || !storageLocationView->isAncestorOf(child))
            child->installEventFilter(this);
    }
}

bool WizardView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys may carry the keypad modifier, which is ignored here; with Shift, Ctrl or Alt
        // they go to the child as usual.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            keyPressEvent(key);
            // Consumes the event, so the child does not also move the focus or scroll.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

WizardView::~WizardView()
{
    delete ui;
}

void WizardView::setPages(const QList<int> &newPages)
{
    // showPage(0) reads the first entry, so an empty list leaves the current pages in place.
    if (newPages.isEmpty())
        return;
    pages = newPages;
    showPage(0);
}

void WizardView::setPageCounterVisible(bool visible)
{
    ui->pageNumLabel->setVisible(visible);
}

// The position must lie within the list. With pages {5, 6, 7}, position 1 shows page id 6 and "2
// of 3", with Back and Next visible and Finish hidden.
void WizardView::showPage(int position)
{
    currentPosition = position;
    const int pageId = pages.at(position);
    ui->wizViewStack->setCurrentIndex(pageId);
    const bool first = position == 0;
    const bool last = isLastPosition();
    ui->backButton->setVisible(!first);
    ui->nextButton->setVisible(!last);
    ui->finishButton->setVisible(last);
    PushButton *defaultButton = last ? ui->finishButton : ui->nextButton;
    PushButton *otherButton = last ? ui->nextButton : ui->finishButton;
    // The old default is cleared before the new one is set. setDefault governs the Enter key in a
    // dialog, setDefaultButton the property that style sheets read.
    otherButton->setDefault(false);
    otherButton->setDefaultButton(false);
    defaultButton->setDefault(true);
    defaultButton->setDefaultButton(true);
    defaultButton->setFocus();
    // Worked out for every page, so a button disabled on the folder page does not stay disabled
    // elsewhere. A partial selection counts as a choice.
    ui->nextButton->setEnabled(pageId != FoldersPage
                               || storageLocationView->selectAllCheckState() != Qt::Unchecked);
    ui->pageNumLabel->setText(tr("%1 of %2").arg(position + 1).arg(pages.size()));
    qDebug("WizardView::showPage: position %d of %d (page id %d)", position + 1, int(pages.size()), pageId);
}

void WizardView::next()
{
    // The Right key gets here on the last page too, where the Next button is merely hidden.
    if (!isLastPosition())
        showPage(currentPosition + 1);
}

void WizardView::back()
{
    if (currentPosition > 0)
        showPage(currentPosition - 1);
}

void WizardView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left) {
        back();
    } else if (event->key() == Qt::Key_Right) {
        // Like the Next button: no moving on from the folder page with nothing chosen.
        if (ui->nextButton->isEnabled())
            next();
    }
}

// Follows the check box while the page is open; showPage works out the same condition on arrival.
void WizardView::on_selectAllCheckBoxStateChanged(int newState)
{
    ui->nextButton->setEnabled(newState != Qt::Unchecked);
}

// setupUi connects this slot by its name, so renaming the slot or the label would break the link
// without a compile error.
void WizardView::on_wizPage5ContentLabel_linkActivated(QString link)
{
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

// Pages outside the list leave their settings alone: a run with {5, 6, 7} only stores that the
// encryption introduction need not be shown again.
void WizardView::finish()
{
    qDebug("WizardView::finish: pages %d", int(pages.size()));
    if (pages.contains(EncryptionPage1))
        QSettings().setValue(kShowEncryptionIntroduction, false);
    if (pages.contains(FoldersPage))
        storageLocationView->createSyncSettings(ui->autoSyncCheckBox->isChecked());
    // An unchecked box actively switches autostart off.
    if (pages.contains(FinishedPage)) {
        if (ui->autoStartCheckBox->isChecked())
            StartOnStartup::enable();
        else
            StartOnStartup::disable();
    }
    // Emitted last, so receivers find the choices already applied.
    emit wizardFinished();
}
