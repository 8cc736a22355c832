/*
 * Runs the password page: a source model holds the entries, a proxy sorts and filters them for the
 * table, and the controller does the remote work. Replies arrive in callbacks that first check
 * that the page still exists, then change the source model, and the table follows. Source and
 * proxy number their rows differently, so an entry is carried between them by its id. Loading,
 * password search and locking run independently; the search numbers its requests to drop outdated
 * replies, and the lock disables frames and shortcuts beneath an overlay.
 */
#include "passwords/PasswordsView.h"

#include "core/Storage.h"
#include "mainui/widgets/StyleClass.h"
#include "passwords/CreateViewEditPasswordDialog.h"
#include "passwords/CustomSortFilterProxyModel.h"
#include "passwords/LockedOverlay.h"
#include "passwords/PasswordCellDelegate.h"
#include "passwords/PasswordController.h"

#include "ui_PasswordsView.h"

#include <QAction>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMovie>
#include <QStandardItemModel>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <iterator>

namespace {

// Model column of the password; the search box's choice for it has a different number, because the
// choices start with "all fields" and follow their own order.
const int PasswordColumn = 2;
const int PasswordSearchChoice = 4;
// A limit this high is no limit the user needs to see.
const int UnlimitedPasswords = 10000;

} // namespace

PasswordsView::PasswordsView(PasswordController *controller, Storage *storage, IPasswordHashCheck *passwordCheck,
                             IAppStateSource *appState, QWidget *parent)
    : IPasswordsView(parent)
    , ui(new Ui::PasswordsView)
    , controller(controller)
    , storage(storage)
    , passwordCheck(passwordCheck)
    , appState(appState)
    , allFieldColumns({0, 1, 3, 4})
{
    // Registered by name so that the record can also travel through queued signal connections.
    qRegisterMetaType<PasswordViewModel>("PasswordViewModel");
    ui->setupUi(this);
    initTable();
    QPalette palette = ui->passwordsTableView->palette();
    palette.setColor(QPalette::HighlightedText, Qt::black);
    ui->passwordsTableView->setPalette(palette);

    const QString spinner = QStringLiteral(":/res/tabs/spinner_animated_32x32.gif");
    // Two separate movies from one file: loading and searching start and stop independently of
    // each other.
    loadingMovie = new QMovie(spinner, QByteArray(), this);
    searchMovie = new QMovie(spinner, QByteArray(), this);
    loadingMovie->setScaledSize(QSize(20, 20));
    searchMovie->setScaledSize(QSize(20, 20));
    ui->loadingProgressBarLabel->setMovie(loadingMovie);
    ui->searchFeedbackIndicatorLabel->setMovie(searchMovie);
    ui->loadingProgressBarLabel->hide();
    ui->searchFeedbackIndicatorLabel->hide();
    // Nothing is known about the usage before the first load.
    ui->passwordRestrictionsLabel->clear();
    ui->upgradeLinkLabel->hide();

    connect(ui->searchFieldsComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PasswordsView::filterFieldChanged);
    connect(ui->searchEdit, &QLineEdit::textChanged, this, &PasswordsView::performFiltering);
    connect(ui->refreshButton, &QPushButton::clicked, this, &PasswordsView::requestPasswords);
    connect(ui->addPasswordButton, &QToolButton::clicked, this, &PasswordsView::addNewPassword);
    connect(ui->deletePasswordButton, &QToolButton::clicked, this, &PasswordsView::deleteSelectedPassword);
    connect(ui->lockButton, &QPushButton::clicked, this, &PasswordsView::lockAnimated);

    // Must follow the creation of the movies, as it starts one of them at once.
    requestPasswords();

    lockTimer = new QTimer(this);
    connect(lockTimer, &QTimer::timeout, this, &PasswordsView::checkLockTimeout);
    // One tick a second, so an expired lock time is noticed at most about a second late.
    lockTimer->start(1000);

    // A record kept when a logout closed the dialog is opened again here. Without a storage the
    // map is empty, the variant invalid and no dialog appears.
    const QVariantMap restored = storage ? storage->restore(this) : QVariantMap();
    const QVariant kept = restored.value(QStringLiteral("model"));
    if (kept.isValid() && kept.canConvert<PasswordViewModel>())
        showPasswordDialog(kept.value<PasswordViewModel>());

    // The dialog above runs its own event loop, in which the timer may already have locked the
    // page; lock() then keeps the overlay that is there.
    if (controller->isLocked())
        lockImmediate();

    addShortcut(QKeySequence::New, &PasswordsView::addNewPassword);
    addShortcut(QKeySequence::Delete, &PasswordsView::deleteSelectedPassword);
    // While a line edit has the focus it claims Delete and Backspace for itself, so editing the
    // search text does not delete an entry.
    addShortcut(QKeySequence(Qt::Key_Backspace), &PasswordsView::deleteSelectedPassword);
    addShortcut(QKeySequence::Refresh, &PasswordsView::requestPasswords);
    addShortcut(QKeySequence::Close, &PasswordsView::lockAnimated);
    addShortcut(QKeySequence::Find, &PasswordsView::initiateFiltering);
}

PasswordsView::~PasswordsView()
{
    delete ui;
}

void PasswordsView::initTable()
{
    model = new QStandardItemModel(this);
    model->setHorizontalHeaderLabels({tr("Title"), tr("Username"), tr("Password"), tr("Web Address"), tr("Comment")});
    proxyModel = new CustomSortFilterProxyModel(this);
    proxyModel->setSourceModel(model);
    proxyModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The password column is left out: its cells hold only stars, so matching typed text against
    // them would tell nothing.
    proxyModel->setColumns(allFieldColumns);
    proxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxyModel->sort(0, Qt::AscendingOrder);

    TableView *table = ui->passwordsTableView;
    table->setModel(proxyModel);
    table->sortByColumn(0, Qt::AscendingOrder);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->verticalHeader()->hide();
    // fitColumns repeats these widths as its starting proportions, so change both together. Column
    // 2 has none here and starts from the header's default size.
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 180);
    table->setColumnWidth(3, 120);
    table->setColumnWidth(4, 300);
    // One line per entry, addresses cut at their end only: wrapping left
    // "https://" alone in the cell, and rows grew when a search resized them.
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->passwordsTableViewScrollBar->observe(table->horizontalScrollBar());

    connect(table, &QAbstractItemView::doubleClicked, this, &PasswordsView::on_doubleClickRow);
    // Without tracking, mouse moves reach the table only while a button is held down.
    table->setMouseTracking(true);
    // Two filters, because key presses arrive at the table itself while the resizes that matter
    // for the columns arrive at its viewport.
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);

    // The comment column gets no delegate of ours, which is why eventFilter has to test for one.
    for (int column : {0, 2, 1, 3}) {
        auto *delegate = new PasswordCellDelegate(table, column);
        table->setItemDelegateForColumn(column, delegate);
        switch (column) {
        case 0:
            connect(delegate, &PasswordCellDelegate::selected, this, &PasswordsView::on_titleEditButtonClicked);
            break;
        case 1:
            connect(delegate, &PasswordCellDelegate::selected, controller,
                    &PasswordController::copyUsernameToClipboard);
            break;
        case 2:
            connect(delegate, &PasswordCellDelegate::selected, controller,
                    &PasswordController::loadPasswordForClipboard);
            break;
        case 3:
            // Slots run in the order of their connection: the password fetch for the clipboard is
            // started first, then the address is opened, so the user can paste the password on the
            // page.
            connect(delegate, &PasswordCellDelegate::selected, controller,
                    &PasswordController::loadPasswordForClipboard);
            connect(delegate, &PasswordCellDelegate::selected, controller, &PasswordController::openUrlInBrowser);
            break;
        }
    }
}

void PasswordsView::addShortcut(const QKeySequence &sequence, void (PasswordsView::*slot)())
{
    auto *action = new QAction(this);
    action->setShortcut(sequence);
    // Fires only while the focus is inside this page, which leaves the same keys free elsewhere in
    // the window.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    shortcuts << action;
    // The constructor may have locked the page before any shortcut existed, so setLocked could not
    // reach this one; it takes its state from the controller.
    action->setEnabled(!controller->isLocked());
}

void PasswordsView::requestPasswords()
{
    ui->loadingProgressBarLabel->show();
    loadingMovie->start();
    ui->refreshButton->setEnabled(false);
    // The reply may come after the page is gone; the guarded pointer turns null then and the
    // callback does nothing.
    QPointer<PasswordsView> self(this);
    controller->getPasswords([self](const Result<EmptyPasswordsTO> &result) {
        if (self)
            self->on_getPasswords(result);
    });
}

void PasswordsView::on_getPasswords(const Result<EmptyPasswordsTO> &result)
{
    // On failure the rows, the count and the limit of the last good load stay; only the sync label
    // tells of it.
    if (result.isOk()) {
        qDebug("PasswordsView::on_getPasswords: Loaded %d passwords", int(result.value().passwords().size()));
        fillModel(result.value());
        passwordsMax = result.value().passwordsMax();
        passwordCount = result.value().passwords().size();
        updatePasswordUsage();
        ui->lastSyncLabel->setText(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    } else {
        ui->lastSyncLabel->setText(tr("Failed to retrieve passwords!"));
        qCritical("PasswordsView::on_getPasswords: Failed to retrieve passwords: %s",
                  result.errorMessage().toLocal8Bit().constData());
    }
    // Reached on success and failure alike, otherwise the refresh button would stay disabled after
    // a failed load.
    ui->loadingProgressBarLabel->hide();
    loadingMovie->stop();
    ui->refreshButton->setEnabled(true);
}

void PasswordsView::fillModel(const EmptyPasswordsTO &passwords)
{
    // Removes the rows only; clear() would take the header labels along.
    model->removeRows(0, model->rowCount());
    for (const EmptyPasswordTO &entry : passwords.passwords())
        model->appendRow(createRow(entry.title(), entry.username(), entry.url(), entry.id(), entry.comment()));
}

QList<QStandardItem *> PasswordsView::createRow(const QString &title, const QString &username, const QString &url,
                                                const QString &pwdId, const QString &comment) const
{
    QList<QStandardItem *> row;
    // Five items in column order. The stars are a fixed six, so they give no hint of the real
    // length.
    for (const QString &text : {title, username, QStringLiteral("******"), url, comment}) {
        auto *item = new QStandardItem(text);
        // Each cell carries the id, so any column of a row, in the model or through the proxy,
        // identifies the entry.
        item->setData(pwdId, Qt::UserRole);
        item->setEditable(true);
        row << item;
    }
    row.last()->setToolTip(comment);
    return row;
}

void PasswordsView::updatePasswordUsage()
{
    // A create or delete before the first load knows no limit to show.
    if (passwordsMax < 0)
        return;
    // With 12 entries, a limit of 10000 shows "Number of passwords: 12", while a limit of 50 shows
    // "Used 12 passwords of 50 available" and the upgrade link.
    if (passwordsMax >= UnlimitedPasswords) {
        ui->passwordRestrictionsLabel->setText(tr("Number of passwords: %1").arg(passwordCount));
        ui->upgradeLinkLabel->hide();
        return;
    }
    ui->passwordRestrictionsLabel->setText(passwordCount == 1
                                               ? tr("Used %1 password of %2 available").arg(passwordCount).arg(passwordsMax)
                                               : tr("Used %1 passwords of %2 available").arg(passwordCount).arg(passwordsMax));
    ui->upgradeLinkLabel->show();
}

void PasswordsView::addNewPassword()
{
    // A limit of 20 refuses the twenty-first entry. Before the first load the limit is negative,
    // meaning unknown, and the dialog opens.
    if (passwordsMax >= 0 && passwordCount >= passwordsMax) {
        QMessageBox::critical(this, tr("Password quota exceeded"),
                              tr("You used all the passwords available in your subscription. You can upgrade your "
                                 "subscription to increase this limit."),
                              QMessageBox::Ok);
        return;
    }
    showPasswordDialog(PasswordViewModel(QString(), QString(), QString(), QString(), QString(),
                                         PasswordViewModel::Create));
}

void PasswordsView::on_doubleClickRow(QModelIndex index)
{
    qDebug("PasswordsView::on_doubleClickRow");
    // The index comes from the table and so counts proxy rows. Sorted by title, the first table
    // row may be row 7 of the model, so the id is read here and looked up there.
    const QString pwdId = proxyModel->index(index.row(), PasswordColumn).data(Qt::UserRole).toString();
    prepareForEdit(findRowById(pwdId), true);
}

void PasswordsView::on_titleEditButtonClicked(QPoint origin, QString pwdId)
{
    Q_UNUSED(origin);
    prepareForEdit(findRowById(pwdId), false);
}

// Searches the source model, so the result must not be used with the proxy. An unknown id gives an
// invalid index, which the callers test.
QModelIndex PasswordsView::findRowById(const QString &pwdId) const
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::UserRole).toString() == pwdId)
            return index;
    }
    return QModelIndex();
}

void PasswordsView::prepareForEdit(const QModelIndex &index, bool viewOnly)
{
    if (!index.isValid())
        return;
    qDebug("PasswordsView::prepareForEdit");
    const int row = index.row();
    // The list holds no password, so the record starts with an empty one and gets it when the
    // reply is decrypted.
    PasswordViewModel record(model->index(row, 0).data().toString(), QString(), model->index(row, 3).data().toString(),
                             model->index(row, 1).data().toString(), model->index(row, 4).data().toString(),
                             viewOnly ? PasswordViewModel::View : PasswordViewModel::Edit);
    const QString pwdId = model->index(row, PasswordColumn).data(Qt::UserRole).toString();
    record.setPwdId(pwdId);
    record.setRow(row);
    bool isNumber = false;
    // Fails for an empty id, for text and for numbers beyond the 32-bit range.
    const qint32 id = pwdId.toInt(&isNumber, 10);
    if (!isNumber) {
        // The service knows its entries by number only; tell the user as a refused fetch would.
        qWarning("PasswordsView::prepareForEdit: the entry's id is not a number");
        showFetchForDialogFailed();
        return;
    }
    QPointer<PasswordsView> self(this);
    // The record is captured by value, because this function has returned by the time the reply
    // arrives.
    controller->getPassword(id, [self, record](const Result<SinglePasswordTO> &result) {
        if (self)
            self->on_getPasswordForDialog(result, record);
    });
}

void PasswordsView::on_getPasswordForDialog(const Result<SinglePasswordTO> &result, PasswordViewModel record)
{
    bool decrypted = false;
    if (result.isOk()) {
        QString clear = controller->decryptPassword(result.value().password(), result.value().transportIv(), &decrypted);
        if (decrypted) {
            record.setPassword(clear);
            clear.fill(QLatin1Char(' '));
            showPasswordDialog(record);
            return;
        }
    }
    // A password that does not decrypt must not open as an empty one: saving
    // that would wipe the stored password.
    qWarning("PasswordsView::on_getPasswordForDialog: %s",
             qPrintable(result.isOk() ? QStringLiteral("the password does not decrypt") : result.errorMessage()));
    showFetchForDialogFailed();
}

void PasswordsView::showFetchForDialogFailed()
{
    QMessageBox::warning(nullptr, tr("Error"), tr("Failed to retrieve password from server for editing!"),
                         QMessageBox::Ok);
}

void PasswordsView::showPasswordDialog(PasswordViewModel record)
{
    // The dialog works on this local record through the pointer, so after exec() it holds what the
    // user entered.
    auto *dialog = new CreateViewEditPasswordDialog(controller, &record, this, appState);
    const int result = dialog->exec();
    // Both flags live in the dialog and have to be read before it is deleted.
    const bool addAnother = dialog->isAddAnother();
    const bool closedByLogout = dialog->isClosedByLogout();
    delete dialog;
    if (result == QDialog::Accepted) {
        // Runs before the next dialog opens, so the quota check in addNewPassword already counts
        // the entry just created.
        applyDialogResult(record);
        if (addAnother)
            addNewPassword();
    } else if (closedByLogout && storage) {
        // Memory only, dropped when another account logs in, handed back once.
        storage->store(this, {{QStringLiteral("model"), QVariant::fromValue(record)}},
                       Storage::PerUser | Storage::RestoreOnce);
    }
    record.setPassword(QString(record.password().size(), QLatin1Char(' ')));
}

void PasswordsView::applyDialogResult(const PasswordViewModel &record)
{
    switch (record.mode()) {
    case PasswordViewModel::Create:
        model->appendRow(createRow(record.title(), record.username(), record.url(), record.pwdId(), record.comment()));
        ++passwordCount;
        updatePasswordUsage();
        break;
    case PasswordViewModel::Edit:
        if (record.row() < model->rowCount()) {
            // These are source rows: a changed title may make the proxy sort again at once, but
            // the row number used here stays the same. Column 2 is not written and keeps its
            // stars.
            model->setData(model->index(record.row(), 0), record.title(), Qt::EditRole);
            model->setData(model->index(record.row(), 1), record.username(), Qt::EditRole);
            model->setData(model->index(record.row(), 3), record.url(), Qt::EditRole);
            model->setData(model->index(record.row(), 4), record.comment(), Qt::EditRole);
        }
        break;
    // A record opened for viewing leaves the list as it was.
    default:
        break;
    }
}

void PasswordsView::deleteSelectedPassword()
{
    const QModelIndexList selected = ui->passwordsTableView->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        QMessageBox::critical(this, tr("No password selected"), tr("Please select the password to be deleted!"),
                              QMessageBox::Ok);
        return;
    }
    // The selection belongs to the table, so this row is valid for the proxy only; id and title
    // are both read there.
    const int row = selected.first().row();
    const QString pwdId = proxyModel->index(row, PasswordColumn).data(Qt::UserRole).toString();
    const QString name = proxyModel->index(row, 0).data().toString();
    QMessageBox box(QMessageBox::Question, tr("Delete"), tr("Are you sure you want to delete password %1 ?").arg(name),
                    QMessageBox::Yes | QMessageBox::No, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The title is the user's text: shown as typed, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (box.exec() != QMessageBox::Yes)
        return;
    // Remembered for the reply, which carries no id of its own.
    pendingDeleteId = pwdId;
    QPointer<PasswordsView> self(this);
    controller->deletePassword(pwdId, [self](const Result<Nothing> &result) {
        if (self)
            self->on_deletePassword(result);
    });
}

void PasswordsView::on_deletePassword(const Result<Nothing> &result)
{
    if (result.isOk()) {
        // Looked up again by id, since a reload or another change may have moved the row since the
        // request. If a reload has already dropped it, the count came from that load and must not
        // be lowered twice.
        const QModelIndex index = findRowById(pendingDeleteId);
        if (index.isValid()) {
            model->removeRow(index.row());
            --passwordCount;
            updatePasswordUsage();
        }
        return;
    }
    qWarning("PasswordsView::on_deletePassword: %s", qPrintable(result.errorMessage()));
    QMessageBox box(QMessageBox::Critical, tr("Delete failed"), tr("Unable to delete password"), QMessageBox::Ok, this,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.exec();
}

void PasswordsView::filterFieldChanged(int index)
{
    // Clearing comes first: if there was text, performFiltering runs now, with the new choice
    // already current, and drops the old filter before the columns change.
    ui->searchEdit->setText(QString());
    switch (index) {
    case 0:
        // The choices map to columns 0, 1, 3 and 2 after "all fields"; only the third and its
        // column share a number.
        proxyModel->setColumns(allFieldColumns);
        break;
    case 1:
        proxyModel->setColumn(0);
        break;
    case 2:
        proxyModel->setColumn(1);
        break;
    case 3:
        proxyModel->setColumn(3);
        break;
    case PasswordSearchChoice:
        proxyModel->setColumn(PasswordColumn);
        break;
    default:
        break;
    }
}

void PasswordsView::performFiltering(QString text)
{
    // Each change of the text makes the reply to any earlier request outdated, including a change
    // to an empty field.
    ++searchSerial;
    const bool passwordSearch = ui->searchFieldsComboBox->currentIndex() == PasswordSearchChoice;
    if (passwordSearch && !text.isEmpty()) {
        if (!searchTimer) {
            searchTimer = new QTimer(this);
            searchTimer->setSingleShot(true);
            connect(searchTimer, &QTimer::timeout, this, &PasswordsView::delayPasswordSearch);
        }
        // Each keystroke restarts the second of waiting: typing at 0, 300 and 600 ms sends one
        // request, at about 1600 ms.
        searchTimer->start(1000);
    } else if (searchTimer) {
        // An emptied field or another choice leaves no password search to send.
        searchTimer->stop();
    }
    // In password mode the typed text never becomes the filter itself. The previous rows stay
    // until the reply brings matching ids; only an emptied field resets them at once.
    if (passwordSearch) {
        ui->searchEdit->setEchoMode(QLineEdit::Password);
        if (text.isEmpty())
            proxyModel->setFilterWildcard(QString());
    } else {
        ui->searchEdit->setEchoMode(QLineEdit::Normal);
        proxyModel->setFilterWildcard(text);
    }
    updateSearchIndicator();
    if (!text.isEmpty()) {
        addStyleClass(ui->passwordsTableView, QStringLiteral("filtered"));
    } else {
        removeStyleClass(ui->passwordsTableView, QStringLiteral("filtered"));
        proxyModel->setFilterRegExp(QRegExp());
    }
    ui->passwordsTableView->resizeRowsToContents();
}

void PasswordsView::updateSearchIndicator()
{
    // Spins while a password search waits for its moment or for the reply to the text shown.
    const bool waiting =
        (searchTimer && searchTimer->isActive()) || (searchInFlight >= 0 && searchInFlight == searchSerial);
    ui->searchFeedbackIndicatorLabel->setVisible(waiting);
    if (waiting)
        searchMovie->start();
    else
        searchMovie->stop();
}

void PasswordsView::delayPasswordSearch()
{
    if (searchTimer) {
        // This runs from the timer's own signal, so it is deleted later rather than now; the next
        // keystroke creates a new one.
        searchTimer->deleteLater();
        searchTimer = nullptr;
    }
    const QString text = ui->searchEdit->text();
    if (ui->searchFieldsComboBox->currentIndex() != PasswordSearchChoice || text.isEmpty()) {
        updateSearchIndicator();
        return;
    }
    // The callback keeps the number this text had, to be compared with the current one when the
    // reply comes.
    const int serial = searchSerial;
    // Set before the call, so that a callback that ran at once would still find its own number to
    // clear.
    searchInFlight = serial;
    QPointer<PasswordsView> self(this);
    controller->checkBreached(text, [self, serial](const Result<PasswordIdListTO> &result) {
        if (self)
            self->on_passwordSearchResult(result, serial);
    });
    updateSearchIndicator();
}

void PasswordsView::on_passwordSearchResult(const Result<PasswordIdListTO> &result, int serial)
{
    // A late reply must not clear a newer request: when reply 7 arrives while 9 is under way, 9
    // stays marked.
    if (serial == searchInFlight)
        searchInFlight = -1;
    updateSearchIndicator();
    // Only the answer for the text now in the field, in "Password" mode, may filter.
    if (serial != searchSerial || ui->searchFieldsComboBox->currentIndex() != PasswordSearchChoice
        || ui->searchEdit->text().isEmpty())
        return;
    // A failed search leaves the present filter in place.
    if (!result.isOk()) {
        qWarning("PasswordsView::on_passwordSearchResult: %s", qPrintable(result.errorMessage()));
        return;
    }
    QStringList ids;
    for (int id : result.value().ids())
        ids << QString::number(id);
    // No ids would join to an empty string, and an empty filter means no filter, showing the whole
    // list; this pattern stands for "no entry" instead. Ids 12 and 40 become "12;40".
    if (ids.isEmpty())
        proxyModel->setFilterRegExp(QRegExp(QStringLiteral("-1")));
    else
        proxyModel->setFilterFixedString(ids.join(QLatin1Char(';')));
    ui->passwordsTableView->resizeRowsToContents();
}

void PasswordsView::initiateFiltering()
{
    ui->searchEdit->setFocus();
}

// The width a column needs for its title where the style draws it, bold as a
// chosen entry shows every title, with the sort arrow where it is shown.
int PasswordsView::titleWidth(int column) const
{
    const QHeaderView *header = ui->passwordsTableView->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = Qt::Horizontal;
    option.section = column;
    option.text = header->model()->headerData(column, Qt::Horizontal).toString();
    option.textAlignment = header->defaultAlignment();
    // 1000 is only a probe width: the style is asked how much of it is left for the label, and the
    // difference is what it takes for margins and arrow.
    option.rect = QRect(0, 0, 1000, header->height());
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
        option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                   : QStyleOptionHeader::SortUp;
    // If the style leaves 980 of the 1000 pixels, 20 go around the text; a bold title of 60 pixels
    // then needs 60 + 20 + 1 = 81.
    const int around = option.rect.width() - header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
    QFont bold = header->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(option.text) + around + 1;
}

void PasswordsView::fitColumns()
{
    // The starting widths are wider than the page in the main window; share
    // the table's width in their proportions instead, no column narrower than
    // its header, so the table reads whole without scrolling sideways. The
    // comment column takes what is left; a column the user widens stays so
    // until the table's size changes.
    QHeaderView *header = ui->passwordsTableView->horizontalHeader();
    const int available = ui->passwordsTableView->viewport()->width();
    const int columns = header->count();
    // No width is known before the first layout, and the arrays below are sized for exactly five
    // columns.
    if (available <= 0 || columns != 5)
        return;
    const int starting[5] = {200, 180, header->defaultSectionSize(), 120, 300};
    int total = 0;
    for (int width : starting)
        total += width;
    int widths[5];
    if (total <= available) {
        std::copy(std::begin(starting), std::end(starting), std::begin(widths));
    } else {
        // A pinned column has been raised to its title's width and takes no further part in the
        // sharing.
        bool pinned[5] = {false, false, false, false, false};
        bool changed = true;
        // Each repeated pass has pinned at least one more column, so the loop ends. A repeat is
        // needed because the widths already shared out assumed the room that the pinned column has
        // now taken.
        while (changed) {
            changed = false;
            int room = available;
            int shared = 0;
            for (int c = 0; c < columns; ++c) {
                if (pinned[c])
                    room -= widths[c];
                else
                    shared += starting[c];
            }
            for (int c = 0; c < columns && shared > 0; ++c) {
                if (pinned[c])
                    continue;
                // With 720 available and a default size of 100, the total is 900 and the shares
                // are 160, 144, 80, 96 and 240. If column 2 needs 95, it is pinned and the other
                // four share 625 by their 800: 156, 140, 93 and 234.
                widths[c] = qMax(0, room) * starting[c] / shared;
                // The header's own hint leaves room for a sort arrow in every
                // column; only the sorted one shows it.
                const int least = titleWidth(c);
                if (widths[c] < least) {
                    widths[c] = least;
                    pinned[c] = true;
                    changed = true;
                }
            }
        }
    }
    int rest = available;
    for (int c = 0; c < columns - 1; ++c) {
        header->resizeSection(c, widths[c]);
        rest -= widths[c];
    }
    // Takes up what rounding left over: 236 rather than 234 in that example. When the others leave
    // too little, it keeps its title's width and the table scrolls sideways.
    header->resizeSection(columns - 1, qMax(rest, titleWidth(columns - 1)));
}

bool PasswordsView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed here; the viewport still handles its own resize.
    if (watched == ui->passwordsTableView->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == ui->passwordsTableView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return) {
            const QModelIndex current = ui->passwordsTableView->currentIndex();
            auto *delegate = qobject_cast<PasswordCellDelegate *>(
                ui->passwordsTableView->itemDelegateForColumn(current.column()));
            // An invalid index or a column without our delegate falls through to the table's usual
            // key handling; returning true keeps an activated key from it.
            if (current.isValid() && delegate) {
                emit delegate->activate();
                return true;
            }
        }
    }
    return IPasswordsView::eventFilter(watched, event);
}

// The search field gives way to the buttons beside it, but only down to the
// width that shows its request whole.
void PasswordsView::fitSearchField()
{
    QLineEdit *edit = ui->searchEdit;
    // Applies the style sheet first, as frame, font and margins would otherwise be measured before
    // it takes effect.
    edit->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = QRect(0, 0, 1000, edit->height());
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    // The same probe as in titleWidth: what the style takes from 1000 pixels is the space around
    // the contents.
    const int contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
    const QMargins margins = edit->textMargins();
    // The field keeps 2 px of its own on either side of its text.
    const int around = option.rect.width() - contents + margins.left() + margins.right() + 4;
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + around + 1);
}

void PasswordsView::showEvent(QShowEvent *event)
{
    // Done at each showing, when the style and the placeholder text are in place to be measured.
    fitSearchField();
    IPasswordsView::showEvent(event);
    // On a locked page the focus must not be drawn from the overlay to the field beneath it.
    if (!controller->isLocked())
        ui->searchEdit->setFocus();
}

void PasswordsView::checkLockTimeout()
{
    // Without the first test, an expired time would ask for the lock again at every tick.
    if (!controller->isLocked() && controller->isLockTimeoutExpired())
        lockAnimated();
}

void PasswordsView::lockAnimated()
{
    lock(true);
}

void PasswordsView::lockImmediate()
{
    lock(false);
}

void PasswordsView::lock(bool animated)
{
    // Comes before the overlay test, so controller, frames and shortcuts end up locked even when
    // an overlay is already there.
    setLocked(true);
    if (overlay)
        return;
    overlay = new LockedOverlay(this, passwordCheck);
    // The overlay reports the successful unlock; nothing else in this class calls unlock().
    connect(overlay, &LockedOverlay::unlocked, this, &PasswordsView::unlock);
    if (animated)
        overlay->fadeIn();
    else
        overlay->showImmediately();
}

void PasswordsView::unlock()
{
    setLocked(false);
    // Works only after setLocked has enabled the frames again, because a disabled field cannot
    // take the focus.
    ui->searchEdit->setFocus();
}

void PasswordsView::setLocked(bool locked)
{
    ui->topFrame->setEnabled(!locked);
    ui->contentFrame->setEnabled(!locked);
    ui->bottomFrame->setEnabled(!locked);
    // The overlay's field keeps the focus inside the page: the shortcuts must not fire from it.
    for (QAction *action : shortcuts)
        action->setEnabled(!locked);
    // The controller holds the lock state that the timer, showEvent and new shortcuts ask for, so
    // page and controller have to change together here.
    controller->setLocked(locked);
}
