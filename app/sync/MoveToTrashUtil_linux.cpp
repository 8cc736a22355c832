#include "sync/MoveToTrashUtil.h"

#include "core/TextUtil.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

// The desktop trash (freedesktop layout below the data folder, or the
// volume's own trash folder), so that the user can restore what went there.
bool MoveToTrashUtil::moveToTrash(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The home trash lives below the data folder, which a fresh account may
    // not have yet.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        qWarning("MoveToTrashUtil::moveToTrash: Cannot delete file (no data folder for the trash)");
        return false;
    }
    QString inTrash;
    if (QFile::moveToTrash(absolute, &inTrash)) {
        // Without a usable trash folder the move can land relative to the
        // working folder; that is no trash the user would look in.
        if (QFileInfo(inTrash).isAbsolute() && QFileInfo::exists(inTrash))
            return true;
        QFile::rename(inTrash, absolute);
        qWarning("MoveToTrashUtil::moveToTrash: Cannot delete file (trash landed in '%s')",
                 qUtf8Printable(escapeNonPrintable(inTrash)));
        return false;
    }
    qWarning("MoveToTrashUtil::moveToTrash: Cannot delete file (trash refused: '%s')",
             qUtf8Printable(escapeNonPrintable(absolute)));
    return false;
}
