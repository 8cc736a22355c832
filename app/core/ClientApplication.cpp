/*
 * Casts Qt's global application object, giving null if it is missing or of another class.
 */
#include "core/ClientApplication.h"

ClientApplication *ClientApplication::instance()
{
    return qobject_cast<ClientApplication *>(QCoreApplication::instance());
}
