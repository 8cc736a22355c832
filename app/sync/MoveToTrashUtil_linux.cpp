#include "sync/MoveToTrashUtil.h"

#include "core/TextUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

// The desktop trash (freedesktop layout below the data folder, or the
// volume's own trash folder), so that the user can restore what went there.
bool MoveToTrashUtil::moveToTrash(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (QFile::moveToTrash(absolute))
        return true;
    qWarning("MoveToTrashUtil::moveToTrash: Cannot delete file (trash refused: '%s')",
             qUtf8Printable(escapeNonPrintable(absolute)));
    return false;
}
