/*
 * Shows the sync history as a table: rows for the chosen period come from the database, and live
 * sync events add or replace rows at the top. A reload fills a new model, installs it in the view
 * and then lays a widget over each status cell. The status item also carries the row's id, by
 * which live events find the row they belong to. A running transfer has a progress bar in that
 * cell until its finished action takes the row's place. Columns are fitted again when the viewport
 * changes size or rows arrive.
 */
#include "syncui/SyncHistoryView.h"
#include "ui_SyncHistoryView.h"

#include "core/DirUtil.h"
#include "core/TextUtil.h"
#include "database/SyncHistoryDao.h"
#include "syncui/ActivityProgressBarView.h"
#include "syncui/ActivityStatusView.h"
#include "syncui/IndexOfMax.h"
#include "syncui/widgets/ItemViewUtil.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QGridLayout>
#include <QMenu>
#include <QProgressBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QToolTip>

namespace {

// Cells are for reading only; a double click is answered by showing the path, not by an editor.
QStandardItem *newItem(const QString &text = QString())
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    item->setSelectable(true);
    return item;
}

// Item tool tips render rich text; a path is shown as the text it is.
QString plainToolTip(const QString &text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

// The status column keeps one width: that of its widest word with the info
// sign, so that no status ("Quota exceeded") is cut off.
int statusColumnWidth(QWidget *parent, int minimum)
{
    // A throwaway widget under the given parent, polished first so that the sizes are measured
    // with the style and font the real cells get.
    ActivityStatusView probe(parent);
    probe.ensurePolished();
    QSet<QString> seen;
    int widest = minimum;
    for (int status = SyncAction::STATUS_UNDEFINED; status < 1000; ++status) {
        // Many codes share one name, so each name is measured once with and once without the info
        // sign; the sign in the key keeps the two cases apart.
        const QString key = SyncAction::actionStatusName(status, false)
                            + (status > SyncAction::STATUS_OK ? QLatin1Char('+') : QLatin1Char('-'));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        probe.setStatus(status, QString());
        widest = qMax(widest, probe.sizeHint().width());
    }
    return widest;
}

} // namespace

SyncHistoryView::SyncHistoryView(SyncHistoryDao *dao, QWidget *parent)
    : SyncHistoryView(dao, [] { return QDateTime::currentDateTime(); }, parent)
{
}

// dao and clock have to be set in the initializer list, because filling the filter box below
// already triggers a load that uses both.
SyncHistoryView::SyncHistoryView(SyncHistoryDao *dao, Clock clock, QWidget *parent)
    : ISyncHistoryView(parent)
    , form(new Ui::SyncHistoryView)
    , dao(dao)
    , clock(std::move(clock))
{
    form->setupUi(this);

    // The range's fields take a row of their own below the filter: beside it
    // and the button they do not fit the window's default size in German.
    form->contentFrameLayout->removeWidget(form->fromToEditFrame);
    form->contentFrameLayout->addWidget(form->fromToEditFrame, 1, 0, 1, form->contentFrameLayout->columnCount(),
                                        Qt::AlignRight);
    form->selectFilterComboBox->setIconSize(QSize(20, 16));
    // The first entry becomes current and so runs the first reload.
    form->selectFilterComboBox->addItem(tr("Show today's activities"));
    // The entries must stay in the order of the filter enumerators, since the box's index is
    // compared with them directly.
    form->selectFilterComboBox->addItem(tr("Show yesterday's activities"));
    form->selectFilterComboBox->addItem(tr("Show last hour's activities"));
    form->selectFilterComboBox->addItem(tr("Show activities"));
    // The range reads as the table's times do.
    const QString dateForm = form->historyTableView->locale().dateTimeFormat(QLocale::ShortFormat);
    form->fromDateTimeEdit->setDisplayFormat(dateForm);
    form->toDateTimeEdit->setDisplayFormat(dateForm);
    // The parameter of the same name has been moved from, so the member must be called. The range
    // starts out as today, from midnight to midnight.
    const QDateTime today(this->clock().date(), QTime(0, 0));
    form->fromDateTimeEdit->setDateTime(today);
    form->toDateTimeEdit->setDateTime(today.addDays(1));

    menu = new QMenu(this);
    QAction *copyAction = menu->addAction(tr("Copy path to clipboard"));
    connect(copyAction, &QAction::triggered, this, &SyncHistoryView::on_copyFsPathToClipboard);
    // The template is kept so that each opening of the menu can put in a new name; writing into
    // the shown text would lose the placeholder after the first time.
    showTemplate = tr("Show '%1' in File Manager");
    showAction = menu->addAction(tr("Show in File Manager"));
    connect(showAction, &QAction::triggered, this, &SyncHistoryView::on_openFsItemInFileManager);
    selectedPath.clear();

    // Makes the view emit customContextMenuRequested instead of handling the click itself; the
    // slot for it decides whether a menu appears.
    form->historyTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport is watched rather than the table, because its width is what fitColumns divides
    // up.
    form->historyTableView->viewport()->installEventFilter(this);
    form->fromDateTimeEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    form->toDateTimeEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
}

SyncHistoryView::~SyncHistoryView()
{
    delete form;
}

// A reload replaces the live rows, progress bars included, with what the database holds.
void SyncHistoryView::on_syncCanceled()
{
    updateModel();
}

// Gives the view an empty model. The live event slots call it too, so that they have a model to
// insert into when nothing has been loaded yet.
void SyncHistoryView::clear()
{
    installModel(new QStandardItemModel(this));
}

// Loading discards the row of a running transfer, so the memory of the last progress event goes as
// well. An action with a non-zero id then counts as new at its next event and gets its row back.
void SyncHistoryView::updateModel()
{
    lastProgressDone = 0;
    lastProgressActionId = 0;
    progressShown = false;
    initHistoryTable();
}

void SyncHistoryView::on_refreshButton_clicked()
{
    updateModel();
}

// Runs for the user's choice and once during construction, when the first entry is added. An index
// outside the filters leaves the table as it is.
void SyncHistoryView::on_selectFilterComboBox_currentIndexChanged(int index)
{
    switch (index) {
    case Today:
    case Yesterday:
    case LastHour:
        form->fromToEditFrame->hide();
        break;
    case Range:
        form->fromToEditFrame->show();
        break;
    default:
        qWarning("SyncHistoryView::on_selectFilterComboBox_currentIndexChanged: unexpected filter selection: %d",
                 index);
        return;
    }
    updateModel();
}

// The event is only observed and passed on, so the view still handles its own resize.
bool SyncHistoryView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form->historyTableView->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return ISyncHistoryView::eventFilter(watched, event);
}

// The actions' column fits its texts where the view has room for them; where
// it has not (German, or a long action such as a backup before a download),
// it gives way and its texts wrap, so the table never scrolls sideways.
void SyncHistoryView::fitColumns()
{
    // The view's own hints for its columns (public on the item view).
    const QAbstractItemView *table = form->historyTableView;
    QHeaderView *header = form->historyTableView->horizontalHeader();
    // The model installed by clear() starts without columns, so there may be nothing to fit yet.
    if (!table->model() || header->count() <= TimeColumn)
        return;
    const int time = qMax(table->sizeHintForColumn(TimeColumn), header->sectionSizeHint(TimeColumn));
    // What is left for the action column once the item column has its minimum and status and time
    // have their widths. With a viewport of 800, a minimum of 100, a status column of 150 and
    // times of 130, that is 420: actions needing 300 fit, actions needing 500 are cut back to 420.
    const int room = table->viewport()->width() - header->minimumSectionSize() - header->sectionSize(StatusColumn) - time;
    const int wanted = qMax(table->sizeHintForColumn(ActionColumn), header->sectionSizeHint(ActionColumn));
    if (wanted <= room) {
        header->setSectionResizeMode(ActionColumn, QHeaderView::ResizeToContents);
        return;
    }
    // The mode has to change first, as a ResizeToContents section would take its width from the
    // contents again.
    header->setSectionResizeMode(ActionColumn, QHeaderView::Interactive);
    header->resizeSection(ActionColumn, qMax(header->minimumSectionSize(), room));
}

// initHistoryTable fills its model before coming here, so loaded rows do not each queue a fit;
// only rows inserted later do.
void SyncHistoryView::installModel(QStandardItemModel *newModel)
{
    replaceModel(form->historyTableView, newModel);
    model = newModel;
    // New rows can bring longer actions: the columns are fitted again once they show.
    connect(newModel, &QAbstractItemModel::rowsInserted, this,
            [this] { QMetaObject::invokeMethod(this, &SyncHistoryView::fitColumns, Qt::QueuedConnection); });
}

void SyncHistoryView::initHistoryTable()
{
    auto *newModel = new QStandardItemModel(this);
    loadTableContent(newModel);
    // Must come before the loop below: the view accepts a cell widget only for an index of the
    // model it is showing.
    installModel(newModel);

    int withInfo = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        addStatusWidget(row);
        ++withInfo;
    }
    qDebug("SyncHistoryView::initHistoryTable: loaded from db: %d rows (%d with info buttons)", model->rowCount(),
           withInfo);

    QTableView *table = form->historyTableView;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView *header = table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft);
    // Set before the status column is measured and fitColumns runs, since both read it back.
    header->setMinimumSectionSize(100);
    header->setSectionResizeMode(ActionColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ItemColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(StatusColumn, QHeaderView::Fixed);
    // Measured where the cells live, with their font; the grid line takes a pixel of the cell.
    header->resizeSection(StatusColumn, statusColumnWidth(table->viewport(), header->minimumSectionSize()) + 1);
    header->setSectionResizeMode(TimeColumn, QHeaderView::ResizeToContents);
    // The cell widgets stay with their rows, because the view ties them to persistent indexes.
    table->sortByColumn(TimeColumn, Qt::DescendingOrder);
    fitColumns();
    // Clicks, double clicks and the context menu reach the form's
    // auto-connected on_historyTableView_ slots.
}

void SyncHistoryView::setHeaders(QStandardItemModel *target) const
{
    target->setColumnCount(4);
    target->setHeaderData(ActionColumn, Qt::Horizontal, tr("Action"), Qt::EditRole);
    target->setHeaderData(ItemColumn, Qt::Horizontal, tr("Safe: Item"), Qt::EditRole);
    target->setHeaderData(StatusColumn, Qt::Horizontal, tr("Status"), Qt::EditRole);
    target->setHeaderData(TimeColumn, Qt::Horizontal, tr("Date/Time"), Qt::EditRole);
}

// Works on a model that is not yet in the view. Each filter gives a start and an end; the rows
// come back limited to rowLimit, the same limit the live rows keep to.
void SyncHistoryView::loadTableContent(QStandardItemModel *target)
{
    QDateTime from;
    QDateTime to;
    const int index = form->selectFilterComboBox->currentIndex();
    switch (index) {
    case Today:
        from = QDateTime(clock().date(), QTime(0, 0));
        to = from.addDays(1);
        break;
    case Yesterday:
        // Midnight yesterday to midnight today.
        from = QDateTime(clock().date().addDays(-1), QTime(0, 0));
        to = from.addDays(1);
        break;
    case LastHour:
        from = clock().addSecs(-3600);
        // The end lies well ahead of now, so nothing recent is cut off: at 15:30 the period runs
        // from 14:30 today to 14:30 tomorrow.
        to = from.addDays(1);
        break;
    case Range:
        from = form->fromDateTimeEdit->dateTime();
        to = form->toDateTimeEdit->dateTime();
        break;
    default:
        qWarning("SyncHistoryView::loadTableContent: invalid filter selection: %d", index);
        break;
    }
    const QList<SyncHistoryObject> objects = dao->getSyncHistoryObjects(from, to, rowLimit);
    // Clearing drops the headers along with the rows, so they are set again afterwards.
    target->clear();
    setHeaders(target);
    for (const SyncHistoryObject &object : objects)
        target->appendRow(buildRow(object.id(), object.action(), object.remoteDir(), object.localDir(),
                                   object.state(), QString(), object.timestamp()));
}

// The order of the returned list decides the columns and must match the column enumerators. The
// items belong to no model yet; the caller has to insert them, and the model then owns them.
QList<QStandardItem *> SyncHistoryView::buildRow(qint64 id, int actionType, const QString &remoteDisplayPath,
                                                 const QString &localPath, int status, const QString &errorText,
                                                 const QDateTime &time) const
{
    QStandardItem *action = newItem(SyncAction::actionTypeName(actionType, false));
    QStandardItem *item = newItem(remoteDisplayPath);
    item->setData(localPath, LocalPathRole);
    item->setToolTip(plainToolTip(QDir::toNativeSeparators(localPath)));
    QStandardItem *statusItem = newItem(SyncAction::actionStatusName(status, false));
    // Everything a later lookup needs sits in roles of this item, so it survives when the visible
    // text is blanked under a widget.
    statusItem->setData(id, RowIdRole);
    statusItem->setData(actionType, ActionTypeRole);
    statusItem->setData(status, StatusRole);
    statusItem->setData(errorText, ErrorTextRole);
    statusItem->setToolTip(SyncAction::actionStatusDescription(status, QString()));
    QStandardItem *timeItem = newItem();
    // Stored as a date, not as text, so that sorting goes by time and the view formats it for its
    // locale.
    timeItem->setData(time, Qt::DisplayRole);
    return {action, item, statusItem, timeItem};
}

// The row must already be in the installed model. The view takes over the widget.
void SyncHistoryView::addStatusWidget(int row)
{
    const QModelIndex index = model->index(row, StatusColumn);
    auto *view = new ActivityStatusView(this);
    view->setStatus(index.data(StatusRole).toInt(), index.data(ErrorTextRole).toString());
    form->historyTableView->setIndexWidget(index, view);
    // Blanks the text, or it would be painted behind the widget; the status itself stays in
    // StatusRole.
    model->setData(index, QString(), Qt::DisplayRole);
}

// Leaves at most one row with this id and returns its number, or -1 if there is none.
int SyncHistoryView::removeDuplicateRowsById(qint64 id)
{
    QList<int> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, StatusColumn).data(RowIdRole).toLongLong() == id)
            rows << row;
    }
    if (rows.isEmpty())
        return -1;
    if (rows.size() > 1) {
        QStringList numbers;
        for (int row : rows)
            numbers << QString::number(row);
        qWarning("SyncHistoryView::removeDuplicateRowsById: duplicate rows:%s for shoid:%lld",
                 qUtf8Printable(numbers.join(QLatin1Char(','))), id);
        // The highest row goes first, so the smaller numbers still in the list stay right. Rows 0,
        // 3 and 7 lose 7, then 3, and 0 is returned.
        while (rows.size() > 1) {
            const int at = indexOfMax(rows);
            model->removeRow(rows.takeAt(at));
        }
    }
    return rows.first();
}

int SyncHistoryView::removeRowsById(qint64 id)
{
    int removed = 0;
    // From the bottom up: removing a row shifts only rows that have already been looked at.
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        if (model->index(row, StatusColumn).data(RowIdRole).toLongLong() == id) {
            model->removeRow(row);
            ++removed;
        }
    }
    return removed;
}

// Puts a finished action at the top, in place of its progress row.
void SyncHistoryView::on_syncExecutedOne(bool, QString, SyncAction sa)
{
    qDebug("SyncHistoryView::on_syncExecutedOne: shoid:%lld/%lld action:%s status:%s path: '%s'", sa.shoId, sa.id,
           qUtf8Printable(sa.getActionTypeName(true)), qUtf8Printable(sa.getActionStatusName(true)),
           qUtf8Printable(escapeNonPrintable(sa.getRelativePath())));
    if (!sa.reason.isEmpty())
        qDebug("SyncHistoryView::on_syncExecutedOne: reason: '%s'", qUtf8Printable(sa.reason));
    if (!sa.execErrMsg.isEmpty())
        qDebug("SyncHistoryView::on_syncExecutedOne: execErrMsg: '%s'", qUtf8Printable(sa.execErrMsg));

    // Nothing was done apart from noting a missing remote checksum, which is not worth a row.
    if (sa.actionType == SyncAction::NoAction && sa.status == SyncAction::WARN_FILE_NO_REMOTE_CHECKSUM)
        return;
    if (!model)
        clear();
    if (progressShown && model->rowCount() > 0)
        progressShown = false;
    // A progress row carries the action's id, while the finished row built next carries the
    // history id, as rows loaded from the database do. Removal therefore goes by sa.id and not by
    // shoId.
    removeRowsById(sa.id);
    const QList<QStandardItem *> row = buildRow(sa.shoId, sa.actionType, sa.getRemoteDisplayPath(),
                                                sa.getLocalPath(), sa.status, sa.execErrMsg, clock());
    // Makes room for one more. With a limit of 3 and 3 rows, row 2 goes and the insert brings the
    // count back to 3.
    while (model->rowCount() >= rowLimit)
        model->removeRow(rowLimit - 1);
    model->insertRow(0, row);
    addStatusWidget(0);
}

// Called over and over during a run. The first event of a transfer builds a row with a progress
// bar; the following ones only move the bar.
void SyncHistoryView::on_syncProgress(bool, ProgressInfo pi)
{
    const SyncAction &action = pi.syncAction;
    // Progress that arrives after the action was carried out would bring back the row that
    // on_syncExecutedOne has replaced.
    if (!action.isUndefined() && action.executed)
        return;
    if (!model)
        clear();
    if (pi.activity == ProgressInfo::Activity_ProcessSyncActions_Progress && SyncAction::isTransfer(pi.actionType)) {
        QTableView *table = form->historyTableView;
        // A change in either the processed count or the action id since the previous event marks a
        // new transfer.
        if (pi.processed != lastProgressDone || action.id != lastProgressActionId) {
            // A new transfer has started.
            progressShown = true;
            // Without a defined action, the paths come from the progress data itself.
            const bool defined = !action.isUndefined();
            const QString errorText = defined ? action.execErrMsg : QString();
            const QString localPath = defined ? action.getLocalPath() : pi.localPath();
            const QString remotePath = defined ? action.getRemoteDisplayPath() : pi.remoteDisplayPath();
            const QList<QStandardItem *> row = buildRow(action.id, pi.actionType, remotePath, localPath,
                                                        SyncAction::STATUS_IN_PROGRESS, errorText, clock());
            // Has to happen before the insert, or the new row would be found as a duplicate of
            // itself.
            const int existing = removeDuplicateRowsById(action.id);
            if (existing >= 0)
                model->removeRow(existing);
            model->insertRow(0, row);
            const QModelIndex statusIndex = model->index(0, StatusColumn);
            model->setData(statusIndex, QString(), Qt::DisplayRole);
            auto *bar = new ActivityProgressBarView(this);
            // Maximum and value are both scaled by the same byte total, so they stay in
            // proportion.
            bar->progressBar()->setMaximum(ActivityProgressBarView::scaledMaximum(pi.bytesToTransfer));
            bar->progressBar()->setValue(ActivityProgressBarView::scaledValue(pi.bytesTransferred,
                                                                              pi.bytesToTransfer));
            table->setIndexWidget(statusIndex, bar);
            table->sortByColumn(TimeColumn, Qt::DescendingOrder);
        } else if (progressShown) {
            // Sorting can move the row, so it is looked up by id each time instead of being taken
            // as row 0.
            table->sortByColumn(TimeColumn, Qt::DescendingOrder);
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex statusIndex = model->index(row, StatusColumn);
                if (statusIndex.data(RowIdRole).toLongLong() != action.id)
                    continue;
                // The cell may hold a status widget instead of a bar; the cast then gives null and
                // nothing is updated.
                if (auto *bar = qobject_cast<ActivityProgressBarView *>(table->indexWidget(statusIndex))) {
                    bar->progressBar()->setValue(
                        ActivityProgressBarView::scaledValue(pi.bytesTransferred, pi.bytesToTransfer));
                    model->setData(statusIndex, QString(), Qt::DisplayRole);
                }
                break;
            }
        }
    }
    // Stored last, because the test above needs the values of the previous event. Events that are
    // not transfers are remembered too.
    lastProgressDone = pi.processed;
    lastProgressActionId = action.id;
}

// Brings up the status description at the pointer on a click, without waiting for the pointer to
// rest.
void SyncHistoryView::on_historyTableView_clicked(QModelIndex mi)
{
    if (!mi.isValid() || mi.column() != StatusColumn)
        return;
    QToolTip::showText(QCursor::pos(), model->index(mi.row(), StatusColumn).data(Qt::ToolTipRole).toString(), this);
}

// Works from any column, since the path is read from the item cell of the same row.
void SyncHistoryView::on_historyTableView_doubleClicked(QModelIndex mi)
{
    if (!mi.isValid())
        return;
    const QString path = model->index(mi.row(), ItemColumn).data(LocalPathRole).toString();
    const QFileInfo info(path);
    if (!info.exists()) {
        qDebug("SyncHistoryView::on_historyTableView_doubleClicked: file or folder does not exist: %s",
               qUtf8Printable(path));
        return;
    }
    // A relative path would be resolved against the program's working directory and could point to
    // something else.
    if (!info.isAbsolute()) {
        qDebug("SyncHistoryView::on_historyTableView_doubleClicked: path is not absolute: %s", qUtf8Printable(path));
        return;
    }
    if (info.isFile()) {
        if (info.isExecutable())
            qDebug("SyncHistoryView::on_historyTableView_doubleClicked: file is executable: %s",
                   qUtf8Printable(path));
    } else {
        qDebug("SyncHistoryView::on_historyTableView_doubleClicked: open folder in file manager: %s",
               qUtf8Printable(path));
    }
    // Shown, selected, never opened: opening could run it.
    DirUtil::showInGraphicalShell(path);
}

// Only the item column has a menu, and only while its path still exists on disk.
void SyncHistoryView::on_historyTableView_customContextMenuRequested(QPoint p)
{
    const QModelIndex index = form->historyTableView->indexAt(p);
    if (!index.isValid() || index.column() != ItemColumn)
        return;
    const QString path = index.data(LocalPathRole).toString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // Set before the menu opens: popup() returns at once, and the menu's actions read this path
    // when they are triggered later.
    selectedPath = path;
    // dirName() gives the last part of a path even for a file, so /home/a/b.txt shows as b.txt.
    showAction->setText(showTemplate.arg(QDir(path).dirName()));
    menu->popup(QCursor::pos());
}

// Copies the path the menu was last opened for, with the platform's own separators.
void SyncHistoryView::on_copyFsPathToClipboard()
{
    if (selectedPath.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(selectedPath), QClipboard::Clipboard);
}

void SyncHistoryView::on_openFsItemInFileManager()
{
    if (selectedPath.isEmpty())
        return;
    DirUtil::showInGraphicalShell(selectedPath);
}

