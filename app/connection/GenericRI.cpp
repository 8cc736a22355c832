/*
 * Keeps the session pointer for derived classes without owning it.
 */
#include "connection/GenericRI.h"

GenericRI::GenericRI(ISession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}
