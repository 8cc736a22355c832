/*
 * Fills a one-column table with the sync settings, puts a widget on each row and shows the current
 * setting in a details pane. Additions, removals and remote state changes reported by the DAO lead
 * to reloadSyncSettings, which builds a new model, hangs the row widgets on it and selects the
 * earlier setting again by its id. Moves of the current row go through the table's selection model
 * to showCurrentRow, which fills the pane and marks the row. Deleting, syncing and opening a
 * folder work on the current setting, read back from the model's item.
 */
#include "FileSyncSettingsView.h"
#include "ui_FileSyncSettingsView.h"

#include "core/ClientApplication.h"
#include "core/DirUtil.h"
#include "database/SyncSettingsDao.h"
#include "mainui/widgets/StyleClass.h"
#include "syncui/ISettingsSyncSettingView.h"
#include "syncui/widgets/ItemViewUtil.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTimer>

namespace {
// The items get no display text, so none is painted under the row widgets; the sort text and the
// setting itself lie in these two roles, which must differ from each other and from Qt's own.
const int SortRole = Qt::UserRole + 1;
const int SettingRole = Qt::UserRole + 2;
const char *const selectedClass = "selected";
} // namespace

// The timer must exist before the first reload, since the row widgets made there send their moves
// to eventFilter, which starts it. The menu actions are made after that reload, so nothing called
// from reloadSyncSettings may touch them.
FileSyncSettingsView::FileSyncSettingsView(SyncSettingsDao *dao, RowFactory rowFactory, QWidget *parent)
    : IFileSyncSettingsView(parent)
    , ui(new Ui::FileSyncSettingsView)
    , m_dao(dao)
    , m_rowFactory(std::move(rowFactory))
{
    // setupUi also connects slots by name: on_tableView_customContextMenuRequested, for one, has
    // no connect call here, so renaming the slot or its widget cuts the link.
    ui->setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    m_placesTimer = new QTimer(this);
    m_placesTimer->setSingleShot(true);
    // Each start() begins the 200 ms again, so a burst of moves is logged once, after the last of
    // them.
    m_placesTimer->setInterval(200);
    connect(m_placesTimer, &QTimer::timeout, this, &FileSyncSettingsView::logRowPlaces);
    // Folder and safe names are shown as they are, never as markup.
    for (QLabel *label : {ui->localFolderLabel, ui->detailSyncSpaceName, ui->remoteFolderLabel, ui->roleValue})
        label->setTextFormat(Qt::PlainText);

    // The delete handlers don't rebuild the list themselves; they count on these signals. No
    // signal for a changed mode is connected, so on_autoSyncCheckBoxStateChanged reloads on its
    // own.
    connect(m_dao, &SyncSettingsDao::settingAdded, this, &FileSyncSettingsView::reloadSyncSettings);
    connect(m_dao, &SyncSettingsDao::settingRemoved, this, &FileSyncSettingsView::reloadSyncSettings);
    reloadSyncSettings();

    m_contextMenu = new QMenu(this);
    QString showText = tr("Show in File Manager");
    m_showTemplate = tr("Show '%1' in File Manager");
    m_showAction = new QAction(showText, m_contextMenu);
    ui->showLocalFolderButton->setToolTip(showText);
    m_addAction = new QAction(tr("Add Setting"), m_contextMenu);
    m_deleteAction = new QAction(tr("Delete Setting"), m_contextMenu);
    m_syncAction = new QAction(tr("Sync"), m_contextMenu);
    m_cancelAction = new QAction(tr("Cancel Sync"), m_contextMenu);
    connect(m_showAction, &QAction::triggered, this, &FileSyncSettingsView::on_openFolderInFileManager,
            Qt::UniqueConnection);
    connect(m_addAction, &QAction::triggered, this, &FileSyncSettingsView::on_addSettingButton_clicked,
            Qt::UniqueConnection);
    connect(m_syncAction, &QAction::triggered, this, &FileSyncSettingsView::on_syncSettingNowButton_clicked,
            Qt::UniqueConnection);
    connect(m_deleteAction, &QAction::triggered, this, &FileSyncSettingsView::on_deleteSettingButton_clicked,
            Qt::UniqueConnection);
    connect(m_cancelAction, &QAction::triggered, this, &FileSyncSettingsView::cancelRequested, Qt::UniqueConnection);
    m_contextMenu->addAction(m_syncAction);
    m_contextMenu->addAction(m_cancelAction);
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(m_showAction);
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(m_addAction);
    m_contextMenu->addAction(m_deleteAction);

    ui->tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->tableView->horizontalHeader()->setVisible(true);
    // Switching this on sorts at once by the header's indicator, which fillTable has put on column
    // 0, ascending. Widgets and settings move with their items, so a row number is good only until
    // the next sort.
    ui->tableView->setSortingEnabled(true);
    ui->tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->removeAllButton->hide();

    connect(ui->tableView, &QTableView::doubleClicked, this, &FileSyncSettingsView::on_doubleClickSetting);
    connect(ui->tableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &FileSyncSettingsView::on_syncSettingsSortOrderChanged);
    connect(m_dao, &SyncSettingsDao::remoteStateChanged, this, &FileSyncSettingsView::on_remoteStateChanged);
    // The reload above has already connected this selection model; Qt::UniqueConnection keeps the
    // slots from running twice.
    followSelectionModel();
}

FileSyncSettingsView::~FileSyncSettingsView()
{
    delete ui;
}

void FileSyncSettingsView::on_syncStarted()
{
    setSyncing(true);
}

void FileSyncSettingsView::syncFinished(int, int, QList<SyncAction>)
{
    setSyncing(false);
    showFolderStates();
}

void FileSyncSettingsView::syncCanceled()
{
    setSyncing(false);
    showFolderStates();
}

// Works on the settings already held by the model, without asking the DAO and without making new
// row widgets.
void FileSyncSettingsView::showFolderStates()
{
    // A folder may have vanished since the list was built (moved away, disk
    // unmounted): the count and the detail pane's path say so after each run.
    if (!m_model)
        return;
    int attention = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        attention += getSyncSettingFromRow(row).needsAttention() ? 1 : 0;
    emit attentionCountChanged(attention);
    // selectRow on the same row still runs showCurrentRow, which tests again whether the local
    // folder is readable.
    const int row = selectedRow();
    if (row >= 0)
        selectRow(row);
}

// Locks the buttons that change the list or start a sync. The context menu isn't touched here, as
// it reads m_syncing each time it opens.
void FileSyncSettingsView::setSyncing(bool syncing)
{
    m_syncing = syncing;
    ui->addSettingButton->setEnabled(!syncing);
    ui->deleteSettingButton->setEnabled(!syncing);
    ui->removeAllButton->setEnabled(!syncing);
    ui->syncSettingNowButton->setEnabled(!syncing);
}

// Each step needs the one before: fillTable puts the new model in place, updateRowWidgets hangs a
// widget on each row, and only then can resizeTable measure them.
void FileSyncSettingsView::reloadSyncSettings()
{
    qDebug("FileSyncSettingsView::on_syncSettingsDataChanged");
    // The rebuild sets the check box to the mode of the setting shown. With its signals blocked
    // until the function returns, this can't be taken for a click and saved.
    const QSignalBlocker blocker(ui->autoSyncCheckBox);
    fillTable(m_dao->getList());
    updateRowWidgets();
    resizeTable();
    const int rows = m_model->rowCount();
    qDebug("FileSyncSettingsView::on_syncSettingsDataChanged: rows: %d", rows);
    if (rows == 0) {
        clearDetails();
    } else {
        const int row = selectedRow();
        // fillTable has already selected a row, but before the row widgets existed, so there was
        // nothing to highlight. Selecting it again marks the new widget.
        selectRow(row < 0 ? 0 : row);
    }
}

void FileSyncSettingsView::fillTable(const QList<SyncSetting> &settings)
{
    // Must come first, as it reads the old model and its selection. The id is kept, not the row:
    // if setting 7 sits in row 2 and a new one sorts before it, it is found again in row 3.
    // Without a model the result is -1.
    const int remembered = selectedSettingId();
    auto *model = new QStandardItemModel(settings.size(), 1, this);
    model->setHorizontalHeaderItem(0, new QStandardItem(tr("Synchronized Folders")));
    for (int row = 0; row < settings.size(); ++row) {
        const SyncSetting &setting = settings.at(row);
        auto *item = new QStandardItem;
        item->setEditable(false);
        item->setSelectable(true);
        // Sorts by safe, then by folder: the safe "Work" with the folder "/docs" gives "Work
        // /docs".
        item->setData(setting.safeName() + QLatin1Char(' ') + setting.remoteDir(), SortRole);
        item->setData(QVariant::fromValue(setting), SettingRole);
        model->setItem(row, 0, item);
    }
    model->setSortRole(SortRole);

    replaceModel(ui->tableView, model);
    // Row lookups go through m_model, so it must point to the new model before a row is selected.
    m_model = model;
    followSelectionModel();
    // Sort before selecting, since selectSetting turns the id into a row number. Each reload goes
    // back to ascending order, whatever the user had picked in the header.
    ui->tableView->sortByColumn(0, Qt::AscendingOrder);

    if (remembered != -1)
        selectSetting(remembered);
    else if (!settings.isEmpty())
        selectRow(0);
}

// Each model brings its own selection model. Whatever moves the current row
// (a click on any part of a row, keys, a right click, a rebuild) goes through
// it, so the pane, the highlight and the buttons follow it from there.
void FileSyncSettingsView::followSelectionModel()
{
    QItemSelectionModel *selection = ui->tableView->selectionModel();
    if (!selection)
        return;
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            &FileSyncSettingsView::on_tableViewSelectionChanged, Qt::UniqueConnection);
    connect(selection, &QItemSelectionModel::currentRowChanged, this, &FileSyncSettingsView::showCurrentRow,
            Qt::UniqueConnection);
}

// Without a valid current row only the highlight goes; the pane keeps its text, and emptying it is
// left to clearDetails.
void FileSyncSettingsView::showCurrentRow()
{
    const QModelIndex current = ui->tableView->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    if (!m_model || row < 0 || row >= m_model->rowCount()) {
        highlightRow(-1);
        return;
    }
    const SyncSetting setting = getSyncSettingFromRow(row);
    // isReadable() is false for a missing folder as well as for one without read permission, so
    // both get a red path.
    showDetails(setting, QDir(setting.localDir()).isReadable());
    highlightRow(row);
    qDebug("FileSyncSettingsView::showCurrentRow: row: %d setting: %d", row, setting.id());
}

// Passing -1 matches no row and so takes the mark from every row widget. All rows are visited
// because the row marked before isn't recorded.
void FileSyncSettingsView::highlightRow(int row)
{
    if (!m_model)
        return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QWidget *widget = ui->tableView->indexWidget(m_model->index(r, 0));
        if (!widget)
            continue;
        if (r == row)
            addStyleClass(widget, QLatin1String(selectedClass));
        else
            removeStyleClass(widget, QLatin1String(selectedClass));
    }
}

// Needs the model from fillTable. A setting that needs attention is counted even if the factory
// gives no widget for it.
void FileSyncSettingsView::updateRowWidgets()
{
    int attention = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const SyncSetting setting = getSyncSettingFromRow(row);
        ISettingsSyncSettingView *widget = m_rowFactory ? m_rowFactory(setting, this) : nullptr;
        if (setting.needsAttention())
            ++attention;
        if (widget) {
            // The table takes ownership of the widget and deletes it when the row goes, so the
            // pointer must not be kept.
            ui->tableView->setIndexWidget(m_model->index(row, 0), widget);
            widget->installEventFilter(this);
        }
    }
    emit attentionCountChanged(attention);
}

// Only watches: the event goes on to the base class whatever its type.
bool FileSyncSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        m_placesTimer->start();
    return IFileSyncSettingsView::eventFilter(watched, event);
}

// Where each row and its parts lie on the screen once the rows have settled:
// with a user's report of a click that went astray, the log tells what was hit.
void FileSyncSettingsView::logRowPlaces()
{
    if (!m_model || !isVisible())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QWidget *widget = ui->tableView->indexWidget(m_model->index(row, 0));
        if (!widget || !widget->isVisible())
            continue;
        QString parts;
        for (QLabel *label : widget->findChildren<QLabel *>()) {
            if (label->objectName().isEmpty() || !label->isVisible())
                continue;
            // The centre in screen coordinates: a label of 40 by 20 whose corner is at 100,50 has
            // its local centre at 19,9 and is logged as 119,59.
            const QPoint centre = label->mapToGlobal(label->rect().center());
            parts += QStringLiteral(" %1@%2,%3").arg(label->objectName()).arg(centre.x()).arg(centre.y());
        }
        const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
        qDebug("FileSyncSettingsView::rowPlaces: row: %d setting: %d rect@%d,%d,%d,%d%s", row,
               getSyncSettingFromRow(row).id(), corner.x(), corner.y(), widget->width(), widget->height(),
               qUtf8Printable(parts));
    }
}

void FileSyncSettingsView::resizeTable()
{
    ui->tableView->resizeColumnsToContents();
    ui->tableView->resizeRowsToContents();
    // A resize mode can be set only on a section that exists, hence the test. Stretch makes the
    // one column fill the table's width.
    if (m_model && m_model->columnCount() > 0)
        ui->tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

int FileSyncSettingsView::selectedRow()
{
    QItemSelectionModel *selection = ui->tableView->selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList indexes = selection->selectedIndexes();
    // One selected row gives one index because the model has a single column. With a second column
    // each row would give two, and this would report -1 for every selection.
    if (indexes.size() != 1)
        return -1;
    qDebug("FileSyncSettingsView::selectedRow: selected row: %d", indexes.first().row());
    return indexes.first().row();
}

int FileSyncSettingsView::selectedSettingId()
{
    if (!m_model)
        return -1;
    const int row = selectedRow();
    return row < 0 ? -1 : getSyncSettingFromRow(row).id();
}

void FileSyncSettingsView::selectSetting(int settingId)
{
    if (!m_model) {
        qDebug("FileSyncSettingsView::selectSetting: model not yet initialized (setting id: %d)", settingId);
        return;
    }
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (getSyncSettingFromRow(row).id() == settingId) {
            qDebug("FileSyncSettingsView::selectSetting: select row: %d setting: %d)", row, settingId);
            selectRow(row);
            return;
        }
    }
    qDebug("FileSyncSettingsView::selectSetting: setting not found (id: %d) in %d rows", settingId,
           m_model->rowCount());
    // A setting that is gone leaves the first row selected instead; with no rows, selectRow does
    // nothing.
    selectRow(0);
}

void FileSyncSettingsView::selectRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    // The table keeps the current index and the selection apart: getCurrentSyncSetting reads the
    // first, selectedRow the second, so both are set. A real move already runs showCurrentRow
    // through the signal, and the call below repeats it.
    ui->tableView->setCurrentIndex(m_model->index(row, 0));
    ui->tableView->selectRow(row);
    // The same row again moves nothing, yet its setting or widget may be new.
    showCurrentRow();
}

void FileSyncSettingsView::showDetails(const SyncSetting &setting, bool localFolderReadable)
{
    ui->localFolderLabel->setText(QDir::toNativeSeparators(setting.localDir()));
    ui->localFolderLabel->setStyleSheet(localFolderReadable ? QStringLiteral("QLabel { color: black }")
                                                            : QStringLiteral("QLabel { color: red }"));
    ui->detailSyncSpaceName->setText(setting.safeName());
    if (setting.remoteState() != SyncSetting::REMOTE_OK) {
        ui->detailSyncSpaceIcon->setPixmap(spaceIcon(QStringLiteral("warning"), false, Large));
        ui->detailSyncSpaceName->setStyleSheet(QStringLiteral("QLabel { color: red }"));
    } else {
        ui->detailSyncSpaceIcon->setPixmap(spaceIcon(setting.safeType(), false, SyncSize));
        ui->detailSyncSpaceName->setStyleSheet(QStringLiteral("QLabel { color: black }"));
    }
    ui->remoteFolderLabel->setText(setting.remoteDir());
    // "/" is the root of the safe, so there is no folder to name and its line is hidden; "/docs"
    // is shown.
    const bool inFolder = setting.remoteDir() != QLatin1String("/");
    ui->remoteFolderLabel->setVisible(inFolder);
    ui->folderInSafeLabel->setVisible(inFolder);
    ui->folderInSafeLine->setVisible(inFolder);
    const bool team = setting.safeType() == QLatin1String("TEAMSAFE");
    ui->roleLabel->setVisible(team);
    ui->roleLine->setVisible(team);
    ui->roleValue->setVisible(team);
    if (team)
        ui->roleValue->setText(setting.roleTypeText());

    // Showing a setting never writes its mode back.
    disconnect(ui->autoSyncCheckBox, &QCheckBox::stateChanged, this,
               &FileSyncSettingsView::on_autoSyncCheckBoxStateChanged);
    // Mode 0 is the ticked state. on_autoSyncCheckBoxStateChanged maps it back the same way, so
    // the two must change together.
    ui->autoSyncCheckBox->setChecked(setting.mode() == 0);
    // The slot is first connected here, not in the constructor: until a setting has been shown,
    // ticking the box writes nothing.
    connect(ui->autoSyncCheckBox, &QCheckBox::stateChanged, this,
            &FileSyncSettingsView::on_autoSyncCheckBoxStateChanged, Qt::UniqueConnection);
}

void FileSyncSettingsView::clearDetails()
{
    ui->localFolderLabel->clear();
    ui->detailSyncSpaceName->clear();
    ui->remoteFolderLabel->clear();
    ui->roleValue->clear();
    ui->detailSyncSpaceIcon->setPixmap(QPixmap());
    ui->remoteFolderLabel->hide();
    ui->folderInSafeLabel->hide();
    ui->folderInSafeLine->hide();
    ui->roleLabel->hide();
    ui->roleLine->hide();
    ui->roleValue->hide();
    // Not connected again here: with no setting to write to, the box has no effect until
    // showDetails connects it.
    disconnect(ui->autoSyncCheckBox, &QCheckBox::stateChanged, this,
               &FileSyncSettingsView::on_autoSyncCheckBoxStateChanged);
    ui->autoSyncCheckBox->setChecked(false);
}

// The arrows move by one row and don't wrap round: with 3 rows, Down in row 2 fails row < rows - 1
// and stays. With no selection row is -1, and both arrows do nothing.
void FileSyncSettingsView::keyPressEvent(QKeyEvent *event)
{
    const int rows = m_model ? m_model->rowCount() : 0;
    const int row = selectedRow();
    switch (event->key()) {
    case Qt::Key_Up:
        if (rows > 1 && row > 0)
            selectRow(row - 1);
        break;
    case Qt::Key_Down:
        if (rows > 1 && row >= 0 && row < rows - 1)
            selectRow(row + 1);
        break;
    case Qt::Key_Alt:
        setRemoveAllVisible(true);
        break;
    default:
        break;
    }
    // Accepts unhandled keys too, so no key press that arrives here goes on to the parent widget.
    event->accept();
}

void FileSyncSettingsView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Alt)
        setRemoveAllVisible(false);
    event->accept();
}

void FileSyncSettingsView::showEvent(QShowEvent *event)
{
    IFileSyncSettingsView::showEvent(event);
    // Key events go to the widget with the focus, which the arrow and Alt handling above needs.
    setFocus();
}

void FileSyncSettingsView::setRemoveAllVisible(bool visible)
{
    ui->removeAllButton->setVisible(visible);
}

void FileSyncSettingsView::on_syncSettingsSortOrderChanged(int, Qt::SortOrder) {}

void FileSyncSettingsView::on_addSettingButton_clicked()
{
    if (ClientApplication *app = ClientApplication::instance())
        app->showAddSettingView();
    else
        qWarning("FileSyncSettingsView::on_addSettingButton_clicked: no application object");
}

void FileSyncSettingsView::on_deleteSettingButton_clicked()
{
    // A copy taken before the question: exec() runs an event loop in which the list may be rebuilt
    // and the current row may change, yet the setting named in the question is the one removed.
    const SyncSetting setting = getCurrentSyncSetting();
    // Without a current setting there is nothing to remove.
    if (setting.isNull())
        return;
    QMessageBox question(QMessageBox::Question, tr("Info"),
                         tr("Do you want to remove\n    %1\nfrom the list of synchronized folders?")
                             .arg(setting.localDir()),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setTextFormat(Qt::PlainText);
    if (question.exec() != QMessageBox::Yes)
        return;
    // Only the database entries go: the folder, its files and the key of an
    // encrypted setting stay, so its storage can still be decrypted.
    if (!m_dao->remove(setting)) {
        QMessageBox warning(QMessageBox::Warning, tr("Unable to remove sync folder"),
                            tr("The folder %1 couldn't be removed! Please try again").arg(setting.localDir()),
                            QMessageBox::Ok);
        warning.setTextFormat(Qt::PlainText);
        warning.exec();
    }
}

void FileSyncSettingsView::on_tableView_clicked(QModelIndex index)
{
    // A click on the row that is already current gives no currentRowChanged, so the pane is
    // refreshed from here.
    if (index.isValid())
        selectRow(index.row());
}

// Writes to the log only; the pane follows currentRowChanged.
void FileSyncSettingsView::on_tableViewSelectionChanged(QItemSelection, QItemSelection)
{
    qDebug("FileSyncSettingsView::on_tableViewSelectionChanged");
    const int row = selectedRow();
    if (row >= 0)
        qDebug("FileSyncSettingsView::on_tableViewSelectionChanged: selected row: %d", row);
}

// The name has no underscore before StateChanged, so setupUi doesn't connect it. That must stay
// so, since showDetails and clearDetails switch this connection on and off.
void FileSyncSettingsView::on_autoSyncCheckBoxStateChanged(int arg1)
{
    const SyncSetting setting = getCurrentSyncSetting();
    if (setting.isNull())
        return;
    m_dao->setMode(setting.id(), arg1 == Qt::Checked ? 0 : 1);
    // The row widget and the copy in the model still have the old mode, so both are built anew.
    reloadSyncSettings();
}

void FileSyncSettingsView::on_syncSettingNowButton_clicked()
{
    const SyncSetting setting = getCurrentSyncSetting();
    if (setting.isNull())
        return;
    emit syncOneRequested(setting.id());
}

// Shared by the button, the menu and the double click. It goes by the current index, which the
// mouse press of a double click has already moved to that row.
void FileSyncSettingsView::on_openFolderInFileManager()
{
    const SyncSetting setting = getCurrentSyncSetting();
    if (setting.localDir().isEmpty())
        return;
    DirUtil::showInGraphicalShell(setting.localDir());
}

void FileSyncSettingsView::on_tableView_customContextMenuRequested(QPoint pos)
{
    const QModelIndex index = ui->tableView->indexAt(pos);
    if (index.isValid()) {
        // The menu actions read the current setting when they fire, so the row under the mouse has
        // to become current first.
        ui->tableView->setCurrentIndex(index);
        const SyncSetting setting = getSyncSettingFromCell(index);
        if (!setting.localDir().isEmpty()) {
            // dirName() is the last part of the path: "/data/docs" gives "Show 'docs' in File
            // Manager".
            m_showAction->setText(m_showTemplate.arg(QDir(setting.localDir()).dirName()));
            m_showAction->setVisible(true);
        }
        m_deleteAction->setVisible(true);
        // During a sync Delete stays visible but grey, while Sync gives way to Cancel, which is
        // set below for clicks on and off a row.
        m_deleteAction->setEnabled(!m_syncing);
        m_syncAction->setEnabled(!m_syncing);
        m_syncAction->setVisible(!m_syncing);
    } else {
        m_showAction->setVisible(false);
        m_deleteAction->setVisible(false);
        m_syncAction->setEnabled(false);
        m_syncAction->setVisible(false);
    }
    m_cancelAction->setEnabled(m_syncing);
    m_cancelAction->setVisible(m_syncing);
    m_addAction->setEnabled(!m_syncing);
    m_contextMenu->popup(QCursor::pos());
}

void FileSyncSettingsView::on_doubleClickSetting(QModelIndex index)
{
    if (index.isValid())
        on_openFolderInFileManager();
}

// Neither argument is used: the reload fetches all settings, and fillTable keeps the selected one
// by its id.
void FileSyncSettingsView::on_remoteStateChanged(int, SyncSetting::RemoteState)
{
    reloadSyncSettings();
}

void FileSyncSettingsView::on_showLocalFolderButton_clicked()
{
    on_openFolderInFileManager();
}

void FileSyncSettingsView::on_removeAllButton_clicked()
{
    const auto answer = QMessageBox::question(
        nullptr, tr("Remove all"),
        tr("<b>Clear list of synchronized folders</b><br/><br/>The contents of the synchronized folders will not be "
           "deleted. No folder will be synchronized anymore. <br/><br/>Do you want to clear the list of synchronized "
           "folders?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Read after the answer, so a setting added while the question was open is included. The loop
    // has its own list, which reloads during the removals don't change.
    const QList<SyncSetting> settings = m_dao->getList();
    qDebug("FileSyncSettingsView::on_removeAllButton_clicked: Yes (#settings: %d)", settings.size());
    // A failure doesn't stop the loop: the remaining settings are still tried and the failed
    // folders are listed together. Their names are escaped because the message contains HTML tags.
    QStringList failed;
    for (const SyncSetting &setting : settings) {
        if (!m_dao->remove(setting))
            failed << setting.localDir().toHtmlEscaped();
    }
    if (!failed.isEmpty())
        QMessageBox::warning(nullptr, tr("Unable to remove synchronized folders"),
                             tr("Failed to remove he following folder from the list of synchronized "
                                "folders:<br/><br/>%1")
                                 .arg(failed.join(QStringLiteral("<br/>"))),
                             QMessageBox::Ok);
}

// Goes by the current index, not the selection. Without one the result is a default-constructed
// setting, so callers test isNull() or the folder before using it.
SyncSetting FileSyncSettingsView::getCurrentSyncSetting()
{
    return getSyncSettingFromCell(ui->tableView->currentIndex());
}

SyncSetting FileSyncSettingsView::getSyncSettingFromCell(QModelIndex cellIndex)
{
    return getSyncSettingFromRow(cellIndex.isValid() ? cellIndex.row() : -1);
}

SyncSetting FileSyncSettingsView::getSyncSettingFromRow(int rowIndex)
{
    if (!m_model || rowIndex < 0 || rowIndex >= m_model->rowCount())
        return SyncSetting();
    // item() is not null here, as fillTable puts an item in every row.
    return m_model->item(rowIndex, 0)->data(SettingRole).value<SyncSetting>();
}
