/*
 * Maps a message kind to a picture in the Qt resources; 1 and 2 share the warning picture, and
 * other numbers give a null pixmap.
 */
#include "core/ProgramPictures.h"

#include <QPixmap>

QPixmap messageBoxIcon(int kind)
{
    switch (kind) {
    case 0:
        return QPixmap(QStringLiteral(":/res/msgbox/msgbox_infoicon.png"));
    case 1:
    case 2:
        return QPixmap(QStringLiteral(":/res/msgbox/msgbox_warningicon.png"));
    case 3:
        return QPixmap(QStringLiteral(":/res/msgbox/msgbox_questionicon.png"));
    default:
        return QPixmap();
    }
}
