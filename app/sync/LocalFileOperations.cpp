/*
 * Carries out single planned changes on the local disk: trashing files and folders, renaming a
 * file to a conflicted copy, creating a folder. Each operation looks at the disk again before it
 * acts, since the plan may be outdated by then, and writes failures to the action as a status and
 * a message. Replacing an object reuses the delete and backup operations on a copy of the action,
 * so their success does not mark the caller's action as done. Name lengths are measured in encoded
 * bytes, not characters. The pattern of deletable names is the only state that lasts between
 * calls.
 */
#include "sync/LocalFileOperations.h"

#include "core/TextUtil.h"
#include "sync/MoveToTrashUtil.h"
#include "sync/SyncAction.h"
#include "sync/SyncState.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QtDebug>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One expression shared by all calls. It starts with an empty pattern, which execDeleteLocalDir
// takes to mean that nothing has been loaded yet.
QRegularExpression &deletablePatterns()
{
    static QRegularExpression expression;
    return expression;
}

// Keeps the host name up to its first dot: "pc.lan" gives "pc's ". An empty name, or one that
// starts with a dot, gives an empty string, and the marker then begins with "(conflicted copy".
QString hostPart(const QString &hostName)
{
    QString host = hostName;
    host.remove(QRegularExpression(QStringLiteral("\\..*")));
    return host.isEmpty() ? QString() : host + QStringLiteral("'s ");
}

// The names in a folder as the system has them, also those that Qt's
// listing leaves out because they are not valid in the file name encoding.
bool listNames(const QString &path, QStringList &names, int &undecodable)
{
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    undecodable = 0;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString decoded = QFile::decodeName(name);
        // A name that does not come back byte for byte from decoding and encoding is only counted,
        // because a path built from the decoded text would not lead to the entry.
        if (QFile::encodeName(decoded) != name)
            ++undecodable;
        else
            names << decoded;
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the entry that a failed folder deletion reports the
    // same each time.
    names.sort();
    return true;
}

} // namespace

bool LocalFileOperations::isAsPlanned(const SyncAction &a)
{
    // isFile follows links, hence the separate test for one. Size and time stand in for the
    // content, which is not read here.
    const QFileInfo info(a.getLocalPath());
    return info.isFile() && !info.isSymLink() && info.size() == a.localSize
           && SyncState::modificationTime(info) == a.localMtime;
}

QString LocalFileOperations::conflictedCopyName(const QString &fileName, const QString &hostName, const QDate &date,
                                                int counter, int maxBytes)
{
    // Splitting at the first dot keeps a compound suffix whole: "report.tar.gz" becomes "report"
    // and ".tar.gz". A name like ".profile" has an empty base, so its copy starts with the marker.
    const int dot = fileName.indexOf(QLatin1Char('.'));
    QString base = dot < 0 ? fileName : fileName.left(dot);
    QString suffix = dot < 0 ? QString() : fileName.mid(dot);
    const QString datePart = date.toString(QStringLiteral(" yyyy-MM-dd"));
    const QString counterPart = counter > 0 ? QStringLiteral(" %1").arg(counter) : QString();
    // The parts bring their own spaces, so a missing host or counter leaves no gap. Host "pc.lan"
    // and counter 2 give "(pc's conflicted copy <date> 2)".
    const QString marker = QStringLiteral("(%1conflicted copy%2%3)").arg(hostPart(hostName), datePart, counterPart);
    const auto bytes = [](const QString &text) { return QFile::encodeName(text).size(); };
    // A suffix of many dots keeps only its last part when the whole would
    // leave no room; one longer than the limit loses its end, like a base.
    if (bytes(marker + suffix) > maxBytes && dot >= 0) {
        // With "v1.some long text.txt" the base becomes "v1.some long text" and only ".txt" counts
        // as suffix; the text between the dots can then be shortened like the rest of the base.
        const int last = fileName.lastIndexOf(QLatin1Char('.'));
        base = fileName.left(last);
        suffix = fileName.mid(last);
    }
    if (bytes(marker + suffix) > maxBytes) {
        // Even the last suffix does not fit beside the marker, so the base goes entirely and the
        // suffix gets what the marker leaves. The marker is not cut, since its counter is what
        // tells copies of one day apart.
        base.clear();
        suffix = shortenedToBytes(suffix, maxBytes - bytes(marker));
    }
    // The base gets the remaining bytes: with a limit of 255, a marker of 40 and a suffix of 4, it
    // keeps at most 211.
    base = shortenedToBytes(base, maxBytes - bytes(marker + suffix));
    return base + marker + suffix;
}

QString LocalFileOperations::shortenedToBytes(const QString &text, int maxBytes)
{
    if (QFile::encodeName(text).size() <= maxBytes)
        return text;
    if (maxBytes <= 0)
        return QString();
    // Cut between characters as the user sees them: never inside a
    // surrogate pair or between a letter and its accent.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Steps back from the end, one visible character at a time, until the encoded text fits. For
    // "aé" in UTF-8 and a limit of 2, the full text takes 3 bytes, the next boundary leaves "a"
    // with 1, and "a" is returned. When not even the first character fits, the result is empty.
    finder.toEnd();
    int end = finder.position();
    while (end > 0 && QFile::encodeName(text.left(end)).size() > maxBytes)
        end = finder.toPreviousBoundary();
    return end > 0 ? text.left(end) : QString();
}

int LocalFileOperations::fileMode(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // The mask drops the file type and keeps the set-user, set-group and sticky bits along with
    // the permissions: 0100644 becomes 0644.
    return int(st.st_mode & 07777);
}

int LocalFileOperations::nameLimit(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // pathconf returns -1 on an error and also when there is no limit; both give the default. The
    // upper bound keeps the conversion from long to int within range.
    return limit > 0 && limit < 100000 ? int(limit) : defaultNameLimit;
}

bool LocalFileOperations::execDeleteLocalFile(SyncAction &a)
{
    const QString path = a.getLocalPath();
    const QFileInfo info(path);
    bool ok = false;
    // The order of the tests selects the status: a missing object or one of the wrong type is an
    // error, a changed file only a warning. The first two tests follow links, so a link to a file
    // passes them and is then kept by isAsPlanned.
    if (!info.exists()) {
        a.setExecuted(SyncAction::ERR_LOCAL_FILE_DELETE, QStringLiteral("Local file to delete not found: '%1'").arg(path));
    } else if (!info.isFile()) {
        a.setExecuted(SyncAction::ERR_LOCAL_FILE_DELETE, QStringLiteral("File to delete is not a file: '%1'").arg(path));
    } else if (!isAsPlanned(a)) {
        // Saved again since the run looked at it: the new version is
        // uploaded by the next run.
        a.setExecuted(SyncAction::WARN_SKIPPED, QStringLiteral("File changed since the run began, kept: '%1'").arg(path));
    } else if (MoveToTrashUtil::moveToTrash(path)) {
        a.setExecuted(SyncAction::STATUS_OK, QString());
        ok = true;
    } else {
        qWarning("SyncAction::execDeleteLocalFile: Unable to trash local file: '%s'",
                 qUtf8Printable(escapeNonPrintable(path)));
        // Without a usable trash the file is removed for good. Only a file that has passed
        // isAsPlanned gets this far.
        if (QFile::remove(path)) {
            a.setExecuted(SyncAction::STATUS_OK, QString());
            ok = true;
        } else {
            a.setExecuted(SyncAction::ERR_LOCAL_FILE_DELETE, QStringLiteral("Unable to delete local file: '%1'").arg(path));
        }
    }
    // A skipped file also has ok false, so it is logged as a failure and the caller gets false;
    // the status in the action tells the two apart.
    if (ok)
        qDebug("SyncAction::execDeleteLocalFile: delete local file ok: '%s'/'%s'",
               qUtf8Printable(escapeNonPrintable(a.getLocalDirPath())), qUtf8Printable(escapeNonPrintable(a.name)));
    else
        qWarning("SyncAction::execDeleteLocalFile: delete local file failed: '%s'/'%s'",
                 qUtf8Printable(escapeNonPrintable(a.getLocalDirPath())), qUtf8Printable(escapeNonPrintable(a.name)));
    return ok;
}

bool LocalFileOperations::execBackupLocalFile(SyncAction &a)
{
    const QString path = a.getLocalPath();
    const QFileInfo info(path);
    QString newName;
    bool ok = false;
    if (!info.exists()) {
        a.setExecuted(SyncAction::ERR_FILE_MISSING, QStringLiteral("File to rename not found: '%1'").arg(path));
    } else {
        QString folder = QDir::cleanPath(info.path());
        if (!folder.isEmpty())
            folder += QLatin1Char('/');
        const QString host = QHostInfo::localHostName();
        const QDate today = QDate::currentDate();
        QString newPath;
        const int limit = nameLimit(info.path());
        // Counter 0 gives a name without a number; later rounds add 1, 2 and so on until a name is
        // free.
        for (int counter = 0;; ++counter) {
            newName = conflictedCopyName(info.fileName(), host, today, counter, limit);
            newPath = folder + newName;
            // exists follows links and is false for a dangling one, so the link test is needed to
            // treat such a name as taken.
            if (!QFileInfo::exists(newPath) && !QFileInfo(newPath).isSymLink())
                break;
        }
        // QFile::rename does not overwrite: if the new name was taken after the check above, it
        // fails and the file stays where it was.
        ok = QFile::rename(path, newPath);
        if (!ok)
            a.setExecuted(SyncAction::ERR_FILE_BACKUP, QStringLiteral("Failed to rename file: '%1'").arg(path));
    }
    if (ok)
        qDebug("SyncAction::execBackupLocalFile: backup local file ok: '%s'/'%s' to '%s'",
               qUtf8Printable(escapeNonPrintable(a.getLocalDirPath())), qUtf8Printable(escapeNonPrintable(a.name)),
               qUtf8Printable(escapeNonPrintable(newName)));
    else
        qWarning("SyncAction::execBackupLocalFile: backup local file failed: '%s'/'%s' to '%s'",
                 qUtf8Printable(escapeNonPrintable(a.getLocalDirPath())), qUtf8Printable(escapeNonPrintable(a.name)),
                 qUtf8Printable(escapeNonPrintable(newName)));
    return ok;
}

bool LocalFileOperations::execCreateLocalDir(SyncAction &a)
{
    const QString parent = a.getLocalDirPath();
    const QString path = a.getLocalPath();
    bool ok = false;
    if (!QFileInfo(parent).isDir()) {
        a.setExecuted(SyncAction::ERR_PARENT_DIR_MISSING, QStringLiteral("Missing parent folder: '%1'").arg(parent));
    } else if (QFileInfo(path).isDir()) {
        // An existing folder is reported as an error of its own and not as success. A file of that
        // name passes this test and makes mkdir fail instead.
        a.setExecuted(SyncAction::ERR_DIR_ALREADY_EXISTS, QStringLiteral("Folder already exists: '%1'").arg(path));
    } else if (QDir(parent).mkdir(a.name)) {
        // mkdir creates one level only, which is why the parent was checked first.
        a.setExecuted(SyncAction::STATUS_OK, QString());
        ok = true;
    } else {
        a.setExecuted(SyncAction::ERR_DIR_CREATE, QStringLiteral("Unable to create folder: '%1'").arg(path));
    }
    if (ok)
        qDebug("SyncAction::execCreateLocalDir: create local dir ok: '%s'/'%s'",
               qUtf8Printable(escapeNonPrintable(parent)), qUtf8Printable(escapeNonPrintable(a.name)));
    else
        qWarning("SyncAction::execCreateLocalDir: create local dir failed: '%s'/'%s'",
                 qUtf8Printable(escapeNonPrintable(parent)), qUtf8Printable(escapeNonPrintable(a.name)));
    return ok;
}

bool LocalFileOperations::execDeleteLocalDir(SyncAction &a)
{
    QRegularExpression &deletable = deletablePatterns();
    // Loaded at the first folder deletion and kept from then on; if loading yields an empty
    // pattern, the next call loads again.
    if (deletable.pattern().isEmpty())
        deletable = SyncAction::loadDeletablePatterns();

    const QString path = a.getLocalPath();
    const QFileInfo info(path);
    // isDir follows links; without the second test a link to a folder would be judged by the
    // contents of its target.
    if (!info.isDir() || info.isSymLink()) {
        a.setExecuted(SyncAction::ERR_DIR_MISSING, QStringLiteral("Missing folder: '%1'").arg(path));
        return false;
    }
    QStringList entries;
    int undecodable = 0;
    if (!listNames(path, entries, undecodable)) {
        a.setExecuted(SyncAction::ERR_DIR_DELETE, QStringLiteral("Unable to delete local folder: '%1' (cannot list)").arg(path));
        return false;
    }
    // Holds the first reason to keep the folder. Undecodable names are tested first, so they are
    // reported ahead of any listed entry.
    QString blocker;
    if (undecodable > 0)
        blocker = QStringLiteral("a name that is not valid UTF-8");
    for (const QString &entry : qAsConst(entries)) {
        if (!blocker.isEmpty())
            break;
        // A conflicted copy holds a version that exists nowhere else.
        const bool matches = !deletable.pattern().isEmpty() && deletable.isValid()
                             && deletable.match(entry).hasMatch()
                             && !entry.contains(QLatin1String("conflicted copy"));
        // Entries are judged by name alone, subfolders included. With an empty or invalid pattern
        // nothing matches, so every entry blocks and only an empty folder can be deleted.
        if (!matches)
            blocker = entry;
    }
    QString message;
    bool ok = false;
    // The list lacks undecodable names, so it can be empty for a folder that is not; the blocker
    // has to be empty too.
    if (entries.isEmpty() && blocker.isEmpty()) {
        ok = MoveToTrashUtil::moveToTrash(path);
        message = QStringLiteral("Unable to delete local folder: '%1' (is empty)").arg(path);
    } else if (!blocker.isEmpty()) {
        message = QStringLiteral("Unable to delete local folder: '%1' (not empty: '%2')").arg(path, blocker);
    } else {
        // The folder goes to the trash whole, deletable entries included. Unlike a single file, it
        // is not removed permanently when the trash refuses it.
        ok = MoveToTrashUtil::moveToTrash(path);
        message = QStringLiteral("Unable to delete local folder: '%1' (contains %2 deletable objects)")
                      .arg(path)
                      .arg(entries.size());
    }
    // The message was prepared before the outcome was known and is used only on failure.
    if (ok)
        a.setExecuted(SyncAction::STATUS_OK, QString());
    else
        a.setExecuted(SyncAction::ERR_DIR_DELETE, message);
    if (ok)
        qDebug("SyncAction::execDeleteLocalDir: delete local dir ok: '%s'/'%s'",
               qUtf8Printable(escapeNonPrintable(a.getLocalDirPath())), qUtf8Printable(escapeNonPrintable(a.name)));
    else
        qWarning("SyncAction::execDeleteLocalDir: delete local dir failed: '%s'/'%s'",
                 qUtf8Printable(escapeNonPrintable(a.getLocalDirPath())), qUtf8Printable(escapeNonPrintable(a.name)));
    return ok;
}

bool LocalFileOperations::execRemoveReplacedLocal(SyncAction &a)
{
    const QString path = a.getLocalPath();
    const QFileInfo info(path);
    // Nothing in the way counts as success. A dangling link does not exist for exists, but it
    // still occupies the name.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (a.replacedType == QLatin1String("d")) {
        // Works on a copy because execDeleteLocalDir records STATUS_OK on success, while the
        // action itself still has its replacement to carry out. Only a failure is copied back.
        SyncAction folder(a);
        folder.objectType = a.replacedType;
        if (execDeleteLocalDir(folder))
            return true;
        a.setExecuted(folder.status, folder.execErrMsg);
        return false;
    }
    // A file that was changed, or changed since the plan, is kept aside.
    if (a.replaceLocal == SyncAction::TrashLocal && isAsPlanned(a) && MoveToTrashUtil::moveToTrash(path))
        return true;
    // Reached when the plan does not ask for the trash, when the file is no longer as planned, or
    // when the trash refused it. In each case the file is renamed, so its content stays on the
    // disk.
    SyncAction file(a);
    if (execBackupLocalFile(file))
        return true;
    a.setExecuted(file.status, file.execErrMsg);
    return false;
}
