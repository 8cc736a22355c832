#pragma once

#include "syncui/FolderCheck.h"

#include <QCoreApplication>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class SyncSettingsDao;

// Asks the user for a local folder and holds it to the folder rules. A
// setting the user agrees to replace is only remembered here; the caller
// removes it (replaceSettings) right before it stores the new setting, so a
// pick given up later leaves every stored setting in place.
class DialogHelper
{
    // Its texts belong to the generic context, shared with other helpers.
    Q_DECLARE_TR_FUNCTIONS(QObject)

public:
    // The chosen entries, or nothing when the user cancelled.
    using FolderChooser = std::function<std::optional<QStringList>(QWidget *parent, const QString &title)>;

    explicit DialogHelper(SyncSettingsDao *dao);
    DialogHelper(SyncSettingsDao *dao, const QString &accountName);

    // The local folder of one file safe: overlaps may be replaced, a missing
    // folder may be created. Null when cancelled or refused.
    QString pickValidFolder(QWidget *parent, const QString &title);
    // The base folder for proposals: any overlap is refused; it need not exist.
    QString pickValidDefaultFolder(QWidget *parent, const QString &title);

    // Settings the user agreed to replace in the last accepted pick or check.
    QList<SyncSetting> replacedSettings() const { return m_replaced; }
    // The folder's check for an encrypted setting (default: plain).
    void setEncrypted(bool encrypted) { m_encrypted = encrypted; }

    // Checks a folder and settles with the user what the check leaves open:
    // every overlapping setting in turn, then the creation of a missing
    // folder when createMissing. The resolved path, or null when refused.
    QString checkAndConfirm(QWidget *parent, const QString &folder, bool createMissing);

    // Removes the replaced settings; false (after a warning) at the first
    // one that cannot be removed.
    static bool replaceSettings(SyncSettingsDao *dao, const QList<SyncSetting> &settings);

    // A box whose text is shown as it is (names are never markup).
    static void plainMessage(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text);

    // Tests replace the folder dialog; an empty function restores it.
    static void setFolderChooser(FolderChooser chooser);

private:
    std::optional<QStringList> chooseFolder(QWidget *parent, const QString &title, const char *who);

    SyncSettingsDao *m_dao;
    QString m_accountName;
    bool m_encrypted = false;
    QList<SyncSetting> m_replaced;
};
