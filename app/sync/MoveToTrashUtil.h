#pragma once

#include <QString>

// Moves a file or a folder, with all its content, to the user's trash.
class MoveToTrashUtil
{
public:
    static bool moveToTrash(const QString &path);
};
