// Keeps the drive-control library non-empty while it only holds interfaces.
#include "drivecontrol/IFileSystemDriverManager.h"
