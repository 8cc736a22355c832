/*
 * Shows a table with one row per file safe and turns the checked rows into stored sync settings.
 * setFileSafes puts each safe's data into the column 1 items, and createRowWidgets reads it back
 * to build the visible widgets, with folders proposed under m_defaultFolder. setDefaultFolder runs
 * createRowWidgets again, so it and setFileSafes can come in either order. From then on the cell
 * widgets hold the user's choices, and the row helpers fetch them by column. createSyncSettings
 * validates every checked row first, then creates the folders, and after that replaces and adds
 * settings.
 */
#include "AdvancedStorageLocationView.h"
#include "ui_AdvancedStorageLocationView.h"

#include "connection/R9Session.h"
#include "core/AppLocations.h"
#include "core/DirUtil.h"
#include "core/ServerInfo.h"
#include "database/SyncSettingsDao.h"
#include "syncui/DialogHelper.h"
#include "syncui/FolderCheck.h"
#include "syncui/LocalFolderView.h"
#include "syncui/SyncFileSafeView.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QSet>

namespace {
// Roles under which fillTable keeps a safe's data on its column 1 item, for createRowWidgets and
// createSyncSettings to read back. They start above Qt::UserRole to keep clear of Qt's own roles.
const int SafeIdRole = Qt::UserRole + 1;
const int SafeTypeRole = Qt::UserRole + 2;
const int SafeNameRole = Qt::UserRole + 3;
const int RootFolderRole = Qt::UserRole + 4;
} // namespace

AdvancedStorageLocationView::AdvancedStorageLocationView(DirUtil *dirUtil, AppLocations *appLocations,
                                                         int displayLength, SyncSettingsDao *syncSettingsDao,
                                                         QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::AdvancedStorageLocationView)
    , m_displayLength(displayLength)
    , m_encryptionEnabled(appLocations->isEncryptionEnabled())
    , m_dirUtil(dirUtil)
    , m_syncSettingsDao(syncSettingsDao)
{
    ui->setupUi(this);
    // An empty list still sets the column count and headers, so the table has its sections before
    // the first safes arrive.
    setFileSafes({});
    ui->tableWidget->horizontalHeader()->setVisible(true);
    ui->tableWidget->verticalHeader()->setVisible(false);
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    ui->tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(ui->switchDefaultFolderButton, &QToolButton::clicked, this,
            &AdvancedStorageLocationView::on_changeDefaultFolderClicked);
}

AdvancedStorageLocationView::~AdvancedStorageLocationView()
{
    delete ui;
}

// The order matters: createRowWidgets reads the items that fillTable creates, and adjustColumns
// measures the finished widgets. An empty list leaves a table with headers and no rows.
void AdvancedStorageLocationView::setFileSafes(const QList<FilesafeTO_v2> &fileSafes)
{
    m_fileSafes = fileSafes;
    fillTable();
    createRowWidgets();
    adjustColumns();
}

void AdvancedStorageLocationView::fillTable()
{
    ui->tableWidget->clear();
    ui->tableWidget->setColumnCount(m_encryptionEnabled ? 4 : 3);
    ui->tableWidget->setRowCount(m_fileSafes.size());
    QStringList headers{QString(), tr("File Safe"), tr("Local Folder")};
    if (m_encryptionEnabled)
        headers << tr("Encrypted");
    ui->tableWidget->setHorizontalHeaderLabels(headers);
    for (int row = 0; row < m_fileSafes.size(); ++row) {
        const FilesafeTO_v2 &safe = m_fileSafes.at(row);
        // The table takes ownership of the items. The name goes into a role and not into the text,
        // as a widget will cover the cell.
        auto *item = new QTableWidgetItem;
        item->setData(SafeIdRole, safe.safeId);
        item->setData(SafeTypeRole, safe.safeType);
        item->setData(SafeNameRole, safe.safeName);
        item->setData(RootFolderRole, safe.rootFolderId);
        item->setToolTip(spaceTypeDescriptions(safe.safeType));
        ui->tableWidget->setItem(row, 1, item);
        ui->tableWidget->setItem(row, 2, new QTableWidgetItem);
        ui->tableWidget->setItem(row, 0, new QTableWidgetItem);
    }
}

// Can run again on a filled table, because setCellWidget deletes the widget it replaces. Each run
// builds new widgets, so every row is back to checked, not encrypted and its proposed folder.
void AdvancedStorageLocationView::createRowWidgets()
{
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        QTableWidgetItem *item = ui->tableWidget->item(row, 1);
        const QString name = item->data(SafeNameRole).toString();
        auto *safeView = new SyncFileSafeView(this);
        safeView->setSpaceName(name);
        safeView->setSpaceType(item->data(SafeTypeRole).toString());
        ui->tableWidget->setCellWidget(row, 1, safeView);

        auto *check = new QCheckBox(this);
        check->setChecked(true);
        // Unlike stateChanged, clicked is not emitted for setCheckState, so
        // on_selectAllCheckBox_clicked can set the row boxes without triggering a recount for each
        // one.
        connect(check, &QCheckBox::clicked, this, &AdvancedStorageLocationView::on_rowCheckBoxClicked,
                Qt::UniqueConnection);
        ui->tableWidget->setCellWidget(row, 0, check);

        if (m_encryptionEnabled) {
            // The container centres the box in its cell. It is the cell widget, so
            // encryptedCheckBox has to search its children for the box.
            auto *container = new QWidget(this);
            auto *layout = new QHBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setAlignment(Qt::AlignCenter);
            auto *encrypted = new QCheckBox(container);
            encrypted->setObjectName(QStringLiteral("encryptedCheckBox"));
            layout->addWidget(encrypted);
            ui->tableWidget->setCellWidget(row, 3, container);
        }

        auto *folder = new LocalFolderView(m_displayLength, m_syncSettingsDao, this);
        ui->tableWidget->setCellWidget(row, 2, folder);
        folder->setFolder(m_dirUtil->proposeLocalFolder(name, m_defaultFolder));
    }
}

void AdvancedStorageLocationView::adjustColumns()
{
    QHeaderView *header = ui->tableWidget->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft);
    ui->tableWidget->resizeColumnsToContents();
    ui->tableWidget->resizeRowsToContents();
    if (ui->tableWidget->columnCount() > 0) {
        header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(2, QHeaderView::Stretch);
    }
}

// cleanPath settles the form kept in m_defaultFolder, for example "/home//a/../b" becomes
// "/home/b". Rows already in the table get new widgets and with them new proposals under this
// folder, in place of what was picked or ticked before.
void AdvancedStorageLocationView::setDefaultFolder(const QString &folder)
{
    m_defaultFolder = QDir::cleanPath(folder);
    const QString shown = QDir::toNativeSeparators(m_defaultFolder);
    // The tooltip carries markup, so the path is escaped. The label below is set to plain text and
    // must get it unescaped, or a folder named "A&B" would show its escape sequence.
    ui->switchDefaultFolderButton->setToolTip(
        tr("Your synchronized folders will be set up in '%1'.<br/>Click here to choose a different base folder for "
           "all your synchronized folders")
            .arg(shown.toHtmlEscaped()));
    ui->defaultFolderValue->setTextFormat(Qt::PlainText);
    ui->defaultFolderValue->setText(shown);
    createRowWidgets();
}

Qt::CheckState AdvancedStorageLocationView::selectAllCheckState() const
{
    return ui->selectAllCheckBox->checkState();
}

void AdvancedStorageLocationView::hideChangeDefaultFolderButton()
{
    ui->switchDefaultFolderButton->hide();
}

QCheckBox *AdvancedStorageLocationView::rowCheckBox(int row) const
{
    return qobject_cast<QCheckBox *>(ui->tableWidget->cellWidget(row, 0));
}

// Null when encryption is disabled, since column 3 does not exist then, or when the row has no
// container.
QCheckBox *AdvancedStorageLocationView::encryptedCheckBox(int row) const
{
    QWidget *container = m_encryptionEnabled ? ui->tableWidget->cellWidget(row, 3) : nullptr;
    return container ? container->findChild<QCheckBox *>() : nullptr;
}

LocalFolderView *AdvancedStorageLocationView::folderView(int row) const
{
    return qobject_cast<LocalFolderView *>(ui->tableWidget->cellWidget(row, 2));
}

void AdvancedStorageLocationView::on_selectAllCheckBox_stateChanged(int newState)
{
    emit selectAllCheckBox_stateChanged(newState);
}

// Recounts all rows on each click instead of tracking changes. With three rows, two checked and
// one unchecked give a partial mark, and three checked give a full one. With no row boxes all
// counts stay 0 and the select-all box keeps its state.
void AdvancedStorageLocationView::on_rowCheckBoxClicked(bool)
{
    int unchecked = 0;
    int checked = 0;
    int partial = 0;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        QCheckBox *box = rowCheckBox(row);
        if (!box)
            continue;
        switch (box->checkState()) {
        case Qt::Unchecked:
            ++unchecked;
            break;
        case Qt::Checked:
            ++checked;
            break;
        default:
            ++partial;
            break;
        }
    }
    if (partial > 0 || (unchecked > 0 && checked > 0))
        ui->selectAllCheckBox->setCheckState(Qt::PartiallyChecked);
    else if (unchecked > 0)
        ui->selectAllCheckBox->setCheckState(Qt::Unchecked);
    else if (checked > 0)
        ui->selectAllCheckBox->setCheckState(Qt::Checked);
}

void AdvancedStorageLocationView::on_selectAllCheckBox_clicked()
{
    // The click has already changed the state, so this is the new one to copy to the rows. A
    // partial state has no meaning for a single row and is left alone.
    const Qt::CheckState state = ui->selectAllCheckBox->checkState();
    if (state == Qt::PartiallyChecked)
        return;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        QCheckBox *box = rowCheckBox(row);
        if (box && box->checkState() != state) {
            box->setCheckState(state);
            // Setting the partial state in on_rowCheckBoxClicked also makes the box tristate. This
            // goes back to two states, so the next click toggles between checked and unchecked.
            ui->selectAllCheckBox->setTristate(false);
        }
    }
}

void AdvancedStorageLocationView::on_changeDefaultFolderClicked(bool)
{
    DialogHelper helper(m_syncSettingsDao);
    const QString folder = helper.pickValidDefaultFolder(this, tr("Select new ${APP_NAME} default folder"));
    if (folder.isEmpty())
        return;
    setDefaultFolder(folder);
}

// Compares text after unifying separators, so on Windows "C:\Data" matches "C:/Data". Upper and
// lower case and a trailing slash still count as differences, and unchecked rows are compared too.
bool AdvancedStorageLocationView::checkForAlreadyExistingLocalPath(const QString &path) const
{
    const QString wanted = QDir::fromNativeSeparators(path);
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        LocalFolderView *view = folderView(row);
        if (!view)
            continue;
        const QString own = QDir::fromNativeSeparators(view->folder());
        if (own == wanted) {
            qDebug("AdvancedStorageLocationView::checkForAlreadyExistingLocalPath: '%s' == '%s'", qUtf8Printable(own),
                   qUtf8Printable(wanted));
            return true;
        }
        qDebug("AdvancedStorageLocationView::checkForAlreadyExistingLocalPath: '%s' != '%s'", qUtf8Printable(own),
               qUtf8Printable(wanted));
    }
    qDebug("AdvancedStorageLocationView::checkForAlreadyExistingLocalPath: no match for: '%s'",
           qUtf8Printable(wanted));
    return false;
}

// ownPath picks out the caller's own row, which is skipped so that its old folder does not block a
// new one nested with it. The match is by exact text, so ownPath must be given in the form
// folder() returns.
bool AdvancedStorageLocationView::checkForSharedParentFolder(const QString &newPath, const QString &ownPath) const
{
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        LocalFolderView *view = folderView(row);
        if (!view || view->folder() == ownPath)
            continue;
        if (DirUtil::isNestedPath(newPath, view->folder())) {
            qDebug("AdvancedStorageLocationView::checkForSharedParentFolder: '%s' has same parent as '%s'",
                   qUtf8Printable(newPath), qUtf8Printable(view->folder()));
            return true;
        }
        qDebug("AdvancedStorageLocationView::checkForSharedParentFolder: '%s' not same parent as '%s'",
               qUtf8Printable(newPath), qUtf8Printable(view->folder()));
    }
    qDebug("AdvancedStorageLocationView::checkForSharedParentFolder: no match for '%s'", qUtf8Printable(newPath));
    return false;
}

// Works in three passes: check and collect in planned, create the folders, then replace and store.
// A refusal or a No in the first pass returns before anything has changed. With no checked row
// every pass is empty and the result is true.
bool AdvancedStorageLocationView::createSyncSettings(bool autoSync)
{
    struct Planned
    {
        SyncSetting setting;
        QList<SyncSetting> replaced;
    };
    R9Session *session = R9Session::instance();
    const ServerInfo *server = session->server();
    const QString serverId = server && !server->prefix().isEmpty() ? server->prefix() : QStringLiteral("undef_s");
    const QString accountName = session->accountName();
    const FolderCheck check(m_syncSettingsDao, accountName);

    // First every checked row against the rules and the other rows, so that
    // nothing is created or stored for a set that cannot be stored whole.
    QList<Planned> planned;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        QCheckBox *box = rowCheckBox(row);
        LocalFolderView *view = folderView(row);
        if (!box || !box->isChecked() || !view)
            continue;
        QTableWidgetItem *item = ui->tableWidget->item(row, 1);
        const bool encrypted = m_encryptionEnabled && encryptedCheckBox(row) && encryptedCheckBox(row)->isChecked();
        const FolderCheck::Result result = check.check(view->folder(), encrypted);
        if (result.refused()) {
            QMessageBox::information(nullptr, tr("Info"), result.refusal, QMessageBox::Ok);
            return false;
        }
        // The check above works on stored settings and not on rows still being planned, so each
        // row is also compared with those accepted before it. With rows A, B and C, B is held
        // against A, and C against A and B, which covers every pair once.
        for (const Planned &other : planned) {
            if (FolderCheck::nested(result.path, QDir::cleanPath(other.setting.localDir()))) {
                QMessageBox::information(
                    nullptr, tr("Info"),
                    tr("The file safes \"%1\" and \"%2\" would share the folder \"%3\". <br/>Please choose different "
                       "folders.")
                        .arg(other.setting.safeName().toHtmlEscaped(),
                             item->data(SafeNameRole).toString().toHtmlEscaped(),
                             QDir::toNativeSeparators(result.path).toHtmlEscaped()),
                    QMessageBox::Ok);
                return false;
            }
        }
        // Settings in the way: those agreed to when the folder was picked,
        // otherwise asked about now.
        const QList<SyncSetting> agreed = view->replacedSettings();
        QList<SyncSetting> replaced;
        for (const SyncSetting &s : result.overlapping) {
            // Matched by id, so an agreement covers exactly the setting it was given for; one that
            // has come into the way since the pick is asked about.
            const bool known = std::any_of(agreed.begin(), agreed.end(),
                                           [&s](const SyncSetting &a) { return a.id() == s.id(); });
            if (!known
                && QMessageBox::question(nullptr, tr("Folder already used!"), check.overlapText(result.path, s, true),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
                       != QMessageBox::Yes)
                return false;
            replaced << s;
        }

        Planned p;
        p.setting.setServerId(serverId);
        p.setting.setAccountName(accountName.isEmpty() ? QStringLiteral("undef_u") : accountName);
        p.setting.setSafeId(item->data(SafeIdRole).toString());
        p.setting.setSafeName(item->data(SafeNameRole).toString());
        p.setting.setSafeType(item->data(SafeTypeRole).toString());
        p.setting.setLocalDir(result.path);
        p.setting.setRemoteDir(QStringLiteral("/"));
        p.setting.setRootFolderId(item->data(RootFolderRole).toString());
        p.setting.setMode(autoSync ? 0 : 1);
        if (encrypted) {
            try {
                p.setting.setEncryption(1);
            } catch (const std::exception &e) {
                // Stored without a key the drive could never start, and the
                // folder would never sync: refuse the set instead.
                qWarning("AdvancedStorageLocationView::createSyncSettings: no key: %s", e.what());
                DialogHelper::plainMessage(QMessageBox::Warning, nullptr, tr("Warning"),
                                           tr("Failed to add settings for filesafe %1").arg(p.setting.safeName()));
                return false;
            }
        }
        p.replaced = replaced;
        planned << p;
    }

    // mkpath also succeeds for a folder that already exists. Running this for the whole set before
    // any setting is touched means that a folder that cannot be created costs no stored setting;
    // folders made before the failing one stay on disk.
    for (const Planned &p : planned) {
        if (!QDir().mkpath(p.setting.localDir())) {
            DialogHelper::plainMessage(QMessageBox::Information, nullptr, tr("Info"),
                                       tr("Failed to create folder:\n%1").arg(p.setting.localDir()));
            return false;
        }
    }
    // A set that cannot be stored whole is not stored at all: what this
    // call added is taken back, so that a retry finds none of it in its way.
    QList<SyncSetting> added;
    const auto takeBack = [this, &added]() {
        for (const SyncSetting &s : qAsConst(added))
            m_syncSettingsDao->remove(s);
    };
    // Two rows inside one old setting both replace it: it goes once.
    QSet<int> removed;
    // Example: rows for /d/a and /d/b both replace setting 7, which covers /d. The first row
    // removes it and records the id; the second finds 7 in removed, gets an empty stillThere, and
    // replaceSettings returns true for that.
    for (Planned &p : planned) {
        QList<SyncSetting> stillThere;
        for (const SyncSetting &s : qAsConst(p.replaced)) {
            if (!removed.contains(s.id()))
                stillThere << s;
            removed.insert(s.id());
        }
        if (!DialogHelper::replaceSettings(m_syncSettingsDao, stillThere)) {
            takeBack();
            return false;
        }
        if (!m_syncSettingsDao->add(p.setting)) {
            takeBack();
            DialogHelper::plainMessage(QMessageBox::Warning, nullptr, tr("Warning"),
                                       tr("Failed to add settings for filesafe %1").arg(p.setting.safeName()));
            return false;
        }
        // Recorded after add has succeeded, so takeBack does not try to remove a setting that was
        // not stored.
        added << p.setting;
    }
    return true;
}
