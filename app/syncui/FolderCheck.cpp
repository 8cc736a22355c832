/*
 * Decides whether a local folder may be synchronized. check resolves the path, so that a link is
 * judged like the folder it leads to, and then refuses folders that hold the home folder, touch
 * program data or lie in encrypted storage. Encrypted settings must also start empty. The tests
 * run in a fixed order and the first refusal ends them. Overlaps with other settings are no
 * refusal: they are returned as a list, and overlapText words the message about one of them.
 */
#include "FolderCheck.h"

#include "database/SyncSettingsDao.h"
#include "drivecontrol/DaemonProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool isEmptyOrMissing(const QString &folder)
{
    const QFileInfo info(folder);
    // A link whose target is gone doesn't exist for exists(), yet its name is taken. It passes
    // this test, fails isDir() below and so counts as not empty.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isDir())
        return false;
    // Hidden and system entries count too: a folder with nothing but a dot file is not empty.
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

FolderCheck::FolderCheck(SyncSettingsDao *dao, const QString &accountName)
    : m_dao(dao)
    , m_accountName(accountName)
{
}

// For "/link/new/a", where only "/link" exists and leads to "/data", the loop collects "new" and
// "a", the link resolves to "/data", and the result is "/data/new/a". Relative paths start from
// the current directory.
QString FolderCheck::resolvedPath(const QString &folder)
{
    // Without this an empty input would turn into the current directory, and check couldn't tell
    // that no folder was chosen.
    if (folder.isEmpty())
        return QString();
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(folder)));
    // Walk up to the nearest folder that exists, resolve its links, and put
    // the missing part back.
    QString existing = absolute;
    QStringList missingParts;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        missingParts.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath() is empty if the folder can't be resolved, for instance because it
    // vanished after the loop; the unresolved path is used then.
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString &part : missingParts)
        canonical = canonical == QLatin1String("/") ? canonical + part : canonical + QLatin1Char('/') + part;
    return QDir::cleanPath(canonical);
}

// Both paths must be clean and without a trailing slash. The added "/" keeps "/data/ab" from
// counting as inside "/data/a". The root has its own case because adding a slash would give "//",
// which no clean path starts with.
bool FolderCheck::isInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    if (folder == QLatin1String("/"))
        return true;
    return path.startsWith(folder + QLatin1Char('/'));
}

bool FolderCheck::nested(const QString &a, const QString &b)
{
    return isInside(a, b) || isInside(b, a);
}

QString FolderCheck::protectedFolderRefusal(const QString &path) const
{
    const QString shown = QDir::toNativeSeparators(path).toHtmlEscaped();
    const QString home = resolvedPath(QDir::homePath());
    // The arguments run from home to path: the home folder and the folders above it are refused,
    // while folders inside it pass this test.
    if (isInside(home, path))
        return tr("The folder \"%1\" holds your home folder and cannot be synchronized. "
                  "<br/><br/>Please choose a different folder.")
            .arg(shown);

    // The client's database, settings, logs, keyring and trash live here.
    const QStandardPaths::StandardLocation locations[] = {
        QStandardPaths::GenericConfigLocation, QStandardPaths::ConfigLocation, QStandardPaths::GenericDataLocation,
        QStandardPaths::AppDataLocation,       QStandardPaths::GenericCacheLocation, QStandardPaths::CacheLocation,
        QStandardPaths::RuntimeLocation,
    };
    for (auto location : locations) {
        const QString raw = QStandardPaths::writableLocation(location);
        // An empty location must be skipped: with an empty folder isInside would test for a
        // leading "/", which every absolute path has, and refuse them all.
        if (raw.isEmpty())
            continue;
        const QString folder = resolvedPath(raw);
        // Refused both ways, whether the path lies in such a location or holds one.
        if (nested(path, folder))
            return tr("The folder \"%1\" holds settings and data of your programs and cannot be synchronized. "
                      "<br/><br/>Please choose a different folder.")
                .arg(shown);
    }
    return QString();
}

QString FolderCheck::storageRefusal(const QString &path) const
{
    const QString shown = QDir::toNativeSeparators(path).toHtmlEscaped();
    // Covers the settings of all accounts, since the folder may lie in the storage of another
    // account's setting.
    for (const SyncSetting &setting : m_dao->getListOfAllUsers()) {
        if (!setting.isEncrypted())
            continue;
        const QString storage = resolvedPath(DaemonProcess::storageFolderFor(setting.localDir()));
        // Tests one way only: a folder that holds a storage folder isn't refused here.
        if (isInside(path, storage))
            return tr("The folder \"%1\" holds the encrypted files of the synchronized folder \"%2\" and cannot be "
                      "synchronized. <br/><br/>Please choose a different folder.")
                .arg(shown, QDir::toNativeSeparators(QDir::cleanPath(setting.localDir())).toHtmlEscaped());
    }
    return QString();
}

FolderCheck::Result FolderCheck::check(const QString &folder, bool encrypted) const
{
    Result result;
    result.path = resolvedPath(folder);
    if (result.path.isEmpty()) {
        result.refusal = tr("No local folder was chosen.");
        return result;
    }
    // The messages contain HTML tags, so paths are escaped before they go in.
    const QString shown = QDir::toNativeSeparators(result.path).toHtmlEscaped();

    result.refusal = protectedFolderRefusal(result.path);
    if (result.refused())
        return result;
    result.refusal = storageRefusal(result.path);
    if (result.refused())
        return result;

    const QFileInfo info(result.path);
    if (info.exists() && !info.isDir()) {
        result.refusal = tr("\"%1\" is not a folder. <br/><br/>Please choose a different folder.").arg(shown);
        return result;
    }
    // A missing folder is no refusal; the flag only reports it.
    result.missing = !info.exists();

    if (encrypted) {
        // The drive mounts over the folder: files already there would stay
        // unencrypted and hidden. Old storage files are under another key.
        if (!isEmptyOrMissing(result.path)) {
            result.refusal = tr("The folder \"%1\" is not empty. An encrypted folder must be new or empty. "
                                "<br/><br/>Please choose a different folder.")
                                 .arg(shown);
            return result;
        }
        const QString storage = DaemonProcess::storageFolderFor(result.path);
        if (!isEmptyOrMissing(storage)) {
            result.refusal = tr("The folder \"%1\" cannot be encrypted: \"%2\" beside it already holds "
                                "encrypted files of an earlier setting. <br/><br/>Please choose a different folder.")
                                 .arg(shown, QDir::toNativeSeparators(storage).toHtmlEscaped());
            return result;
        }
    }

    // The trailing "/" makes the stored folders match by whole segments.
    result.overlapping = m_dao->getOverlappingList(result.path == QLatin1String("/") ? result.path
                                                                                     : result.path + QLatin1Char('/'));
    // An overlap leaves the refusal empty, so both fields have to be looked at.
    return result;
}

// Picks one of four texts by two questions: does the setting belong to this account, and may it be
// replaced? With replaceQuestion set and another account's setting, the second text is used, which
// names that account.
QString FolderCheck::overlapText(const QString &path, const SyncSetting &setting, bool replaceQuestion) const
{
    const QString folder = QDir::toNativeSeparators(path).toHtmlEscaped();
    const QString safe = setting.safeName().toHtmlEscaped();
    const bool own = setting.accountName() == m_accountName;
    // The names go into arg() in one call, so a "%2" within a folder name isn't taken for a
    // placeholder.
    if (replaceQuestion && own)
        return tr("The local folder \"%1\" <ul><li>is already synchronized</li><li>or contains a folder which is "
                  "synchronized</li><li>or is within a folder which is synchronized</li></ul>with the file safe "
                  "<b>\"%2\"</b> used by <b>yourself</b>. <br/><br/>Do you want to replace that synchronization "
                  "setting?")
            .arg(folder, safe);
    if (replaceQuestion)
        return tr("The local folder \"%1\" <ul><li>is already synchronized</li><li>or contains a folder which is "
                  "synchronized</li><li>or is within a folder which is synchronized</li></ul>with the file safe "
                  "<b>\"%2\"</b> used by ${SERVICE_NAME} user <b>\"%3\"</b>. <br/><br/>Do you want to replace that "
                  "synchronization setting?")
            .arg(folder, safe, setting.accountName().toHtmlEscaped());
    if (own)
        return tr("The local folder \"%1\" <ul><li>is already synchronized</li><li>or contains a folder which is "
                  "synchronized</li><li>or is within a folder which is synchronized</li></ul>with the file safe "
                  "<b>\"%2\"</b> used by <b>yourself</b>. <br/><br/>Please choose a different folder.")
            .arg(folder, safe);
    return tr("The local folder \"%1\" <ul><li>is already synchronized</li><li>or contains a folder which is "
              "synchronized</li><li>or is within a folder which is synchronized</li></ul>with the file safe "
              "<b>\"%2\"</b> used by ${SERVICE_NAME} user <b>\"%3\"</b>. <br/><br/>Please choose a different folder.")
        .arg(folder, safe, setting.accountName().toHtmlEscaped());
}
