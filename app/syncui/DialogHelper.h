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
    // The questions and failures about a folder in a view's own words, so
    // that a brand can word them for its view; an empty text keeps the
    // generic one. With plainText the folder texts are shown as they are
    // (line breaks as "\n"), otherwise as rich text.
    struct Wording
    {
        QString replaceOwn;     // %1 folder, %2 safe
        QString replaceOther;   // %1 folder, %2 safe, %3 the other user
        QString createQuestion; // %1 folder
        QString createFailed;   // %1 folder
        QString removeFailed;   // %1 safe
        bool plainText = false;
    };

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
    void setWording(const Wording &wording) { m_wording = wording; }

    // Checks a folder and settles with the user what the check leaves open:
    // every overlapping setting in turn, then the creation of a missing
    // folder when createMissing. The resolved path, or null when refused.
    QString checkAndConfirm(QWidget *parent, const QString &folder, bool createMissing);

    // Removes the replaced settings; false (after a warning) at the first
    // one that cannot be removed.
    static bool replaceSettings(SyncSettingsDao *dao, const QList<SyncSetting> &settings);
    static bool replaceSettings(SyncSettingsDao *dao, const QList<SyncSetting> &settings, const Wording &wording);

    // A box whose text is shown as it is (names are never markup).
    static void plainMessage(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text);

    // Tests replace the folder dialog; an empty function restores it.
    static void setFolderChooser(FolderChooser chooser);

private:
    std::optional<QStringList> chooseFolder(QWidget *parent, const QString &title, const char *who);

    SyncSettingsDao *m_dao;
    QString m_accountName;
    bool m_encrypted = false;
    Wording m_wording;
    QList<SyncSetting> m_replaced;
};
