#pragma once

#include <QString>

class QPixmap;

// The pictures for a file safe's type, shared by every view that shows a
// file safe, so one type always has one picture.

enum SpaceIconSize { Small = 0, Medium = 1, Large = 2, SyncSize = 3 };

QPixmap attentionIcon(SpaceIconSize size);
QPixmap spaceIcon(const QString &spaceType, bool autosync, SpaceIconSize size);
