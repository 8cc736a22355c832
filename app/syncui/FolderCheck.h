#pragma once

#include "database/SyncSetting.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

class SyncSettingsDao;

// The rules every local folder of a sync setting meets before it is stored.
// The folder decides what the engine uploads, downloads and deletes, so a
// wrong one would upload the user's home or the client's own secrets, let
// remote deletions reach unrelated files, mix two safes or hide files under
// an encrypted drive. Checked when a folder is picked and again when stored.
class FolderCheck
{
    // Its texts belong to the generic context, shared with other helpers.
    Q_DECLARE_TR_FUNCTIONS(QObject)

public:
    struct Result
    {
        // Absolute, cleaned, links resolved: the form that is checked and stored.
        QString path;
        // Why the folder is refused (rich text naming it); empty when it may be used.
        QString refusal;
        // Settings over the same files that the user must agree to replace, in turn.
        QList<SyncSetting> overlapping;
        // The folder does not exist yet; the user is asked to create it.
        bool missing = false;

        bool refused() const { return !refusal.isEmpty(); }
    };

    // accountName: the logged-in user, to tell own settings from others'.
    FolderCheck(SyncSettingsDao *dao, const QString &accountName);

    Result check(const QString &folder, bool encrypted) const;

    // Absolute and cleaned, links resolved up to the nearest existing folder.
    static QString resolvedPath(const QString &folder);
    // True when a and b are equal or one lies in the other, by whole segments.
    static bool nested(const QString &a, const QString &b);
    static bool isInside(const QString &path, const QString &folder);

    // Names the setting in the way: a replace question, or a refusal.
    QString overlapText(const QString &path, const SyncSetting &setting, bool replaceQuestion) const;

private:
    QString protectedFolderRefusal(const QString &path) const;
    QString storageRefusal(const QString &path) const;

    SyncSettingsDao *m_dao;
    QString m_accountName;
};
