#pragma once

#include <QCoreApplication>
#include <QString>

class QPixmap;

// The pictures of the space presentation that the foundation and the drive
// control hand out themselves: the brand style's message-box icons and the
// folder icon beside the program. The views get them with the rest of the
// space pictures (syncui/widgets/SpacePresentation.h).

// 0 information, 1 warning, 2 critical, 3 question.
QPixmap messageBoxIcon(int kind);

// The folder icon delivered beside the program.
inline QString folderIconPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/folder_icon.png");
}
