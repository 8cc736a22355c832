#pragma once

#include <QPixmap>
#include <QString>

// The brand's message-box picture: 0 information, 1 warning, 2 critical
// (the warning picture), 3 question; any other kind gives an empty pixmap.
QPixmap messageBoxIcon(int kind);

// The folder icon file delivered beside the program.
QString folderIconPath();
