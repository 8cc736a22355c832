#include "syncui/AdvancedStorageLocationView.h"

#include "connection/R9Session.h"
#include "core/AppLocations.h"
#include "core/DirUtil.h"
#include "core/ServerInfo.h"
#include "database/SyncSetting.h"
#include "database/SyncSettingsDao.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

enum Column { ColumnSync = 0, ColumnFolder = 1, ColumnSafe = 2, ColumnEncrypted = 3 };

QString shortened(const QString &path, int maxLength)
{
    if (maxLength < 5 || path.size() <= maxLength)
        return path;
    const int keep = maxLength - 3;
    return path.left(keep - keep / 2) + QStringLiteral("...") + path.right(keep / 2);
}

} // namespace

AdvancedStorageLocationView::AdvancedStorageLocationView(DirUtil *dirUtil, AppLocations *appLocations,
                                                         int maxPathLength, SyncSettingsDao *syncSettingsDao,
                                                         QWidget *parent)
    : QFrame(parent)
    , m_dirUtil(dirUtil)
    , m_appLocations(appLocations)
    , m_maxPathLength(maxPathLength)
    , m_syncSettingsDao(syncSettingsDao)
    , m_defaultFolderLabel(new QLabel(this))
    , m_selectAll(new QCheckBox(tr("Select all"), this))
    , m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("AdvancedStorageLocationView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_defaultFolderLabel);
    layout->addWidget(m_selectAll);
    layout->addWidget(m_table);
    const bool encryption = m_appLocations && m_appLocations->isEncryptionEnabled();
    m_table->setColumnCount(encryption ? 4 : 3);
    QStringList headers{QString(), tr("Local folder"), tr("Space")};
    if (encryption)
        headers << tr("Encrypted");
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_selectAll->setCheckState(Qt::Checked);
    connect(m_selectAll, &QCheckBox::clicked, this, &AdvancedStorageLocationView::onSelectAllClicked);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &AdvancedStorageLocationView::selectAllCheckBox_stateChanged);
}

void AdvancedStorageLocationView::setDefaultFolder(const QString &folder)
{
    m_defaultFolder = folder;
    m_defaultFolderLabel->setText(QDir::toNativeSeparators(folder));
    rebuild();
}

void AdvancedStorageLocationView::setFileSafes(const QList<FilesafeTO_v2> &safes)
{
    m_safes = safes;
    rebuild();
}

Qt::CheckState AdvancedStorageLocationView::selectAllCheckState() const
{
    return m_selectAll->checkState();
}

void AdvancedStorageLocationView::rebuild()
{
    m_table->setRowCount(m_safes.size());
    m_folders.clear();
    for (int row = 0; row < m_safes.size(); ++row) {
        const FilesafeTO_v2 &safe = m_safes.at(row);
        const QString folder = m_dirUtil ? m_dirUtil->proposeLocalFolder(safe.safeName, m_defaultFolder) : QString();
        m_folders << folder;
        auto *check = new QCheckBox(m_table);
        check->setChecked(true);
        connect(check, &QCheckBox::toggled, this, &AdvancedStorageLocationView::updateSelectAll);
        m_table->setCellWidget(row, ColumnSync, check);
        auto *folderItem = new QTableWidgetItem(shortened(QDir::toNativeSeparators(folder), m_maxPathLength));
        folderItem->setToolTip(QDir::toNativeSeparators(folder));
        m_table->setItem(row, ColumnFolder, folderItem);
        m_table->setItem(row, ColumnSafe, new QTableWidgetItem(safe.safeName));
        if (m_table->columnCount() > ColumnEncrypted)
            m_table->setCellWidget(row, ColumnEncrypted, new QCheckBox(m_table));
    }
    m_table->resizeColumnsToContents();
    updateSelectAll();
}

void AdvancedStorageLocationView::updateSelectAll()
{
    int checked = 0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto *check = qobject_cast<QCheckBox *>(m_table->cellWidget(row, ColumnSync));
        if (check && check->isChecked())
            ++checked;
    }
    if (m_table->rowCount() == 0)
        return;
    m_selectAll->setTristate(checked > 0 && checked < m_table->rowCount());
    m_selectAll->setCheckState(checked == 0 ? Qt::Unchecked
                                            : (checked == m_table->rowCount() ? Qt::Checked : Qt::PartiallyChecked));
}

void AdvancedStorageLocationView::onSelectAllClicked(bool checked)
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto *check = qobject_cast<QCheckBox *>(m_table->cellWidget(row, ColumnSync));
        if (check) {
            const QSignalBlocker block(check);
            check->setChecked(checked);
        }
    }
    m_selectAll->setTristate(false);
    m_selectAll->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void AdvancedStorageLocationView::createSyncSettings(bool automatic)
{
    R9Session *session = R9Session::instance();
    QString serverId = session->server() ? session->server()->prefix() : QString();
    if (serverId.isEmpty())
        serverId = QStringLiteral("undef_s");
    QString accountName = session->accountName();
    if (accountName.isEmpty())
        accountName = QStringLiteral("undef_u");
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto *check = qobject_cast<QCheckBox *>(m_table->cellWidget(row, ColumnSync));
        if (!check || !check->isChecked())
            continue;
        const FilesafeTO_v2 &safe = m_safes.at(row);
        const QString folder = m_folders.at(row);
        if (!QDir().mkpath(folder)) {
            QMessageBox::information(this, tr("Info"), tr("Failed to create folder:\n%1").arg(folder));
            return;
        }
        SyncSetting setting;
        setting.setServerId(serverId);
        setting.setAccountName(accountName);
        setting.setSafeId(safe.safeId);
        setting.setSafeName(safe.safeName);
        setting.setSafeType(safe.safeType);
        setting.setRootFolderId(safe.rootFolderId);
        setting.setRemoteDir(QStringLiteral("/"));
        setting.setLocalDir(folder);
        setting.setMode(automatic ? 0 : 1);
        auto *encrypted = qobject_cast<QCheckBox *>(m_table->cellWidget(row, ColumnEncrypted));
        try {
            setting.setEncryption(encrypted && encrypted->isChecked() ? 1 : 0);
        } catch (const std::exception &e) {
            qWarning("AdvancedStorageLocationView::createSyncSettings: no key for '%s': %s",
                     qUtf8Printable(safe.safeName), e.what());
        }
        if (m_syncSettingsDao)
            m_syncSettingsDao->add(setting);
    }
}
