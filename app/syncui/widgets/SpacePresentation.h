#pragma once

#include "core/ProgramPictures.h"

#include <QList>
#include <QString>

class QPixmap;

// The pictures and words for a file safe's type, shared by every view that
// shows a file safe, so one type always has one picture.

enum SpaceIconSize { Small = 0, Medium = 1, Large = 2, SyncSize = 3 };

QPixmap attentionIcon(SpaceIconSize size);
QPixmap spaceIcon(const QString &spaceType, bool autosync, SpaceIconSize size);
QList<QPixmap> spaceSyncingIcons(const QString &spaceType);
QString iconSizeName(SpaceIconSize size);
QString spaceTypeDescriptions(const QString &spaceType);
// The icon type name of a space type; empty for an unknown type.
QString spaceTypeIconName(const QString &spaceType);
