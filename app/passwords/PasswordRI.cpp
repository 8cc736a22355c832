/*
 * Passes session and parent to the base and stores the locations.
 */
#include "passwords/PasswordRI.h"

PasswordRI::PasswordRI(AppLocations *locations, ISession *session, QObject *parent)
    : GenericRI(session, parent)
    , m_locations(locations)
{
}
