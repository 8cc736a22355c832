/*
 * Derives answers about a setting from its stored attributes. isValid and needsAttention combine
 * folder, access letters and expiry date, and they ask the file system and the clock anew, so the
 * answer can change while the setting does not.
 */
#include "database/SyncSetting.h"

#include "core/KeyDerivation.h"
#include "core/TextUtil.h"

#include <QCoreApplication>
#include <QFileInfo>

SyncSetting::SyncSetting() = default;

void SyncSetting::setExpiryDate(const QString &expiryDate)
{
    m_expiryDate = parseServerDateTime(expiryDate);
}

void SyncSetting::setEncryption(int encryption)
{
    m_encryption = encryption;
    // Other values make no key and leave one set earlier in place.
    if (encryption == 1)
        m_encryptionKey = randomBytes(16);
}

QString SyncSetting::roleTypeText() const
{
    switch (m_roleType) {
    case 1: return QCoreApplication::translate("QObject", "Administrator");
    case 2: return QCoreApplication::translate("QObject", "Editor");
    case 3: return QCoreApplication::translate("QObject", "Restricted Viewer");
    case 4: return QCoreApplication::translate("QObject", "Viewer");
    default: return QString();
    }
}

bool SyncSetting::isLocalDirReadable() const
{
    if (m_localDir.isEmpty())
        return false;
    const QFileInfo info(m_localDir);
    return info.exists() && info.isDir() && info.isReadable();
}

bool SyncSetting::isValid() const
{
    return isLocalDirReadable() && m_access.contains(QLatin1Char('r'))
        && m_expiryDate.isValid() && m_expiryDate > QDateTime::currentDateTime();
}

// Not the opposite of isValid: with access "r" and all else in order, a setting is valid and still
// needs attention, because "d" is absent.
bool SyncSetting::needsAttention() const
{
    return !isLocalDirReadable() || m_remoteState != REMOTE_OK || !m_access.contains(QLatin1Char('d'))
        || !m_expiryDate.isValid() || m_expiryDate < QDateTime::currentDateTime();
}
